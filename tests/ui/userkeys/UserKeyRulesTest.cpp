/*
 * Checks the rules behind the user key editor as plain calls, with no editor open and no engine
 * running. They cover the kinds and their texts, the choice of a delay's control, the target
 * boxes, triggers and typed numbers, colours, and outgoing MIDI messages. Most tests run a table
 * of cases through a function that takes a key or a list and returns a value or changes the key it
 * is given. The MIDI sender is the exception: it has an output function that one test replaces,
 * while another leaves it as it is.
 */
#include "ui/UserKeyColours.h"
#include "ui/userkeys/DelayControl.h"
#include "ui/userkeys/KindTable.h"
#include "ui/userkeys/MidiSender.h"
#include "ui/userkeys/Targets.h"
#include "ui/userkeys/Triggers.h"

#include <gtest/gtest.h>

#include <set>

using cindral::UserKey;
using Kind = cindral::UserKey::Kind;
namespace uk = cindral::userkeys;

// Ties three tables together: the picker's groups, the help texts and the labels in
// `UserKey::kinds`. A kind added to just one of them fails here.
TEST (UserKeyKinds, EveryKindSitsInExactlyOneGroupAndHasItsTexts)
{
    // A multiset keeps duplicates, so a kind listed in two groups is counted twice instead of
    // disappearing.
    std::multiset<int> seen;
    for (const auto& g : uk::kindGroups())
        for (auto k : g.kinds)
            seen.insert ((int) k);
    for (int k = 0; k < 22; ++k)
    {
        EXPECT_EQ (seen.count (k), 1u) << k;
        EXPECT_FALSE (uk::helpOf (k).isEmpty()) << k;
        EXPECT_EQ (uk::labelOf (k), UserKey::kinds[(size_t) k].label) << k;
    }
    // The loop looks up 0 to 21 only. The total also catches a group that lists a number outside
    // that range.
    EXPECT_EQ (seen.size(), 22u);
    EXPECT_EQ (uk::labelOf (22), "");
    EXPECT_EQ (uk::helpOf (-1), "");
    EXPECT_TRUE (uk::helpOf (15).contains ("\"Mixing for\""));

    // Each kind shows at most one of the target sections.
    for (int k = -1; k <= 22; ++k)
    {
        const auto s = uk::sectionsOf (k);
        EXPECT_LE ((int) s.plugins + (int) s.channels + (int) s.target + (int) s.midiOut, 1) << k;
        EXPECT_EQ (s.target, uk::targetCaptionOf (k).isNotEmpty()) << k;
    }
    EXPECT_EQ (uk::cutName (uk::labelOf (2)), "All plug-ins on some cha");
    // The text has 34 characters, and each é takes two bytes. Its first 24 characters hold four of
    // them and so fill 28 bytes, which means a cut at 24 bytes would come out short.
    EXPECT_EQ (uk::cutName (juce::String::fromUTF8 ("\xc3\xa9glise \xc3\xa9glise \xc3\xa9glise \xc3\xa9glise \xc3\xa9glise")).length(), 24)
        << "characters, not bytes";
}

