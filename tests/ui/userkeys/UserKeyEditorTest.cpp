/*
 * Drives the user key editor against a real audio engine and checks what ends up in the engine's
 * own keys. A fixture owns the engine and the values the editor's callbacks write to, and each
 * test opens an editor on one key, then works its widgets. Where a test sets a widget's text or
 * toggle without notification, it calls the handler by hand afterwards, so each step runs that
 * handler exactly when the test says. Several tests put values in the key before opening, because
 * the editor fills its fields from the key at that point.
 */
#include "model/UserKeys.h"
#include "ui/userkeys/UserKeyEditor.h"

#include "engine/AudioEngine.h"
#include "halvoui/Colours.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/ScreenShots.h"
#include "ui/Theme.h"
#include "ui/UserKeyColours.h"
#include "ui/userkeys/EditorParts.h"
#include "ui/userkeys/KindTable.h"

#include <gtest/gtest.h>

using cindral::UserKey;
using cindral::UserKeyEditor;
using Kind = cindral::UserKey::Kind;

namespace
{
// The editors opened by the tests are locals of the test bodies, so they are gone before the
// engine, `outputs` and the counters they refer to.
struct UserKeyEditorTest : ::testing::Test
{
    UserKeyEditorTest()
    {
        cindral::theme::startUp();
        // Six channels is a number the tests count on: the channel list shows six entries, or five
        // once two of them are paired.
        engine.setChannelCount (6);
        for (int c = 0; c < 6; ++c)
            engine.channels[(size_t) c]->name = "Ch " + juce::String (c + 1);
    }

    // Opens an editor wired to the fixture the way a window would wire it. `index` goes in
    // unclamped, so a test can ask for a key that does not exist.
    std::unique_ptr<UserKeyEditor> open (int index)
    {
        auto editor = std::make_unique<UserKeyEditor> (engine, index);
        editor->midiOutputNames = [this] { return outputs; };
        // The boxes are filled again here because `midiOutputNames` was not yet set during
        // construction. `onChange` is hooked up only afterwards, so nothing this fill might report
        // is counted.
        editor->fillTargets();
        editor->onChange = [this] { ++changes; };
        // Asking to learn the key that is already learning ends it: with key 3, `learning` goes
        // from -1 to 3 and back to -1.
        editor->onLearn = [this] (int k) { learning = learning == k ? -1 : k; };
        // The clamp mirrors the editor's own: an editor opened with 12 works on key 7 and would
        // report that number to `onLearn`.
        editor->isLearning = [this, index] { return learning == juce::jlimit (0, 7, index); };
        return editor;
    }

    // Adds a plug-in to a channel's chain and gives it a known uid, because a key's plug-in list
    // names its plug-ins by uid. The slot belongs to the engine's chain, and the reference is only
    // for looking at its flags.
    cindral::InsertSlot& slot (int chain, const juce::String& name, const juce::String& uid)
    {
        auto& s = mixer_test::addSlot (*engine.chainFor (chain), name);
        s.uid = uid;
        return s;
    }

    cindral::AudioEngine engine;
    juce::StringArray outputs;
    int changes = 0;
    int learning = -1;
};
} // namespace

// Out-of-range indexes go to the nearest key: -3 opens key 0 with the title "User Key 1", and 12
// opens key 7 with "User Key 8".
TEST_F (UserKeyEditorTest, TheKeyIndexIsClampedAndTheTitleCountsFromOne)
{
    struct Case { int asked, used; };
    for (const auto& c : { Case { -3, 0 }, Case { 3, 3 }, Case { 12, 7 } })
    {
        auto editor = open (c.asked);
        EXPECT_EQ (editor->keyIndex(), c.used);
        // Comparing addresses proves that the editor works on the engine's key in place. An editor
        // holding a copy would pass a comparison of values.
        EXPECT_EQ (&editor->key(), &engine.userKeys.keys[(size_t) c.used]);
        EXPECT_EQ (editor->parts().title.getText(), "User Key " + juce::String (c.used + 1));
    }
}

