// How MIDI messages become scene bindings and user-key presses.

#include "ui/main/MidiTriggers.h"

namespace cindral::miditriggers
{
namespace
{
    /** A controller key sent "off" later than this after "on" is a latching
        pedal: each of its messages is a press from then on. */
    constexpr double latchingAfterMs = 700.0;

    // Note 60 on channel 1 gives "note:1:60"; JUCE counts channels from 1. Scene bindings are
    // compared as whole texts and come back from the settings, so a changed format would no longer
    // match the stored ones.
    juce::String textOf (const char* prefix, const juce::MidiMessage& m, int number)
    {
        return juce::String (prefix) + juce::String (m.getChannel()) + ":" + juce::String (number);
    }
} // namespace

bool isTriggerKind (const juce::MidiMessage& m)
{
    // Note-offs and low controller values count too, since match() needs them to release a key.
    return m.isNoteOnOrOff() || m.isController() || m.isProgramChange();
}

juce::String keyText (const juce::MidiMessage& m)
{
    if (m.isNoteOn())   // velocity 0 is a note-off
        return textOf ("note:", m, m.getNoteNumber());
    // Only the upper half counts as "on", so a pedal sending 127 and then 0 names itself once per
    // push, not twice.
    if (m.isController() && m.getControllerValue() >= 64)
        return textOf ("cc:", m, m.getControllerNumber());
    if (m.isProgramChange())
        return textOf ("pc:", m, m.getProgramChangeNumber());
    return {};
}

// A refused message leaves the key untouched, and applyTrigger goes on learning; letting go of a
// note therefore does not end it. Any controller value but 0 is accepted here, even one below the
// 64 that counts as a press.
bool learn (UserKey& key, const juce::MidiMessage& m)
{
    if (m.isNoteOn())
    {
        key.midi = 1;
        key.midiNumber = m.getNoteNumber();
    }
    else if (m.isController() && m.getControllerValue() != 0)
    {
        key.midi = 2;
        key.midiNumber = m.getControllerNumber();
        key.selfSwitching = false;   // found out again from how the pedal behaves
    }
    else if (m.isProgramChange())
    {
        key.midi = 3;
        key.midiNumber = m.getProgramChangeNumber();
    }
    else
    {
        return false;
    }
    key.midiChannel = m.getChannel();
    return true;
}

// The MIDI trigger is not looked at: a key given nothing but a trigger is still unassigned, and
// applyTrigger drops its hits.
bool isUnassigned (const UserKey& key)
{
    return key.name.isEmpty() && key.kind == UserKey::Kind::plugins && key.plugins.isEmpty()
        && key.channels.empty() && key.fKey == 0;
}

Hit match (std::array<UserKey, UserKeys::numKeys>& keys, const juce::MidiMessage& m, double nowMs)
{
    Hit hit;
    const int channel = m.getChannel();
    for (int n = 0; n < (int) keys.size(); ++n)
    {
        auto& key = keys[(size_t) n];
        if (key.midi == 0 || key.midiChannel != channel)
            continue;

        auto what = Hit::What::nothing;
        if (key.midi == 3)
        {
            // A program change has no "off", so such a key is pressed but never released from
            // here.
            if (! m.isProgramChange() || m.getProgramChangeNumber() != key.midiNumber)
                continue;
            what = Hit::What::press;
        }
        else if (key.midi == 2)
        {
            if (! m.isController() || m.getControllerNumber() != key.midiNumber)
                continue;
            if (key.selfSwitching)
            {
                what = Hit::What::press;
            }
            else if (m.getControllerValue() >= 64)
            {
                key.lastOnMs = nowMs;
                what = Hit::What::press;
            }
            else if (key.hold)
            {
                // A hold key's "off" is a release however long the pedal was down, so it never
                // turns into a latching one.
                what = Hit::What::release;
            }
            else if (nowMs - key.lastOnMs > latchingAfterMs)
            {
                // On at 1000 ms and off at 1500 is a release; off at 1800 is 800 ms later, so it
                // becomes a press, as does each later message of this controller.
                key.selfSwitching = true;
                hit.keysChanged = true;
                what = Hit::What::press;
            }
            else
            {
                what = Hit::What::release;
            }
        }
        else if (key.midi == 1)
        {
            if (! m.isNoteOnOrOff() || m.getNoteNumber() != key.midiNumber)
                continue;
            if (! m.isNoteOn())
                what = Hit::What::release;
            else if (m.getVelocity() < key.minVelocity)
                return hit;   // too soft: ignored, and no later key is looked at
            else
                what = Hit::What::press;
        }
        else
        {
            continue;
        }

        if (what == Hit::What::press)
        {
            // With ignoreRepeatMs at 200 and a press at 1000, one at 1150 is dropped and one at
            // 1250 counts, because a dropped press does not move lastHitMs. keysChanged may still
            // be set in this return.
            if (nowMs - key.lastHitMs < key.ignoreRepeatMs)
                return hit;
            key.lastHitMs = nowMs;
        }
        hit.what = what;
        hit.key = n;
        return hit;
    }
    // No key matched: key is still -1, so callers must test `what` before using it as an index.
    return hit;
}
} // namespace cindral::miditriggers
