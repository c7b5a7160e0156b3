#pragma once

#include "ui/RouteBanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class AudioEngine;
}

/** The menus that patch channels and buses to the audio interface, built
    from the engine as it is when they open, and what each chosen item does
    to the engine. The window only shows them and refreshes its views, so
    all of this runs headless. Message thread.

    Channel menus act on "the menu's channels": every selected channel when
    the clicked one is selected among others, else the clicked one alone,
    taken when the menu opens (menuChannels). Bus -1 is Main L/R. */
namespace cindral::routemenus
{
/** Item ids shared by the menus here; an output or input number n is 100 + n. */
enum Id : int
{
    firstPort = 100,
    firstGroup = 600,
};

/** The channels a channel menu opened on `clicked` acts on, ascending. */
juce::Array<int> menuChannels (const AudioEngine& engine, int clicked, const juce::SortedSet<int>& selected);

/** A banner the window shows after a choice; empty title: none. */
struct Notice
{
    RouteBanner::Tone tone = RouteBanner::brass;
    juce::String title, detail;
    int seconds = 0;
};

//==============================================================================
// Channels

juce::PopupMenu channelInputs (AudioEngine& engine, int clicked, const juce::Array<int>& channels);

/** Applies a choice of channelInputs; false when the id changes nothing. */
bool applyChannelInput (AudioEngine& engine, const juce::Array<int>& channels, int chosen);

juce::PopupMenu channelOutputs (AudioEngine& engine, int clicked, const juce::Array<int>& channels);

/** What the window does after a choice of channelOutputs. */
struct OutputChoice
{
    enum class Then
    {
        nothing,        ///< an id the menu does not have
        refresh,        ///< the engine changed: re-read the views
        newGroup,       ///< make a new group of the menu's channels
        routingWindow,  ///< open the routing window
    };
    Then then = Then::nothing;
    Notice notice;
};

OutputChoice applyChannelOutput (AudioEngine& engine, int clicked, const juce::Array<int>& channels, int chosen);

/** Whether a choice of channelOutputs prepares the channels' plug-ins again
    (a new output width changes their chains' width). */
bool preparesPluginsAgain (int chosen);

//==============================================================================
// Buses (-1 Main L/R)

/** An empty menu for an aux bus place that is not in use. */
juce::PopupMenu busInputs (AudioEngine& engine, int bus);

/** Applies a choice of busInputs; false when nothing changed. */
bool applyBusInput (AudioEngine& engine, int bus, int chosen);

/** An empty menu for an aux bus place that is not in use. */
juce::PopupMenu busOutputs (AudioEngine& engine, int bus);

enum class BusOutputThen
{
    nothing,
    refresh,
    routingWindow,
};

/** Applies a choice of busOutputs for the bus as it was when the menu
    opened (its width decides whether a pair is taken). */
BusOutputThen applyBusOutput (AudioEngine& engine, int bus, bool stereo, int chosen);

/** The Main L/R section's menu. */
juce::PopupMenu mainBusMenu (AudioEngine& engine);

enum MainMenuId : int
{
    mainInput = 1,
    mainOutput = 2,
    mainEffects = 3,
    mainAudioIO = 4,
    mainRouting = 5,
};

} // namespace cindral::routemenus