// A name counts as default while it is empty or still the one an earlier kind gave it. Only then
// may a new kind replace it.
TEST_F (UserKeyEditorTest, KindChangesRenameOnlyDefaultNames)
{
    auto editor = open (0);
    auto& key = editor->key();
    auto& parts = editor->parts();

    editor->setKind (Kind::tap);
    EXPECT_EQ (key.name, "Delay tap") << "an empty name follows the kind";
    EXPECT_EQ (parts.name.getText(), "Delay tap");

    // Reset so that the repeated `setKind` is measured alone, without the count left by the real
    // change before it.
    changes = 0;
    editor->setKind (Kind::tap);
    EXPECT_EQ (changes, 0) << "the same kind changes nothing";

    editor->setKind (Kind::plugins);
    EXPECT_EQ (key.name, "Turn plug-ins off / on");
    editor->setKind (Kind::channelFx);
    // The kind's label is longer than a name may be, so it arrives cut to 24 characters.
    EXPECT_EQ (key.name, "All plug-ins on some cha");
    // Only that a change is reported matters here. How many times one kind change reports it is
    // left open.
    EXPECT_GT (changes, 0);

    // Key and field are set together, which is the state that typing a name leaves behind.
    key.name = "Tune";
    parts.name.setText ("Tune", false);
    editor->setKind (Kind::mute);
    EXPECT_EQ (key.name, "Tune") << "a name the user typed stays";
    EXPECT_EQ (parts.help.getText(), "Mutes the channels you tick together, a mute group. Lit = muted.");
    EXPECT_EQ (parts.eachPress.getButtonText(), "Each press: mute, then unmute");
    EXPECT_TRUE (parts.channelsView.isVisible());
    EXPECT_FALSE (parts.listView.isVisible());

    // Thirty characters typed, 24 stored: the limit on names holds for typing as well as for
    // default names.
    parts.name.setText (juce::String::repeatedString ("x", 30), false);
    parts.name.onTextChange();
    EXPECT_EQ (key.name.length(), 24);
}

// Once a key has another kind, pressing it would no longer switch its plug-ins back on, so the
// editor must do that while changing the kind.
TEST_F (UserKeyEditorTest, LeavingThePluginKindSwitchesItsPluginsBackOn)
{
    auto& a = slot (1, "Tuner", "aaaaaaaaaaaa");
    auto& b = slot (2, "Verb", "bbbbbbbbbbbb");
    auto& key = engine.userKeys.keys[2];
    key.plugins = { "aaaaaaaaaaaa" };
    // A real press, not a flag set by hand, puts the key into its off state: the plug-in is
    // bypassed and `off` is set.
    engine.userKeys.press (engine, 2, 0.0);
    ASSERT_TRUE (a.bypassed.load());
    ASSERT_TRUE (key.off);
    // Hooked up after the press, so the count covers only what the editor causes.
    int notified = 0;
    engine.userKeys.onChange = [&notified] { ++notified; };

    auto editor = open (2);
    editor->setKind (Kind::channelFx);
    EXPECT_FALSE (a.bypassed.load());
    EXPECT_FALSE (key.off);
    EXPECT_EQ (notified, 1);

    // Kinds 2 and 3 touch no bypass flag on the way out.
    b.bypassed = true;
    // The key goes from `channelFx` to `masterFx` to `mute`, leaving both of those kinds in turn.
    // `b` was bypassed by hand and is in no list of the key, so it must stay bypassed.
    editor->setKind (Kind::masterFx);
    editor->setKind (Kind::mute);
    EXPECT_TRUE (b.bypassed.load());
}

