#pragma once

#include "model/UserKeys.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** MIDI as the main window reads it: the texts that name a message for the
    scene Go and Back bindings, learning a user key's trigger, and which user
    key a message fires. Pure: the caller supplies the time and carries out
    the press or release. */
namespace cindral::miditriggers
{
/** A note, controller or program change: the messages user keys may take. */
bool isTriggerKind (const juce::MidiMessage& message);

/** The scene binding's name of a message: "note:", "cc:" or "pc:", the MIDI
    channel, ":" and the number; empty for a note-off, a note-on of velocity
    0, a controller below 64 and anything else. */
juce::String keyText (const juce::MidiMessage& message);

/** Makes `message` the trigger of `key` when it can be one (a note-on with
    velocity, a controller other than 0, a program change); true when the
    key was changed and learning is over. */
bool learn (UserKey& key, const juce::MidiMessage& message);

/** A key nobody set up: pressing it would do nothing. */
bool isUnassigned (const UserKey& key);

struct Hit
{
    enum class What { nothing, press, release };
    What what = What::nothing;
    int key = -1;
    bool keysChanged = false;   ///< a pedal's latching was discovered (`selfSwitching` turned on)
};

/** The first key whose trigger `message` matches, and whether it presses or
    releases it at `nowMs`. Updates the keys' run-time times and the
    latching flag of a controller key that was held longer than 700 ms. A
    press within a key's `ignoreRepeatMs` of its last trigger does nothing. */
Hit match (std::array<UserKey, UserKeys::numKeys>& keys, const juce::MidiMessage& message, double nowMs);
} // namespace cindral::miditriggers
