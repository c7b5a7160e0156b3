// MIDI as the main window reads it: scene binding texts, learning a user
// key's trigger, and which key a message presses or releases when.

#include "model/UserKeys.h"
#include "ui/main/MidiTriggers.h"

#include <gtest/gtest.h>

namespace
{
namespace mt = cindral::miditriggers;
using What = mt::Hit::What;
using Keys = std::array<cindral::UserKey, cindral::UserKeys::numKeys>;

// Checks how MIDI messages become binding texts, learned triggers, and presses or releases of user
// keys. The small builders make the messages and a key with a trigger, and the tests hand them to
// the functions in mt. Time goes into match as a number of milliseconds, so no test waits. What
// match remembers between messages, such as the last hit and the latching flag, lives in the key
// array it is given, so the order of the calls within a test matters.
juce::MidiMessage noteOn (int ch, int note, int velocity) { return juce::MidiMessage::noteOn (ch, note, (juce::uint8) velocity); }
juce::MidiMessage noteOff (int ch, int note) { return juce::MidiMessage::noteOff (ch, note); }
juce::MidiMessage cc (int ch, int number, int value) { return juce::MidiMessage::controllerEvent (ch, number, value); }
juce::MidiMessage pc (int ch, int program) { return juce::MidiMessage::programChange (ch, program); }

cindral::UserKey triggeredBy (int midi, int channel, int number)
{
    cindral::UserKey key;
    key.name = "Key";
    key.midi = midi;
    key.midiChannel = channel;
    key.midiNumber = number;
    // With no repeat window, messages a few milliseconds apart all count. The test of repeats sets
    // its own window.
    key.ignoreRepeatMs = 0;
    return key;
}
} // namespace

