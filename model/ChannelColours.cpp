#include "model/ChannelColours.h"

namespace cindral::colours
{
const std::vector<Named>& palette()
{
    // A function-local static: built once even when a paint and a menu ask
    // at the same moment from different threads.
    static const std::vector<Named> entries {
        { "Red",    "Vocals",          juce::Colour (0xffe5676bu) },
        { "Pink",   "Speech",          juce::Colour (0xffe77fb6u) },
        { "Orange", "Drums",           juce::Colour (0xffeb9150u) },
        { "Yellow", "Bass",            juce::Colour (0xffe8c95au) },
        { "Lime",   "Strings & horns", juce::Colour (0xffb3d65fu) },
        { "Green",  "Guitars",         juce::Colour (0xff6cc78au) },
        { "Teal",   "FX returns",      juce::Colour (0xff4fc1b5u) },
        { "Blue",   "Keys",            juce::Colour (0xff6fa3ecu) },
        { "Indigo", {},                juce::Colour (0xff8a8cf0u) },
        { "Violet", "Playback",        juce::Colour (0xffb38ae6u) },
        { "Brass",  {},                juce::Colour (0xffd4b072u) },
        { "Grey",   "Talkback",        juce::Colour (0xff9aa0aau) },
    };
    return entries;
}
} // namespace cindral::colours
