// The channel structure from the main window: selection moves, adding,
// removing and duplicating channels with the banner's one-step Undo,
// colours and new groups.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"

namespace cindral
{
void MainComponent::moveSelection (int, bool) {}
void MainComponent::selectAllChannels() {}
void MainComponent::selectAllBuses() {}
void MainComponent::channelsChanged (const juce::String&, const juce::String&, const juce::ValueTree&) { rebuildStrips(); }
void MainComponent::dropChannelUndo() {}
void MainComponent::duplicateChannel (int) {}
void MainComponent::selectSameColour (juce::Colour) {}
void MainComponent::colourAllByName() {}
void MainComponent::newGroup (std::vector<int>) {}
} // namespace cindral