// Solo works on one channel. Of several, the first in the stored order stays, not the lowest: { 4,
// 1, 2 } becomes { 4 }.
TEST_F (UserKeyEditorTest, SoloKeepsOnlyTheFirstChannelAndAClickMovesTheTick)
{
    auto editor = open (1);
    auto& key = editor->key();
    key.channels = { 4, 1, 2 };
    editor->setKind (Kind::solo);
    EXPECT_EQ (key.channels, std::vector<int> { 4 });

    auto& list = editor->parts().channels;
    ASSERT_EQ (list.shown.size(), 6u);
    // Entries run in two columns, left to right and then down. Entry 3 is therefore in the right
    // column of the second row, which the point at y = 30 hits.
    const int half = list.getWidth() / 2;
    list.mouseDown (mixer_test::mouseAt (list, { (float) half + 20.0f, 30.0f }));  // entry 3
    EXPECT_EQ (key.channels, std::vector<int> { 3 });
    list.mouseDown (mixer_test::mouseAt (list, { 20.0f, 100.0f }));  // past the end: nothing
    EXPECT_EQ (key.channels, std::vector<int> { 3 });

    // Under mute the ticks are independent again. Channel 3 is still ticked from solo, then
    // channel 0 goes on, 1 goes on and 0 goes off, which leaves { 3, 1 } in the order of ticking.
    editor->setKind (Kind::mute);
    list.mouseDown (mixer_test::mouseAt (list, { 20.0f, 2.0f }));
    list.mouseDown (mixer_test::mouseAt (list, { (float) half + 2.0f, 2.0f }));
    list.mouseDown (mixer_test::mouseAt (list, { 20.0f, 2.0f }));
    EXPECT_EQ (key.channels, (std::vector<int> { 3, 1 }));
}

// Channels 2 and 3 become one stereo pair, listed by its left channel alone, so 3 is missing from
// the entries.
TEST_F (UserKeyEditorTest, ChannelsSkipTheRightHalfOfAPair)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (2, true, error)) << error;
    auto editor = open (0);
    editor->setKind (Kind::mute);
    EXPECT_EQ (editor->parts().channels.shown, (std::vector<int> { 0, 1, 2, 4, 5 }));
    // Five entries in two columns still need three rows, and 84 is three rows of 28.
    EXPECT_EQ (editor->parts().channels.getHeight(), 84);
}

// A tempo is kept between 40 and 240 BPM. Empty text ends up at the lower limit, and a value
// within the range keeps its decimals.
TEST_F (UserKeyEditorTest, TempoFieldIsLimitedAndShownWithoutTrailingZeros)
{
    engine.userKeys.keys[0].fixedBpm = 97.5;
    auto editor = open (0);
    auto& field = editor->parts().tempo;
    EXPECT_EQ (field.getText(), "97.5");
    editor->setKind (Kind::setTempo);
    EXPECT_TRUE (field.isVisible());

    struct Case { const char* text; double bpm; };
    for (const auto& c : { Case { "", 40.0 }, Case { "300", 240.0 }, Case { "12", 40.0 }, Case { "133.3", 133.3 } })
    {
        field.setText (c.text, false);
        field.onTextChange();
        EXPECT_DOUBLE_EQ (editor->key().fixedBpm, c.bpm) << c.text;
    }

    engine.userKeys.keys[1].fixedBpm = 120.0;
    // A whole tempo is shown as "120" and not "120.0".
    EXPECT_EQ (open (1)->parts().tempo.getText(), "120");
}

// The key starts with something in many of its fields, so a field that `emptyKey` forgot would
// show up in `isUnused` or in the widgets.
TEST_F (UserKeyEditorTest, EmptyThisKeyShowsAFreshPluginKey)
{
    auto& a = slot (0, "Tuner", "aaaaaaaaaaaa");
    auto& key = engine.userKeys.keys[5];
    key.kind = Kind::sceneRecall;
    key.name = "Jump";
    key.colour = 0xff52d3a3;
    key.fKey = 2;
    key.midi = 2;
    auto editor = open (5);
    auto& parts = editor->parts();
    EXPECT_TRUE (parts.target.isVisible());

    // Switched off plug-ins come back on first.
    key.kind = Kind::plugins;
    key.plugins = { "aaaaaaaaaaaa" };
    a.bypassed = true;
    key.off = true;
    // The order inside matters: the list of uids is wiped with the rest of the key, and after that
    // nothing would tell which plug-ins to switch back on.
    editor->emptyKey();

    EXPECT_FALSE (a.bypassed.load());
    EXPECT_TRUE (key.isUnused());
    // These three fields do not go to zero when the key is emptied: a fresh key has output type 2,
    // value 127 and an 80 ms repeat guard.
    EXPECT_EQ (key.outType, 2);
    EXPECT_EQ (key.outValue, 127);
    EXPECT_EQ (key.ignoreRepeatMs, 80);
    EXPECT_EQ (parts.name.getText(), "");
    EXPECT_TRUE (parts.listView.isVisible());
    EXPECT_FALSE (parts.target.isVisible());
    EXPECT_EQ (parts.help.getText(), cindral::userkeys::helpOf (0));
}

