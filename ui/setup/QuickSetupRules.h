#pragma once

#include "model/QuickSetup.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>

namespace cindral
{
class AudioEngine;
}

/** What the quick-setup wizard decides, apart from the wizard's controls: the
    plan its answers make, the lines it shows before a build, the colour a
    channel's name earns, and the build itself. Message thread. */
namespace cindral::quicksetup
{
/** The answers as the wizard's controls hold them (combo box ids as the
    boxes number their items). */
struct Answers
{
    juce::String channelText;   ///< one channel per line
    int mainOutputId = 0;       ///< output pair's left index + 1; below 2 means the first pair
    int wedgesId = 1;           ///< wedge count + 1
    int inEarsId = 1;           ///< in-ear count + 1
    bool livestream = false;
    int channelCountId = 1;     ///< 1 matches the interface, else count + 1
};

/** One line of the channel list as a channel: false for a line that names
    no channel (blank, or only "(stereo)"). */
bool parseLine (const juce::String& line, setup::Plan::ChannelLine& out);

setup::Plan makePlan (const Answers& answers);

/** The channel summary of the channels page; `warn` draws it in amber. */
struct Summary
{
    juce::String text;
    bool warn = false;
};

Summary summarise (const setup::Plan& plan, int deviceInputs);

/** The OUTPUTS panel: Main L/R, then each planned mix and where it goes. */
juce::StringArray outputLines (const AudioEngine& engine, const setup::Plan& plan);

/** A channel's colour from its name, or the default colour of `channel`. */
std::uint32_t colourFor (const juce::String& name, int channel);

/** The one-line description of the open device, or "No interface open yet.". */
juce::String deviceLine (juce::AudioIODevice* device, int inputs, int outputs);

/** Throws away the current mix and builds the plan's; returns the notes of
    everything it could not do as asked, in the order they arose. Ends with
    the engine's change message. */
juce::StringArray build (AudioEngine& engine, const setup::Plan& plan);
} // namespace cindral::quicksetup
