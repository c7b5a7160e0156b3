/*
 * Asks JUCE for the per-user data folder on each call, caching nothing.
 */
#include "platform/Folders.h"

namespace platform
{
juce::File applicationSupportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File libraryFolder()
{
    return applicationSupportFolder();
}
} // namespace platform