// The first swatch means "no colour" and stores 0. The others store their entry of `keyColours`.
TEST_F (UserKeyEditorTest, SwatchClicksSetTheColourAndTheRingFollows)
{
    auto editor = open (0);
    auto& parts = editor->parts();
    editor->mouseDown (mixer_test::mouseAt (*editor, parts.swatches[3].getCentre().toFloat()));
    EXPECT_EQ (editor->key().colour, cindral::keyColours[3]);
    editor->mouseDown (mixer_test::mouseAt (*editor, parts.swatches[0].getCentre().toFloat()));
    EXPECT_EQ (editor->key().colour, 0u);

    // A pixel probe of the ring: the cell's edge is drawn in `text` around the chosen swatch only.
    editor->key().colour = 0x00ffffff;  // no alpha: rings "no colour"
    // The colour was written straight into the key, so this picture also shows that painting reads
    // the key itself and not a remembered click.
    const auto image = screen_test::renderOf (*editor);
    // Probes the middle of the cell's top edge, where the ring runs and the swatch's own fill does
    // not reach.
    const auto ringAt = [&image] (juce::Rectangle<int> cell) { return image.getPixelAt (cell.getCentreX(), cell.getY()); };
    const auto text = cindral::theme::colour::text;
    // Each colour part may be off by up to 39, so an edge pixel blended with its background still
    // counts as the ring. The parts are unsigned bytes but are subtracted as int, so a negative
    // difference does not wrap.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40 && std::abs (a.getBlue() - b.getBlue()) < 40;
    };
    EXPECT_TRUE (near (ringAt (parts.swatches[0]), text)) << ringAt (parts.swatches[0]).toDisplayString (true);
    EXPECT_FALSE (near (ringAt (parts.swatches[4]), text));

    screen_test::saveScreen (image, "user-key-editor");
}

// The header is laid out from both ends: title and name from the left, Done from the right. The
// swatches get what lies between.
TEST_F (UserKeyEditorTest, HeaderKeepsItsPlacesAtTheMinimumWidth)
{
    auto editor = open (0);
    editor->setSize (520, 560);
    auto& parts = editor->parts();
    EXPECT_EQ (parts.done.getBounds(), juce::Rectangle<int> (520 - 18 - 80, 13, 80, 34));
    EXPECT_EQ (parts.title.getBounds(), juce::Rectangle<int> (18, 13, 110, 34));
    EXPECT_EQ (parts.name.getBounds(), juce::Rectangle<int> (128, 13, 260, 34));
    // The name ends at 388 and Done starts at 422. Those 34 pixels cannot hold eight swatches at
    // steps of 26, so the swatches are given empty bounds.
    EXPECT_TRUE (parts.swatches[0].isEmpty()) << "the swatches run out of room";

    editor->setSize (1000, 780);
    EXPECT_EQ (parts.swatches[0], juce::Rectangle<int> (405, 18, 24, 24));
    EXPECT_EQ (parts.swatches[7].getX(), 405 + 7 * 26);
    EXPECT_EQ (parts.kindsView.getBounds(), juce::Rectangle<int> (0, 84, 250, 780 - 84));
    // A margin of 8, eight group titles of 26 and 22 kinds of 30 make 876, which is more than the
    // 696 of the view, so the list has to scroll.
    EXPECT_EQ (parts.kinds.getHeight(), 8 + 8 * 26 + 22 * 30);
    EXPECT_EQ (parts.fKey.getBounds(), juce::Rectangle<int> (1000 - 24 - 160, 780 - 16 - 112 + 20, 160, 32));
}

