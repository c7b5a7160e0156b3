// What the strips and the main section report (MixerActions), in the smallest
// working form: slot bypass and moves. The bus, output, focus and sidechain
// menus are filled in by the mixer actions' own work; here they open nothing
// yet. The selection and channel menu live in MainSelection.cpp and
// MainChannelMenu.cpp.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/Levels.h"
#include "ui/SidechainPicker.h"

namespace cindral
{
void MainComponent::insertClicked (int, int, juce::Component&, bool)
{
    // The add-plug-in search and the slot menu join with the mixer actions.
}

void MainComponent::insertToggled (int, int)
{
    engine.updateLatencyCompensation();
    for (auto* s : strips)
        s->refreshInserts();
    for (auto* b : busStrips)
        b->refreshInserts();
    masterPanel.refresh();
}

void MainComponent::insertDropped (int fromChainId, int fromSlot, int toChainId, int toSlot, bool copy)
{
    juce::String error;
    if (! copy && fromChainId == toChainId)
    {
        if (auto* chain = engine.chainFor (fromChainId))
        {
            chain->moveInsert (fromSlot, toSlot);
            engine.updateLatencyCompensation();
            engine.sendChangeMessage();
        }
        return;
    }
    if (! engine.copyPlugin (fromChainId, fromSlot, toChainId, toSlot, error))
    {
        if (error.isNotEmpty())
            showError ("Couldn't move the plugin", error);
        return;
    }
    if (! copy)
        engine.removePlugin (fromChainId, fromSlot);
}

void MainComponent::insertSidechain (int chainId, int slot, juce::Rectangle<int> screenArea)
{
    // The picker checks the slot itself and opens nothing for a plug-in without a sidechain input.
    sidechain::show (engine, chainId, slot, screenArea);
}
juce::StringArray MainComponent::sidechainLines (int) { return {}; }
void MainComponent::sidechainLineClicked (int, int) {}
void MainComponent::showBusMenu (int, juce::Component&) {}
void MainComponent::showChannelOutputs (int, juce::Component&) {}
void MainComponent::showChannelInputs (int, juce::Component&) {}
void MainComponent::showFocusMenu (int, juce::Component&) {}
void MainComponent::showBusOutputs (int, juce::Component&) {}
void MainComponent::showMorePlugins (int, int, juce::Component&) {}
void MainComponent::showBusInputs (int, juce::Component&) {}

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
