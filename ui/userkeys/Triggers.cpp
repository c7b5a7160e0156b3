/*
 * Holds the rules that tie a key's trigger and MIDI output fields to what the editor shows and
 * what gets sent. The choice lists and box id functions belong together: the editor fills its
 * boxes from the former and selects through the latter. setFunctionKey() is the one function here
 * that writes, and it may change other keys besides the one named.
 */
#include "ui/userkeys/Triggers.h"

namespace cindral::userkeys
{
void setFunctionKey (UserKeys& keys, int index, int n)
{
    index = juce::jlimit (0, UserKeys::numKeys - 1, index);
    n = juce::jlimit (0, 8, n);
    // Giving F5 to key 0 while key 2 holds it leaves key 2 with 0. For n = 0 the loop is skipped,
    // since any number of keys may have no function key.
    if (n > 0)
        for (int i = 0; i < UserKeys::numKeys; ++i)
            if (i != index && keys.keys[(size_t) i].fKey == n)
                keys.keys[(size_t) i].fKey = 0;
    keys.keys[(size_t) index].fKey = n;
}

TriggerText triggerText (const UserKey& key, bool learning)
{
    if (learning)
        return { "Press the pad, key or switch now...", true };
    // This check also guards the table below, which has entries for 1 to 3 only.
    if (key.midi < 1 || key.midi > 3)
        return { "No MIDI yet: click Learn, then press a pad", false };
    static const char* const kinds[] { "a note", "a controller", "a program change" };
    return { key.midiText() + "  (" + kinds[key.midi - 1] + ")", false };
}

TriggerControls triggerControlsOf (const UserKey& key)
{
    TriggerControls c;
    c.repeatEnabled = key.midi != 0;
    c.velocityVisible = key.midi == 0 || key.midi == 1;
    c.toggleVisible = key.midi == 2;
    return c;
}

const std::vector<int>& repeatChoices()
{
    static const std::vector<int> ms { 0, 40, 80, 150, 250 };
    return ms;
}

const std::vector<int>& velocityChoices()
{
    static const std::vector<int> v { 1, 10, 20, 40, 60, 90 };
    return v;
}

// Ids are the milliseconds plus 1, because 0 ms is a real choice while id 0 means nothing
// selected: 0 gives 1 and 80 gives 81. The editor subtracts 1 when it stores a choice.
int repeatBoxId (int ignoreRepeatMs)
{
    for (int ms : repeatChoices())
        if (ms == ignoreRepeatMs)
            return ms + 1;
    return 81;
}

// Velocities start at 1 and so can serve as ids unchanged.
int velocityBoxId (int minVelocity)
{
    for (int v : velocityChoices())
        if (v == minVelocity)
            return v;
    return 1;
}

// Empty text reads as 0 and becomes 1; 17 becomes 16.
int outChannelFrom (const juce::String& text)
{
    const int n = text.getIntValue();
    return n > 16 ? 16 : n < 2 ? 1 : n;
}

int midiByteFrom (const juce::String& text)
{
    return juce::jlimit (0, 127, text.getIntValue());
}

juce::String numberCaptionOf (int outType)
{
    return outType == 0 ? "note" : outType == 1 ? "CC no." : "program";
}

juce::String valueCaptionOf (int outType)
{
    return outType == 0 ? "velocity" : outType == 1 ? "value" : "";
}

// Types other than 0 and 1 are sent as a program change, in step with the captions above.
juce::MidiMessage outMessageOf (const UserKey& key)
{
    const int channel = juce::jlimit (1, 16, key.outChannel);
    const int number = juce::jlimit (0, 127, key.outNumber);
    const int value = juce::jlimit (0, 127, key.outValue);
    switch (key.outType)
    {
        // A velocity of 0 would be read as a note-off: a note always sounds.
        case 0: return juce::MidiMessage::noteOn (channel, number, (juce::uint8) juce::jmax (1, value));
        case 1: return juce::MidiMessage::controllerEvent (channel, number, value);
        default: return juce::MidiMessage::programChange (channel, number);
    }
}
} // namespace cindral::userkeys
