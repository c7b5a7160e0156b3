#pragma once

#include "model/UserKeys.h"

/** How a key is pressed (its MIDI trigger, function key, double-hit guard,
    lightest velocity) and what a "Send MIDI" key sends: the rules behind
    the editor's "PRESS IT WITH" and MIDI output controls. */
namespace cindral::userkeys
{
/** Gives key `index` the function key F n (1..8; 0 none), taking F n away
    from every other key first so that one function key presses one key. */
void setFunctionKey (UserKeys& keys, int index, int n);

/** The line beside "Learn". */
struct TriggerText
{
    juce::String text;
    bool learning = false;  ///< drawn in amber, the button reads "Listening..."
};
TriggerText triggerText (const UserKey& key, bool learning);

/** Which trigger controls apply to the key's trigger. */
struct TriggerControls
{
    bool repeatEnabled = false;    ///< the double-hit box: only with a trigger
    bool velocityVisible = false;  ///< only for no trigger or a note
    bool toggleVisible = false;    ///< "Button that switches itself": controllers only
};
TriggerControls triggerControlsOf (const UserKey& key);

/** The double-hit entries' milliseconds and the velocity entries, in box order. */
const std::vector<int>& repeatChoices();
const std::vector<int>& velocityChoices();

/** The box ids that show a key's stored values: an unknown double-hit time
    shows 80 ms, an unknown velocity "Any hit counts"; neither changes the key. */
int repeatBoxId (int ignoreRepeatMs);
int velocityBoxId (int minVelocity);

/** Typed output fields: a channel 1..16 (empty or below 2 gives 1) and a
    number or value 0..127. */
int outChannelFrom (const juce::String& text);
int midiByteFrom (const juce::String& text);

/** Captions of the output number and value fields for a message type. */
juce::String numberCaptionOf (int outType);
juce::String valueCaptionOf (int outType);

/** The MIDI message a "Send MIDI" key sends, from its fields range-checked
    (a damaged session cannot make it send on channel 0 or past 127); a
    note always goes out with a velocity of at least 1. */
juce::MidiMessage outMessageOf (const UserKey& key);
} // namespace cindral::userkeys
