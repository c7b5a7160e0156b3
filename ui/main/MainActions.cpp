// What the strips and the main section report (MixerActions), in the smallest
// working form: the bus, output, focus and sidechain menus are filled in by the
// mixer actions' own work; here they open nothing yet. The selection lives in
// MainSelection.cpp, the channel menu in MainChannelMenu.cpp and the slots' side
// in the slots' own files.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/Levels.h"

namespace cindral
{

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::pageDownKey)
    {
        engine.sceneManager.go();
        return true;
    }
    if (code == juce::KeyPress::pageUpKey)
    {
        engine.sceneManager.back();
        return true;
    }
    if (key.getModifiers().isShiftDown() && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey))
    {
        const int count = engine.activeChannelCount.load();
        int next = channelCursor + (code == juce::KeyPress::leftKey ? -1 : 1);
        while (next >= 0 && next < count && engine.channels[(size_t) next]->pairedRight.load())
            next += code == juce::KeyPress::leftKey ? -1 : 1;
        if (next < 0 || next >= count)
            return true;
        selectChannel (next, juce::ModifierKeys::shiftModifier);
        channelCursor = next;
        return true;
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    return false;
}
} // namespace cindral
