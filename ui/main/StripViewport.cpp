/*
 * Returns false for the left, right, Page Up and Page Down keys, so that JUCE offers them to the
 * parent components; other keys go to juce::Viewport.
 */
#include "ui/main/StripViewport.h"

namespace cindral
{
bool StripViewport::isPassedOn (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    return code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::pageUpKey
           || code == juce::KeyPress::pageDownKey;
}

bool StripViewport::keyPressed (const juce::KeyPress& key)
{
    if (isPassedOn (key))
        return false;
    return juce::Viewport::keyPressed (key);
}
} // namespace cindral