// The picker starts with a margin of 4, each group has a title of 26, and each kind a row of 30.
// The first group therefore has its kinds from y = 30 to 149, the next title starts at 150, and
// `tap` at 176. Titles and margins give -1.
TEST_F (UserKeyEditorTest, KindPickerRowsFollowTheGroups)
{
    using Kinds = UserKeyEditor::Kinds;
    EXPECT_EQ (Kinds::kindAt (4 + 26), (int) Kind::plugins);
    EXPECT_EQ (Kinds::kindAt (4 + 26 + 30), (int) Kind::channelFx);
    EXPECT_EQ (Kinds::kindAt (4 + 26 + 4 * 30 - 1), (int) Kind::openPlugin);
    EXPECT_EQ (Kinds::kindAt (4 + 26 + 4 * 30), -1) << "the TEMPO title";
    EXPECT_EQ (Kinds::kindAt (4 + 2 * 26 + 4 * 30), (int) Kind::tap);
    EXPECT_EQ (Kinds::kindAt (5), -1);
    EXPECT_EQ (Kinds::kindAt (Kinds::preferredHeight() - 4), -1) << "below the last kind";
    EXPECT_EQ (Kinds::kindAt (Kinds::preferredHeight() - 4 - 1), (int) Kind::midiOut);

    auto editor = open (0);
    auto& kinds = editor->parts().kinds;
    // This is y = 211. `tap` covers 176 to 205, so the click lands in the row after it.
    kinds.mouseDown (mixer_test::mouseAt (kinds, { 40.0f, (float) (4 + 2 * 26 + 4 * 30 + 35) }));
    EXPECT_EQ (editor->key().kind, Kind::setTempo);
}

// The editor does not keep the learning state itself: it asks `isLearning` after each click, and
// the fixture's `onLearn` does the toggling.
TEST_F (UserKeyEditorTest, LearnTwiceEndsLearningAndTheTextComesBack)
{
    auto& key = engine.userKeys.keys[3];
    key.midi = 1;
    key.midiNumber = 60;
    key.midiChannel = 10;
    auto editor = open (3);
    auto& parts = editor->parts();
    // Kept so that the test can show that the very same text returns once learning ends.
    const auto before = parts.midiText.getText();
    EXPECT_EQ (before, key.midiText() + "  (a note)");

    parts.learn.onClick();
    EXPECT_EQ (learning, 3);
    EXPECT_EQ (parts.midiText.getText(), "Press the pad, key or switch now...");
    EXPECT_EQ (parts.learn.getButtonText(), "Listening...");
    EXPECT_EQ (parts.midiText.findColour (juce::Label::textColourId), cindral::theme::colour::amber);

    parts.learn.onClick();
    EXPECT_EQ (learning, -1);
    EXPECT_EQ (parts.midiText.getText(), before);
    EXPECT_EQ (parts.learn.getButtonText(), "Learn");

    // Clear drops the trigger but keeps its numbers.
    parts.midiClear.onClick();
    EXPECT_EQ (key.midi, 0);
    EXPECT_EQ (key.midiNumber, 60);
    EXPECT_FALSE (parts.repeat.isEnabled());
}

// Item ids in these boxes are made from the stored value. Function key and repeat time use the
// value plus one, because a combo box reserves id 0 for "nothing selected". Velocity uses the
// value itself.
TEST_F (UserKeyEditorTest, TriggerBoxesWriteTheKey)
{
    auto& keys = engine.userKeys.keys;
    keys[4].fKey = 3;
    keys[1].ignoreRepeatMs = 100;
    keys[1].midi = 2;
    auto editor = open (1);
    auto& parts = editor->parts();

    // 100 ms is not on offer, so the box shows the 80 ms item, whose id is 81. Merely opening the
    // editor must not rewrite the key.
    EXPECT_EQ (parts.repeat.getSelectedId(), 81);
    EXPECT_EQ (keys[1].ignoreRepeatMs, 100) << "kept until the user picks";
    EXPECT_FALSE (parts.velocity.isVisible());
    EXPECT_TRUE (parts.selfSwitching.isVisible());

    // Item 4 is F3, which key 4 holds at this point. One function key presses one user key, so key
    // 4 has to lose it.
    parts.fKey.setSelectedId (4, juce::sendNotificationSync);  // F3
    EXPECT_EQ (keys[1].fKey, 3);
    EXPECT_EQ (keys[4].fKey, 0);

    parts.repeat.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (keys[1].ignoreRepeatMs, 0);
    parts.velocity.setSelectedId (40, juce::sendNotificationSync);
    EXPECT_EQ (keys[1].minVelocity, 40);

    parts.selfSwitching.setToggleState (true, juce::dontSendNotification);
    parts.selfSwitching.onClick();
    EXPECT_TRUE (keys[1].selfSwitching);
}