TEST (MidiTriggers, KeyTextsForTheSceneBindings)
{
    struct Case { juce::MidiMessage message; const char* text; };
    // A controller counts as on from 64 upwards: 64 gives a text, 63 gives none. A note needs only
    // velocity 1. In the text the channel counts from 1, while notes and programs count from 0.
    const Case cases[] = {
        { noteOn (1, 60, 100), "note:1:60" },
        { noteOn (16, 0, 1), "note:16:0" },
        { noteOn (1, 60, 0), "" },          // a note-off in disguise
        { noteOff (1, 60), "" },
        { cc (2, 64, 64), "cc:2:64" },
        { cc (2, 64, 63), "" },
        { cc (10, 7, 127), "cc:10:7" },
        { pc (3, 0), "pc:3:0" },
        { pc (1, 127), "pc:1:127" },
        { juce::MidiMessage::pitchWheel (1, 9000), "" },
        { juce::MidiMessage::aftertouchChange (1, 60, 90), "" },
        { juce::MidiMessage::midiClock(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mt::keyText (c.message), c.text) << c.message.getDescription();

    // The kind says nothing about on or off: a note-off and a controller at 0 are trigger kinds,
    // although a note-off has no binding text.
    EXPECT_TRUE (mt::isTriggerKind (noteOff (1, 60)));
    EXPECT_TRUE (mt::isTriggerKind (cc (1, 1, 0)));
    EXPECT_FALSE (mt::isTriggerKind (juce::MidiMessage::pitchWheel (1, 9000)));
    EXPECT_FALSE (mt::isTriggerKind (juce::MidiMessage::midiStart()));
}

TEST (MidiTriggers, LearningTakesTheFirstMessageThatCanBeATrigger)
{
    struct Case { juce::MidiMessage message; bool learned; int midi, channel, number; };
    // The numbers for midi are 1 for a note, 2 for a controller and 3 for a program change.
    // Messages that are not learned leave 0, channel 1 and number 0. Learning takes a controller
    // at any value above 0 tried here, even 1, well below the 64 that a binding text needs.
    const Case cases[] = {
        { noteOff (1, 60), false, 0, 1, 0 },
        { noteOn (1, 60, 0), false, 0, 1, 0 },
        { cc (4, 20, 0), false, 0, 1, 0 },
        { juce::MidiMessage::pitchWheel (1, 100), false, 0, 1, 0 },
        { noteOn (5, 61, 30), true, 1, 5, 61 },
        { cc (2, 20, 1), true, 2, 2, 20 },
        { pc (16, 9), true, 3, 16, 9 },
    };
    for (const auto& c : cases)
    {
        cindral::UserKey key;
        // Set beforehand so that clearing it shows: only the learned controller may turn it off,
        // and the refused messages must leave it on.
        key.selfSwitching = true;
        EXPECT_EQ (mt::learn (key, c.message), c.learned) << c.message.getDescription();
        EXPECT_EQ (key.midi, c.midi);
        EXPECT_EQ (key.midiChannel, c.channel);
        EXPECT_EQ (key.midiNumber, c.number);
        EXPECT_EQ (key.selfSwitching, c.midi != 2) << "a learned controller starts as a momentary one";
    }
}

TEST (MidiTriggers, NotesPressAndReleaseAboveTheMinimumVelocity)
{
    Keys keys;
    keys[3] = triggeredBy (1, 1, 60);
    keys[3].minVelocity = 50;

    // The limit itself still presses: with a minimum of 50, velocity 40 does nothing and 50 is a
    // hit.
    EXPECT_EQ (mt::match (keys, noteOn (1, 60, 40), 0.0).what, What::nothing);
    auto hit = mt::match (keys, noteOn (1, 60, 50), 10.0);
    EXPECT_EQ (hit.what, What::press);
    EXPECT_EQ (hit.key, 3);
    EXPECT_EQ (mt::match (keys, noteOff (1, 60), 20.0).what, What::release);
    // Velocity 0 is below the minimum of 50 but still releases. The minimum holds back presses
    // only, otherwise a key could stay down.
    EXPECT_EQ (mt::match (keys, noteOn (1, 60, 0), 30.0).what, What::release);
    EXPECT_EQ (mt::match (keys, noteOn (2, 60, 100), 40.0).what, What::nothing) << "another channel";
    EXPECT_EQ (mt::match (keys, noteOn (1, 61, 100), 40.0).what, What::nothing) << "another note";
    EXPECT_EQ (mt::match (keys, cc (1, 60, 127), 40.0).what, What::nothing) << "a controller with the same number";
}

TEST (MidiTriggers, TheFirstMatchingKeyWinsAndRepeatsAreIgnored)
{
    Keys keys;
    // Keys 1 and 6 have the same trigger, so the result shows which one the search reaches first.
    // Only key 1 has a repeat window.
    keys[1] = triggeredBy (3, 1, 5);
    keys[1].ignoreRepeatMs = 200;
    keys[6] = triggeredBy (3, 1, 5);

    EXPECT_EQ (mt::match (keys, pc (1, 5), 1000.0).key, 1);
    const auto repeat = mt::match (keys, pc (1, 5), 1100.0);
    EXPECT_EQ (repeat.what, What::nothing) << "within 200 ms of the last trigger; no later key takes it";
    // 250 ms after the hit at 1000, but only 150 ms after the ignored message at 1100. It presses,
    // so an ignored repeat does not start the window again.
    EXPECT_EQ (mt::match (keys, pc (1, 5), 1250.0).what, What::press);
    EXPECT_EQ (keys[1].lastHitMs, 1250.0);
    EXPECT_EQ (mt::match (keys, pc (1, 6), 2000.0).what, What::nothing);
}

TEST (MidiTriggers, ControllerPedalsMomentaryLatchingAndHeld)
{
    struct Step { juce::MidiMessage message; double at; What what; bool latching; };
    struct Case { const char* what; bool hold; std::vector<Step> steps; };
    const Case cases[] = {
        { "momentary: on, off within 700 ms", false,
          { { cc (1, 64, 127), 0.0, What::press, false }, { cc (1, 64, 0), 300.0, What::release, false } } },
        { "latching: off more than 700 ms after on becomes a press, and every message after", false,
          { { cc (1, 64, 127), 0.0, What::press, false }, { cc (1, 64, 0), 900.0, What::press, true },
            { cc (1, 64, 127), 1200.0, What::press, true }, { cc (1, 64, 0), 1300.0, What::press, true } } },
        { "held keys release on off, however long", true,
          { { cc (1, 64, 127), 0.0, What::press, false }, { cc (1, 64, 10), 5000.0, What::release, false } } },
        { "exactly 700 ms is still momentary", false,
          { { cc (1, 64, 100), 0.0, What::press, false }, { cc (1, 64, 63), 700.0, What::release, false } } },
    };
    for (const auto& c : cases)
    {
        // Fresh keys for each case, because match keeps the time of the last hit and the latching
        // flag in them. The steps of one case share them on purpose.
        Keys keys;
        keys[0] = triggeredBy (2, 1, 64);
        keys[0].hold = c.hold;
        for (const auto& step : c.steps)
        {
            // Read before match, which may turn the flag on. keysChanged is expected only on the
            // step that does so: at 900 ms in the latching case, but not at 1200 or 1300.
            const bool wasLatching = keys[0].selfSwitching;
            const auto hit = mt::match (keys, step.message, step.at);
            EXPECT_EQ (hit.what, step.what) << c.what << " at " << step.at;
            EXPECT_EQ (keys[0].selfSwitching, step.latching) << c.what << " at " << step.at;
            EXPECT_EQ (hit.keysChanged, step.latching && ! wasLatching) << c.what << " at " << step.at;
        }
    }
}

TEST (MidiTriggers, UnassignedKeys)
{
    cindral::UserKey key;
    key.midi = 1;   // a trigger alone does nothing when pressed
    EXPECT_TRUE (mt::isUnassigned (key));
    // Each copy changes one field of the unassigned key, so a name, a kind, a channel list or an F
    // key must each be enough by itself.
    auto named = key;
    named.name = "Go";
    EXPECT_FALSE (mt::isUnassigned (named));
    auto scene = key;
    scene.kind = cindral::UserKey::Kind::sceneGo;
    EXPECT_FALSE (mt::isUnassigned (scene));
    auto channels = key;
    channels.channels = { 2 };
    EXPECT_FALSE (mt::isUnassigned (channels));
    auto fkey = key;
    fkey.fKey = 3;
    EXPECT_FALSE (mt::isUnassigned (fkey));
}