// Each control is scored by its name and by how its value reads, and the best score wins. The
// choice returns the control's own parameter number and not its place in the list: 7 for "Tempo",
// which is second.
TEST (UserKeyDelays, ScoringPicksTheTimeOrTempoControl)
{
    using C = cindral::controls::Control;
    struct Case { const char* what; std::vector<C> controls; int param; const char* name; bool ms; };
    // The last field tells how the control is to be set: true for a time, false for a tempo in
    // BPM.
    const Case cases[] {
        { "time beats its synced twin", { { 0, "Delay Time", "350 ms" }, { 1, "Delay Sync", "1/4" } }, 0, "Delay Time", true },
        { "a tempo in BPM scores 6 against 5", { { 3, "Time", "500 ms" }, { 7, "Tempo", "120 BPM" } }, 7, "Tempo", false },
        { "seconds count as a time", { { 2, "Time", "0.35 s" }, { 4, "Time Sync", "1/8" } }, 2, "Time", true },
        { "seconds spelt sec", { { 5, "Echo Time", "1.2 sec" } }, 5, "Echo Time", true },
        { "a unitless time still counts", { { 9, "Delay", "350" } }, 9, "Delay", true },
        { "equal scores: the first wins", { { 1, "Time L", "300 ms" }, { 2, "Time R", "400 ms" } }, 1, "Time L", true },
        { "ms with a slash is a time", { { 6, "Delay Time", "1/4 = 500 ms" } }, 6, "Delay Time", true },
    };
    for (const auto& c : cases)
    {
        const auto choice = uk::chooseDelayControl (c.controls);
        EXPECT_TRUE (choice.found) << c.what;
        EXPECT_EQ (choice.param, c.param) << c.what;
        EXPECT_EQ (choice.name, c.name) << c.what;
        EXPECT_EQ (choice.ms, c.ms) << c.what;
    }

    // Lists in which nothing may be chosen. Names such as "Feedback Time" or "Delay Mix" contain a
    // matching word but control something else, and a control with just two steps is a switch.
    const std::vector<C> nothing[] {
        { { 0, "Feedback Time", "300 ms" } },
        { { 0, "Delay Mix", "50 %" }, { 1, "Time Width", "100 %" }, { 2, "Tempo Gain", "0 dB" } },
        { { 0, "Delay Time", "on", 0.0f, 2 } },          // a switch
        { { 0, "Gain", "0 dB" }, { 1, "Level 6", "0.0 dB" } },
        {},
    };
    // The empty list has no first name to print, hence the test before `list[0]`.
    for (const auto& list : nothing)
        EXPECT_FALSE (uk::chooseDelayControl (list).found) << (list.empty() ? "empty" : list[0].name);
}

// 0.3335 is within 0.0002 of a third of a beat and so reads as a triplet. 2.0011 is 0.0011 away
// from 2 beats, just too far, and gives -1. A length without a name is written out in beats.
TEST (UserKeyDelays, NoteValuesMatchWithinAThousandthOfABeat)
{
    EXPECT_EQ (uk::noteText (1.0), "1/4");
    EXPECT_EQ (uk::noteText (0.3335), "1/8 triplet");
    EXPECT_EQ (uk::noteText (0.75), "Dotted 1/8");
    EXPECT_EQ (uk::noteText (0.42), "0.42 beats");
    EXPECT_EQ (uk::noteIndex (2.0011), -1);
    EXPECT_EQ (uk::noteValues().size(), 9u);
}

// An entry's id is its target plus 1000, so that target -1, used for Main and for the previous
// channel, becomes 999 and stays clear of 0, which means "nothing selected".
TEST (UserKeyTargets, BoxesFillAndBringTheTargetIntoRange)
{
    uk::TargetSources src;
    src.mixes = { { 0, "Wedge 1" }, { 3, "Stream" } };
    src.scenes = { "Welcome", "Sermon" };

    // `fixed` is the target the box hands back. Some kinds replace a target that is gone: a
    // removed mix becomes Main, and a window out of range becomes 0. Scenes and mixes on faders
    // keep the old number and select nothing.
    struct Case { const char* what; Kind kind; int target; int selected; int fixed; int entries; };
    const Case cases[] {
        { "masterFx on Main", Kind::masterFx, -1, 999, -1, 3 },
        { "masterFx on a mix", Kind::masterFx, 3, 1003, 3, 3 },
        { "masterFx on a removed mix falls back to Main", Kind::masterFx, 5, 999, -1, 3 },
        { "scene", Kind::sceneRecall, 1, 1001, 1, 2 },
        { "scene gone: nothing selected, kept", Kind::sceneRecall, 7, 0, 7, 2 },
        { "mix on faders", Kind::mixOnFaders, 0, 1000, 0, 2 },
        { "mix not in use: none", Kind::mixOnFaders, 2, 0, 2, 2 },
        { "window", Kind::openWindow, 2, 1002, 2, 4 },
        { "window out of range", Kind::openWindow, 9, 1000, 0, 4 },
        { "previous channel", Kind::select, -1, 999, -1, 2 },
        { "anything else is next", Kind::select, 0, 1001, 1, 2 },
        { "crowd", Kind::crowd, 3, 1003, 3, 4 },
        { "crowd out of range", Kind::crowd, -4, 1000, 0, 4 },
        { "no list", Kind::mute, 4, 0, 4, 0 },
    };
    for (const auto& c : cases)
    {
        UserKey key;
        key.kind = c.kind;
        key.target = c.target;
        const auto box = uk::targetsFor (key, src);
        EXPECT_EQ (box.selected, c.selected) << c.what;
        EXPECT_EQ (box.target, c.fixed) << c.what;
        EXPECT_EQ ((int) box.entries.size(), c.entries) << c.what;
    }
}