// With `outputs` empty, the device box holds one disabled item with id 99. Choosing it in code
// still runs the handler, which has to refuse it.
TEST_F (UserKeyEditorTest, MidiOutputControlsClampAndNeverStoreThePlaceholder)
{
    auto editor = open (0);
    editor->setKind (Kind::midiOut);
    auto& parts = editor->parts();
    auto& key = editor->key();
    EXPECT_TRUE (parts.outDevice.isVisible());
    ASSERT_EQ (parts.outDevice.getNumItems(), 1);
    EXPECT_EQ (parts.outDevice.getText(), "No MIDI outputs connected");
    EXPECT_FALSE (parts.outDevice.isItemEnabled (99));
    parts.outDevice.setSelectedId (99, juce::sendNotificationSync);
    EXPECT_EQ (key.outDevice, "") << "the placeholder is no device";
    EXPECT_EQ (parts.outType.getSelectedItemIndex(), 2);

    outputs = { "Desk MIDI", "Lights" };
    key.outDevice = "Lights";
    // The device names are read only when the boxes are filled, so new outputs need this call.
    // Device ids are the position plus one, which makes "Lights" 2.
    editor->fillTargets();
    EXPECT_EQ (parts.outDevice.getSelectedId(), 2);
    parts.outDevice.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (key.outDevice, "Desk MIDI");

    // The pointer to member lets one table cover three different fields of the key.
    struct Case { juce::TextEditor& field; const char* text; int UserKey::*value; int stored; };
    const Case cases[] {
        { parts.outChannel, "0", &UserKey::outChannel, 1 },
        { parts.outChannel, "99", &UserKey::outChannel, 16 },
        { parts.outNumber, "64", &UserKey::outNumber, 64 },
        { parts.outValue, "200", &UserKey::outValue, 127 },
    };
    for (const auto& c : cases)
    {
        c.field.setText (c.text, false);
        c.field.onTextChange();
        EXPECT_EQ (key.*(c.value), c.stored) << c.text;
    }
    // Text is not corrected while the user types. The stored channel is 16, although the field
    // shows 99.
    EXPECT_EQ (parts.outChannel.getText(), "99") << "the field keeps what was typed";

    parts.outType.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (key.outType, 1);
}

// Real targets have the id 1000 plus the target, so 1003 stores 3. The placeholder's id of 1 lies
// outside that scheme and must store nothing.
TEST_F (UserKeyEditorTest, TargetBoxPlaceholdersAreDisabledAndChoicesStore)
{
    auto editor = open (0);
    auto& parts = editor->parts();
    auto& key = editor->key();
    editor->setKind (Kind::sceneRecall);
    ASSERT_EQ (parts.target.getNumItems(), 1);
    EXPECT_FALSE (parts.target.isItemEnabled (1));
    const int before = key.target;
    parts.target.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (key.target, before) << "\"No scenes yet\" is never a target";

    editor->setKind (Kind::openWindow);
    EXPECT_EQ (key.target, 0) << "brought into range when the box fills";
    parts.target.setSelectedId (1003, juce::sendNotificationSync);
    EXPECT_EQ (key.target, 3);
}

// `onDone` destroys the editor, and the clicked button with it, while the button's click is still
// being handled. The editor must therefore touch none of its own members once it has called
// `onDone`.
TEST_F (UserKeyEditorTest, DoneMayDeleteTheEditorFromItsOwnClick)
{
    auto editor = open (0);
    // Held as a Component because the button class does not make its mouse handlers public. The
    // reference is dead after `mouseUp`, so only `closed` and `editor` are looked at from there
    // on.
    juce::Component& done = editor->parts().done;  // the button's own handlers, as a click reaches them
    int closed = 0;
    editor->onDone = [&editor, &closed] { ++closed; editor.reset(); };

    const auto centre = done.getLocalBounds().getCentre().toFloat();
    done.mouseDown (mixer_test::mouseAt (done, centre, mixer_test::leftButton));
    done.mouseUp (mixer_test::mouseAt (done, centre, mixer_test::leftButton));
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (editor, nullptr);
}
