#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class AudioEngine;
}

/** Changing the channel layout in the middle of the desk. A channel moves
    with everything that belongs to it (settings, plug-ins, stereo pairing,
    output width, effects-off), and every reference by channel index follows
    in the same step: sidechain keys in any slot, the user keys' channel
    lists and the channel entries of every scene. Beside that, which device
    inputs and outputs the channels use, and buses giving way to them.

    "Channels" here are the channels in use (`activeChannelCount`), also
    while the session follows the device's input count. Message thread. */
namespace cindral::channelops
{
/** Inserts a mono or stereo channel before `index` (clamped to the channels
    in use; never between a stereo channel and its right input), with the
    lowest free device input. Returns the new channel's index, or -1 with
    `error` set and nothing changed when there is no room. */
int insertChannel (AudioEngine& engine, int index, bool stereo, juce::String& error);

/** Removes the channels named by indexes of the layout before the call (any
    order; either half of a stereo channel removes it). False with `error`
    set, and nothing changed, when the removal would leave no channel. */
bool removeChannels (AudioEngine& engine, const juce::Array<int>& indexes, juce::String& error);

/** Inserts a copy of a channel right after it (after its right input for a
    stereo channel): the same settings and input, new instances of its
    plug-ins with their states, bypass and keys, named after it + " 2", and
    no direct output of the source's. Returns the copy's index, or -1 with
    `error` set (empty for an index outside the channels in use) and
    nothing changed. */
int duplicateChannel (AudioEngine& engine, int channel, juce::String& error);

/** One entry per device input: the name of the lowest channel reading it,
    or empty. No entries without inputs. */
juce::StringArray inputsUsedByChannels (const AudioEngine& engine);

/** One entry per device output (16 without outputs): the name of the
    lowest channel whose direct output covers it, or empty. */
juce::StringArray outputsUsedByChannels (const AudioEngine& engine);

/** True when the input (and the next for stereo) exists and no channel reads it. */
bool inputFreeForBus (const AudioEngine& engine, int firstInput, bool stereo);

/** True when the output (and the next for stereo) exists and no channel's direct output covers it. */
bool outputFreeForBus (const AudioEngine& engine, int firstOutput, bool stereo);

/** The main bus and every aux bus in use let go of an input or outputs a
    channel now uses; one note per thing given up, for the caller to show. */
juce::StringArray busesGiveWay (AudioEngine& engine);
} // namespace cindral::channelops