// The line that explains an empty list is an entry like the others and can reach `chooseTarget`.
// It has to be refused there, leaving both the target and the plug-in uid as they were.
TEST (UserKeyTargets, PlaceholdersAreNeverStored)
{
    const uk::TargetSources empty;
    struct Case { Kind kind; const char* text; int id; };
    const Case cases[] {
        { Kind::sceneRecall, "No scenes yet", 1 },
        { Kind::mixOnFaders, "No mixes yet (+ Add bus)", 1 },
        { Kind::openPlugin, "No plug-ins yet", 999999 },
    };
    for (const auto& c : cases)
    {
        UserKey key;
        key.kind = c.kind;
        key.target = 0;
        key.pluginUid = "keepme";
        const auto box = uk::targetsFor (key, empty);
        ASSERT_EQ (box.entries.size(), 1u) << c.text;
        EXPECT_EQ (box.entries[0].text, c.text);
        EXPECT_TRUE (box.entries[0].placeholder) << c.text;
        EXPECT_FALSE (uk::chooseTarget (key, box, c.id)) << c.text;
        EXPECT_EQ (key.target, 0) << c.text;
        EXPECT_EQ (key.pluginUid, "keepme") << c.text;
    }
}

// Plug-ins are the one kind of target here stored by uid instead of by number. Their ids are the
// position plus one, so the second plug-in is 2.
TEST (UserKeyTargets, ChoosingStoresThePluginUidOrTheIdLess1000)
{
    uk::TargetSources src;
    src.mixes = { { 2, "Wedge 3" } };
    src.plugins = { { 0, "Pastor", "Tuner", "aaaa1111bbbb" }, { 2000, "Main L/R", "Verb", "cccc2222dddd" } };

    UserKey open;
    open.kind = Kind::openPlugin;
    open.pluginUid = "cccc2222dddd";
    auto box = uk::targetsFor (open, src);
    EXPECT_EQ (box.selected, 2);
    // The uid stands far to the right of the name, which tells apart two plug-ins of the same name
    // on one channel.
    EXPECT_EQ (box.entries[0].text, juce::String::fromUTF8 ("Pastor  \xc2\xb7  Tuner                    #aaaa1111bbbb"));
    EXPECT_TRUE (uk::chooseTarget (open, box, 1));
    EXPECT_EQ (open.pluginUid, "aaaa1111bbbb");
    EXPECT_FALSE (uk::chooseTarget (open, box, 7)) << "no such entry";

    UserKey master;
    master.kind = Kind::masterFx;
    master.target = 2;
    // The same `box` is filled anew for the other kind, because `chooseTarget` looks the id up in
    // the entries it is given.
    box = uk::targetsFor (master, src);
    EXPECT_TRUE (uk::chooseTarget (master, box, 999));
    EXPECT_EQ (master.target, -1);
    EXPECT_TRUE (uk::chooseTarget (master, box, 1002));
    EXPECT_EQ (master.target, 2);
}

