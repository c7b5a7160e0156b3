#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class AddTile;
class AudioEngine;
class BusStripView;
class ChannelStripView;
class MasterPanel;
class MixerActions;
class MixSelection;

/** The mixer area's views and the main window's state that the strip
    rebuild and the strip layout read and repair, borrowed from the window. */
struct StripArea
{
    AudioEngine& engine;
    MixerActions& actions;
    juce::Viewport& viewport;
    juce::Component& stripHolder;
    AddTile& addTile;
    juce::OwnedArray<ChannelStripView>& strips;
    juce::OwnedArray<BusStripView>& busStrips;

    // The layout signature the UI timer compares with the engine.
    int& layoutChannelCount;
    juce::String& layoutPairs;
    juce::Array<int>& layoutBuses;

    MixSelection& selection;

    juce::TextButton& openAudioSettingsButton;
    juce::TextButton& channelCountButton;
    MasterPanel& masterPanel;
};

/** The aux buses 0..7 in use, ascending. */
juce::Array<int> busesInUse (const AudioEngine& engine);

/** The engine's pair string for its channels in use ("a" right half, "-" else). */
juce::String enginePairString (const AudioEngine& engine);

/** Recreates every channel and bus strip from the engine, stores the new
    layout signature, repairs the mix target and the selections, shows the
    "Open audio settings" button when there are no channels, updates the
    channel-count button, marks the selected strips and refreshes the main
    section. The caller then rebuilds the target bar, repaints the swatches,
    lays the strips out and repaints. */
void rebuildStripViews (StripArea& area);

/** Sizes the strip holder, sets the slot rows and places the strips and the
    add tile. */
void layoutStripViews (StripArea& area);
} // namespace cindral