// Giving a function key to one user key takes it from whichever had it. The value 0 means "none"
// and is exempt from this, since many user keys may have none at once.
TEST (UserKeyTriggers, OneFunctionKeyPressesOneKey)
{
    cindral::UserKeys keys;
    keys.keys[4].fKey = 3;
    keys.keys[6].fKey = 5;
    uk::setFunctionKey (keys, 1, 3);
    EXPECT_EQ (keys.keys[1].fKey, 3);
    EXPECT_EQ (keys.keys[4].fKey, 0) << "key 5 loses F3";
    EXPECT_EQ (keys.keys[6].fKey, 5);

    uk::setFunctionKey (keys, 6, 0);
    EXPECT_EQ (keys.keys[6].fKey, 0);
    EXPECT_EQ (keys.keys[1].fKey, 3) << "choosing no key takes nothing from others";

    // Index 12 becomes the last key, 7, and function key 42 becomes 8.
    uk::setFunctionKey (keys, 12, 42);  // out of range both ways
    EXPECT_EQ (keys.keys[7].fKey, 8);
}

// A stored value that the box does not offer is shown as one that it does: 100 ms as 80 ms, and
// velocity 33 as 1. The repeat id is the time plus one, so that 0 ms does not get the id 0.
TEST (UserKeyTriggers, BoxesShowStoredValuesAndKeepUnknownOnes)
{
    EXPECT_EQ (uk::repeatBoxId (0), 1);
    EXPECT_EQ (uk::repeatBoxId (150), 151);
    EXPECT_EQ (uk::repeatBoxId (100), 81) << "shown as 80 ms";
    EXPECT_EQ (uk::velocityBoxId (60), 60);
    EXPECT_EQ (uk::velocityBoxId (1), 1);
    EXPECT_EQ (uk::velocityBoxId (33), 1);

    struct Case { int midi; bool repeat, velocity, toggle; };
    // `midi` is 0 for no trigger, 1 for a note and 3 for a program change. With no trigger yet,
    // the velocity box is visible but there is nothing whose repeats could be ignored.
    const Case cases[] { { 0, false, true, false }, { 1, true, true, false }, { 2, true, false, true }, { 3, true, false, false } };
    for (const auto& c : cases)
    {
        UserKey key;
        key.midi = c.midi;
        const auto v = uk::triggerControlsOf (key);
        EXPECT_EQ (v.repeatEnabled, c.repeat) << c.midi;
        EXPECT_EQ (v.velocityVisible, c.velocity) << c.midi;
        EXPECT_EQ (v.toggleVisible, c.toggle) << c.midi;
    }
}

// Channels are kept within 1 to 16 and data bytes within 0 to 127. Empty text counts as 0, which a
// byte may be but a channel may not, so it gives channel 1.
TEST (UserKeyTriggers, TypedFieldsAreLimited)
{
    struct Case { const char* text; int channel, byte; };
    const Case cases[] { { "", 1, 0 }, { "0", 1, 0 }, { "1", 1, 1 }, { "2", 2, 2 }, { "16", 16, 16 }, { "99", 16, 99 },
                         { "200", 16, 127 }, { "127", 16, 127 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (uk::outChannelFrom (c.text), c.channel) << c.text;
        EXPECT_EQ (uk::midiByteFrom (c.text), c.byte) << c.text;
    }
    // The captions follow the output type: 0 is a note, 1 a controller. Type 2 is a program
    // change, which carries no second value, so its caption is empty.
    EXPECT_EQ (uk::numberCaptionOf (1), "CC no.");
    EXPECT_EQ (uk::valueCaptionOf (0), "velocity");
    EXPECT_EQ (uk::valueCaptionOf (2), "");
}

// Channel 1 is taken for granted and left out of the text, while channel 10 is added as " ch 10".
// Learning takes the place of any other text.
TEST (UserKeyTriggers, MidiTextNamesTheTriggerAndItsChannelBeyondOne)
{
    UserKey key;
    EXPECT_EQ (uk::triggerText (key, false).text, "No MIDI yet: click Learn, then press a pad");
    EXPECT_EQ (uk::triggerText (key, true).text, "Press the pad, key or switch now...");
    EXPECT_TRUE (uk::triggerText (key, true).learning);

    key.midi = 1;
    key.midiNumber = 60;
    key.midiChannel = 10;
    EXPECT_EQ (uk::triggerText (key, false).text, key.midiText() + "  (a note)");
    EXPECT_TRUE (key.midiText().endsWith (" ch 10"));
    key.midiChannel = 1;
    EXPECT_EQ (uk::triggerText (key, false).text, "C3  (a note)");
    key.midi = 3;
    // Programs are shown counting from one, so the stored 4 reads as "PC 5".
    key.midiNumber = 4;
    EXPECT_EQ (uk::triggerText (key, false).text, "PC 5  (a program change)");
}

// The numbers are limited when the message is built, not only when typed, because a key can also
// come from a damaged file. Channel 0 becomes 1 and 40 becomes 16, number 300 becomes 127, and
// value -5 becomes 0.
TEST (UserKeyTriggers, OutMessagesAreRangeCheckedFromADamagedKey)
{
    UserKey key;
    key.outType = 1;
    key.outChannel = 0;
    key.outNumber = 300;
    key.outValue = -5;
    const auto cc = uk::outMessageOf (key);
    EXPECT_TRUE (cc.isController());
    EXPECT_EQ (cc.getChannel(), 1);
    EXPECT_EQ (cc.getControllerNumber(), 127);
    EXPECT_EQ (cc.getControllerValue(), 0);

    key.outType = 0;
    key.outChannel = 40;
    key.outNumber = 61;
    key.outValue = 100;
    const auto note = uk::outMessageOf (key);
    EXPECT_TRUE (note.isNoteOn());
    EXPECT_EQ (note.getChannel(), 16);
    EXPECT_EQ (note.getVelocity(), 100);

    key.outType = 7;  // unknown: a program change, as a fresh key sends
    EXPECT_TRUE (uk::outMessageOf (key).isProgramChange());
}

// Any colour without alpha counts as "no colour", swatch 0, whatever its other bits say. An opaque
// colour that is no swatch gives -1, so no swatch is taken for it.
TEST (UserKeyColours, SwatchOfAColour)
{
    EXPECT_EQ (cindral::keyColourIndex (0x00ffffff), 0);
    EXPECT_EQ (cindral::keyColourIndex (0), 0);
    EXPECT_EQ (cindral::keyColourIndex (0xffe7a33e), 5);
    EXPECT_EQ (cindral::keyColourIndex (0xff123456), -1);
}

// The three results tell apart a key without a device, a device that took the message, and one
// that is not there.
TEST (UserKeyMidiOut, SendsTheKeysMessageToTheNamedDevice)
{
    cindral::userkeys::MidiSender sender;
    std::vector<std::pair<juce::String, juce::MidiMessage>> sent;
    // Notes each attempt and then answers whether the device exists, which is what the sender
    // turns into `ok` or `notConnected`.
    sender.output = [&sent] (const juce::String& device, const juce::MidiMessage& m) {
        sent.push_back ({ device, m });
        return device == "Desk MIDI";
    };

    UserKey key;
    using Sent = cindral::userkeys::MidiSender::Sent;
    // Without a device name the sender stops before it reaches the output, so nothing is recorded.
    EXPECT_EQ (sender.send (key), Sent::noDevice);
    EXPECT_TRUE (sent.empty());

    key.outDevice = "Desk MIDI";
    key.outChannel = 3;
    key.outNumber = 9;
    EXPECT_EQ (sender.send (key), Sent::ok);
    ASSERT_EQ (sent.size(), 1u);
    // The key's output type was not touched, so this is also what a fresh key sends. Its number 9
    // goes out as it is, without the one that is added for display.
    EXPECT_TRUE (sent[0].second.isProgramChange());
    EXPECT_EQ (sent[0].second.getChannel(), 3);
    EXPECT_EQ (sent[0].second.getProgramChangeNumber(), 9);

    key.outDevice = "Unplugged";
    EXPECT_EQ (sender.send (key), Sent::notConnected);
}

TEST (UserKeyMidiOut, AnAbsentDeviceIsNotConnected)
{
    cindral::userkeys::MidiSender sender;  // the real ALSA outputs; CI has none by this name
    UserKey key;
    key.outDevice = "No Such Device 4711";
    EXPECT_EQ (sender.send (key), cindral::userkeys::MidiSender::Sent::notConnected);
}
