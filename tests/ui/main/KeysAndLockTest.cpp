// The user key editor and the "Send MIDI" key as the main window runs them,
// and the volunteer lock with its engineer PIN, over a real controller and
// real dialogs under the display server.

#include "model/SceneManager.h"
#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"

#include "ui/main/VolunteerLock.h"
#include "ui/userkeys/UserKeyEditor.h"

namespace main_test
{
namespace
{
    // Goes through fromUTF8 so that the multi-byte case below reaches the hash as characters. For
    // plain digits it makes no difference.
    juce::String hashOf (const char* utf8) { return cindral::pinHash (juce::String::fromUTF8 (utf8)); }

    /** The dialog windows on the desktop that hold a user key editor. */
    std::vector<juce::DialogWindow*> editorWindows()
    {
        // The pointers are borrowed from the desktop. Once a window has closed they dangle, so the
        // tests ask for a new list after each step that opens or closes one.
        std::vector<juce::DialogWindow*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (dynamic_cast<cindral::UserKeyEditor*> (w->getContentComponent()) != nullptr)
                    found.push_back (w);
        return found;
    }

    juce::AlertWindow* openAlert()
    {
        // Null both when nothing is modal and when the modal component is something other than an
        // alert, so a null check covers both.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // Opening, closing and the answer to a modal dialog go through the message queue. Tests call
    // this before they look at the result, or they would still see the state from before.
    void settle() { testing_support::settleMessages (60); }
}

TEST (VolunteerPin, HashIsTheStoredFormOfTheTrimmedPin)
{
    // Values computed independently from the salted polynomial (x 101, mod 2^64).
    EXPECT_EQ (hashOf ("1234"), "7411d05bf6f5e8c7");
    EXPECT_EQ (hashOf (" 1234 \t"), "7411d05bf6f5e8c7");
    EXPECT_EQ (hashOf ("0000"), "7411d05bf6e5df45");
    EXPECT_EQ (hashOf ("9876543210"), "ab2d2e14cf147c6e");
    // Even an empty PIN has a hash, so "no PIN chosen" is told by an empty stored string and not
    // by this value.
    EXPECT_EQ (hashOf (""), "3e8c9e2d2e2f7d55");
    // Five bytes but two characters; hashing the bytes would give another value.
    EXPECT_EQ (hashOf ("\xc3\xa9\xe2\x82\xac"), "714af6556259aca6") << "code points, not UTF-8 bytes";
}

TEST (VolunteerPin, NewPinRules)
{
    // An empty stored string means the PIN is refused; otherwise it is the trimmed PIN to keep. So
    // " 1234" and "1234  " both become "1234", are equal and long enough, and give "1234". In "12
    // 34" the space survives the trimming and fails the digit check.
    struct Case { const char* pin; const char* again; const char* stored; };
    const Case cases[] = {
        { "123", "123", "" },               // too short
        { "1234", "1234", "1234" },
        { " 1234", "1234  ", "1234" },      // spaces around either field are ignored
        { "12a4", "12a4", "" },             // a letter among the digits
        { "12345", "12346", "" },           // one digit differs
        { "12 34", "12 34", "" },           // a space inside is not a digit
        { "", "", "" },
        { "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", "" },  // other scripts' digits
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::volunteer::acceptedNewPin (juce::String::fromUTF8 (c.pin), juce::String::fromUTF8 (c.again)),
                   juce::String (c.stored)) << c.pin << " / " << c.again;
}

TEST (VolunteerPin, MatchingComparesHashesAndNeverMatchesNothing)
{
    const auto stored = cindral::pinHash ("4711");
    EXPECT_TRUE (cindral::volunteer::pinMatches ("4711", stored));
    EXPECT_TRUE (cindral::volunteer::pinMatches ("  4711 ", stored));
    EXPECT_FALSE (cindral::volunteer::pinMatches ("4712", stored));
    EXPECT_FALSE (cindral::volunteer::pinMatches ("47111", stored));
    // A stored form one character too short or too long must fail, which rules out comparing only
    // a prefix.
    EXPECT_FALSE (cindral::volunteer::pinMatches ("4711", stored.dropLastCharacters (1)));
    EXPECT_FALSE (cindral::volunteer::pinMatches ("4711", stored + "0"));
    // An empty stored string is the state before a PIN was chosen. It must match nothing, not even
    // an empty entry, or a lock without a PIN would open to whatever was typed.
    EXPECT_FALSE (cindral::volunteer::pinMatches ("", ""));
    EXPECT_FALSE (cindral::volunteer::pinMatches ("4711", ""));
}

//==============================================================================
using UserKeyEditorWindowTest = ControllerFixture;

TEST_F (UserKeyEditorWindowTest, OneEditorWindowAtATimeAndClosingEndsLearning)
{
    auto& main = build();
    ASSERT_TRUE (editorWindows().empty());

    // Keys are counted from 0 in the code and from 1 in titles: index 0 opens "User Key 1", index
    // 2 opens "User Key 3".
    main.getUserKeysBar().onEditKey (0);
    settle();
    auto windows = editorWindows();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0]->getName(), "User Key 1");
    EXPECT_GE (windows[0]->getWidth(), 520);
    auto* first = dynamic_cast<cindral::UserKeyEditor*> (windows[0]->getContentComponent());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (main.midiKeys().editor(), first);

    // Learning on this key, then another key's editor is asked for: only that one remains.
    first->onLearn (0);
    // learningKey() gives the index of the key that waits for a MIDI message, or -1 for none. It
    // is kept outside the editor, which is why closing the editor has to reset it.
    EXPECT_EQ (main.midiKeys().learningKey(), 0);
    EXPECT_TRUE (first->isLearning());
    // Opening another key's editor closes the first window, so `first` must not be used after this
    // point.
    main.getUserKeysBar().onEditKey (2);
    settle();
    windows = editorWindows();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0]->getName(), "User Key 3");
    auto* third = dynamic_cast<cindral::UserKeyEditor*> (windows[0]->getContentComponent());
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (third->keyIndex(), 2);
    EXPECT_FALSE (third->isLearning()) << "key 1 is learning, not key 3";

    // Closed by Escape (or its close button) while learning: the learning ends.
    third->onLearn (2);
    EXPECT_EQ (main.midiKeys().learningKey(), 2);
    windows[0]->escapeKeyPressed();
    settle();
    EXPECT_EQ (main.midiKeys().learningKey(), -1);
    EXPECT_TRUE (editorWindows().empty());

    main.getUserKeysBar().onEditKey (2);
    settle();
    windows = editorWindows();
    ASSERT_EQ (windows.size(), 1u);
    // The earlier editor went with its window, so the pointer is fetched again from the new one.
    third = dynamic_cast<cindral::UserKeyEditor*> (windows[0]->getContentComponent());

    // The learn toggle flips; Done closes the window and ends the learning.
    third->onLearn (2);
    EXPECT_EQ (main.midiKeys().learningKey(), 2);
    third->onLearn (2);
    EXPECT_EQ (main.midiKeys().learningKey(), -1);
    third->onLearn (2);
    third->onDone();
    settle();
    EXPECT_EQ (main.midiKeys().learningKey(), -1);
    EXPECT_TRUE (editorWindows().empty());
    EXPECT_EQ (main.midiKeys().editor(), nullptr);

    // Closing the main window takes an open editor with it (it works on the engine).
    main.getUserKeysBar().onEditKey (5);
    settle();
    ASSERT_EQ (editorWindows().size(), 1u);
    // The list is checked right after this, without settling: the editor's window has to go during
    // the controller's destruction, not in a later message. `main` refers to the destroyed
    // controller from here on. The settle() at the end lets messages still in the queue run with
    // the controller gone.
    controller.reset();
    EXPECT_TRUE (editorWindows().empty());
    settle();
}

TEST_F (UserKeyEditorWindowTest, TheWindowsEffectsFollowTheEditorsWindowHoweverItGoes)
{
    auto& main = build();
    auto recorder = std::make_unique<RecordedEffects>();
    auto* fx = recorder.get();
    const auto screen = main.useEffects (std::move (recorder));

    using Followed = RecordedEffects::FollowedWindow;
    struct Case
    {
        const char* how;
        std::function<void (cindral::UserKeyEditor&, Followed&)> close;
    };
    // Three routes to the same end: the editor asks, the window is closed from outside, or another
    // editor takes its place. The last one must stay last, since the checks after the loop expect
    // key index 6, "User Key 7", to be the newest window.
    const Case cases[] = {
        { "Done", [] (cindral::UserKeyEditor& editor, Followed&) { editor.onDone(); } },
        { "Escape or its close button", [] (cindral::UserKeyEditor&, Followed& window) { window.close(); } },
        { "another key's editor", [&main] (cindral::UserKeyEditor&, Followed&) { main.getUserKeysBar().onEditKey (6); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const auto before = fx->windows.size();
        main.getUserKeysBar().onEditKey (2);
        ASSERT_EQ (fx->windows.size(), before + 1);
        // Copied out of the list before closing, because the third case adds a new entry and
        // windows.back() would then be the other key's editor.
        const auto followed = fx->windows.back().followed;
        auto* editor = dynamic_cast<cindral::UserKeyEditor*> (fx->windows.back().view.get());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (fx->windows.back().request.title, "User Key 3");
        EXPECT_EQ (main.midiKeys().editor(), editor);

        editor->onLearn (2);
        ASSERT_EQ (main.midiKeys().learningKey(), 2);
        c.close (*editor, *followed);
        EXPECT_FALSE (followed->isOpen());
        // Exactly one close, whichever side started it: a close that echoed back from the window
        // to its owner and out again would count 2.
        EXPECT_EQ (followed->closeCalls, 1);
        EXPECT_EQ (main.midiKeys().learningKey(), -1) << "learning ends with the window";
    }
    ASSERT_EQ (fx->windows.back().request.title, "User Key 7");
    EXPECT_TRUE (fx->windows.back().followed->isOpen()) << "the other key's editor stays";
}

TEST_F (UserKeyEditorWindowTest, SendMidiKeyRangeChecksAndShowsWhyNothingWentOut)
{
    auto& main = build();
    // The real output function is set aside here, because the last part of the test needs it back.
    const auto ownOutputs = main.midiKeys().midiSender().output;
    std::vector<std::pair<juce::String, juce::MidiMessage>> sent;
    // Stands in for the MIDI outputs: it records what would go out, and its return value tells the
    // sender whether the device took it. Only "Desk MIDI" does.
    main.midiKeys().midiSender().output = [&sent] (const juce::String& device, const juce::MidiMessage& m)
    {
        sent.push_back ({ device, m });
        return device == "Desk MIDI";
    };
    auto& key = engine->userKeys.keys[4];
    key.kind = cindral::UserKey::Kind::midiOut;
    double now = juce::Time::getMillisecondCounterHiRes();
    // A whole key stroke: `sent` is emptied first so that index 0 belongs to this press, and the
    // time moves on by 1000 ms so that no two presses fall close together. The release matters
    // too, since a note sends its note-off then.
    auto press = [&]
    {
        sent.clear();
        engine->userKeys.press (*engine, 4, now += 1000.0);
        engine->userKeys.release (*engine, 4);
    };

    // The key has no device yet, so the sender must stop before the output function and explain
    // itself in the banner.
    press();
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (main.getBanner().getTitle(), "MIDI out: no device chosen");
    EXPECT_EQ (main.getBanner().getDetail(), "Right-click the key to choose one.");

    key.outDevice = "Desk MIDI";
    struct Case { int type, channel, number, value; int wantChannel, wantNumber, wantValue; };
    // Stored values may lie outside what MIDI allows and are pulled to the nearest limit when
    // sent: channels to 1..16, numbers and values to 0..127. A note's velocity stops at 1 instead
    // of 0, because in MIDI a note-on with velocity 0 counts as a note-off. The -1 in the last row
    // is not compared.
    const Case cases[] = {
        { 0, 0, 60, 0, 1, 60, 1 },        // note: channel 0 -> 1, velocity raised to 1
        { 0, 20, 61, 90, 16, 61, 90 },    // channel 20 -> 16
        { 1, 3, 7, 300, 3, 7, 127 },      // controller value above 127
        { 1, 3, -4, -9, 3, 0, 0 },        // negative number and value
        { 2, 5, 12, 99, 5, 12, -1 },      // program change carries no value
    };
    for (const auto& c : cases)
    {
        key.outType = c.type;
        key.outChannel = c.channel;
        key.outNumber = c.number;
        key.outValue = c.value;
        press();
        SCOPED_TRACE (c.type);
        // A note makes two messages, on at the press and off at the release; a controller or
        // program change makes one.
        ASSERT_EQ (sent.size(), c.type == 0 ? 2u : 1u);
        const auto& m = sent[0].second;
        EXPECT_EQ (m.getChannel(), c.wantChannel);
        if (c.type == 0)
        {
            EXPECT_TRUE (m.isNoteOn());
            EXPECT_EQ (m.getNoteNumber(), c.wantNumber);
            EXPECT_EQ (m.getVelocity(), c.wantValue);
            EXPECT_TRUE (sent[1].second.isNoteOff());
            // The note-off must carry the same limited number and channel as the note-on. Sent
            // with the raw channel 20 instead of 16, it would miss the note and leave it sounding.
            EXPECT_EQ (sent[1].second.getNoteNumber(), c.wantNumber);
            EXPECT_EQ (sent[1].second.getChannel(), c.wantChannel);
        }
        else if (c.type == 1)
        {
            EXPECT_TRUE (m.isController());
            EXPECT_EQ (m.getControllerNumber(), c.wantNumber);
            EXPECT_EQ (m.getControllerValue(), c.wantValue);
        }
        else
        {
            EXPECT_TRUE (m.isProgramChange());
            EXPECT_EQ (m.getProgramChangeNumber(), c.wantNumber);
        }
    }

    // The controller's own outputs: a device that never appeared is looked
    // for again on every press, and says so every time.
    main.midiKeys().midiSender().output = ownOutputs;
    key.outDevice = "No Such Device 4711";
    for (int i = 0; i < 2; ++i)
    {
        // Hidden before each press, so a visible banner afterwards is the work of this press and
        // not left from the one before.
        main.getBanner().setVisible (false);
        press();
        EXPECT_TRUE (main.getBanner().isVisible());
        EXPECT_EQ (main.getBanner().getTitle(), "MIDI out: No Such Device 4711 isn't connected");
    }
}

TEST_F (UserKeyEditorWindowTest, WindowKindsThatCannotActSayWhyAndChangeNothing)
{
    auto& main = build();
    auto& keys = engine->userKeys;
    double now = juce::Time::getMillisecondCounterHiRes();
    // Presses and releases one key, with each press 1000 ms after the last on the time given to
    // the engine.
    auto pressKey = [&] (int k) { keys.press (*engine, k, now += 1000.0); keys.release (*engine, k); };
    using Kind = cindral::UserKey::Kind;

    struct Case { Kind kind; int target; const char* uid; const char* title; const char* detail; };
    // The session has no scenes and is not recording, so each row asks for something that is not
    // there. Target 0 is already past the end of an empty scene list, and -1 is no scene at all.
    const Case cases[] = {
        { Kind::openPlugin, 0, "gone-uid", "That plug-in isn't in this session", "Right-click the key to choose another." },
        { Kind::sceneRecall, 0, "", "That scene isn't there any more", "Right-click the key to choose another." },
        { Kind::sceneRecall, -1, "", "That scene isn't there any more", "Right-click the key to choose another." },
        { Kind::sceneUpdate, 0, "", "No scene to update", "Recall or add a scene first." },
        { Kind::marker, 0, "", "Not recording", "A marker goes into a recording." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        keys.keys[3].kind = c.kind;
        keys.keys[3].target = c.target;
        keys.keys[3].pluginUid = c.uid;
        main.getBanner().setVisible (false);
        pressKey (3);
        EXPECT_TRUE (main.getBanner().isVisible());
        EXPECT_EQ (main.getBanner().getTitle(), c.title);
        EXPECT_EQ (main.getBanner().getDetail(), c.detail);
        // With no scene to update, the key must not ask its question either: a dialog whose answer
        // could do nothing would only be in the way.
        EXPECT_EQ (openAlert(), nullptr);
        EXPECT_EQ (engine->sceneManager.getNumScenes(), 0);
    }

    // A mix key with no bus does nothing; on a bus it goes there and back.
    ASSERT_GE (engine->addAuxBus ("Wedge", false, true), 0);
    ASSERT_GE (engine->addAuxBus ("In-ear", true, true), 0);
    ASSERT_GE (engine->addAuxBus ("Stream", true, false), 0);
    tickTimes (1);
    keys.keys[3].kind = Kind::mixOnFaders;
    keys.keys[3].target = -1;
    // Starts on bus 1 so that a wrong jump shows: if the key with target -1 acted, the mix target
    // would not still be 1.
    main.setMixTarget (1);
    pressKey (3);
    EXPECT_EQ (main.getMixTarget(), 1) << "a negative bus is no bus";
    main.setMixTarget (-1);
    keys.keys[3].target = 2;
    // The first press goes from -1 to bus 2 and lights the key; the second finds bus 2 already on
    // the faders and goes back to -1, which puts the light out.
    pressKey (3);
    EXPECT_EQ (main.getMixTarget(), 2);
    EXPECT_TRUE (keys.isLit (*engine, 3));
    pressKey (3);
    EXPECT_EQ (main.getMixTarget(), -1);
    EXPECT_FALSE (keys.isLit (*engine, 3));
}

TEST_F (UserKeyEditorWindowTest, SceneUpdateAsksThenTakesTheCurrentMix)
{
    auto& main = build();
    auto& scenes = engine->sceneManager;
    // Set before the scenes are added, so both store the fader at -10 dB. The later move to -3 dB
    // is then a real difference for the update to write.
    engine->channels[0]->faderDb = -10.0f;
    scenes.add ("Verse");
    scenes.add ("Chorus");
    scenes.recall (0);
    // Completes the recall at once, so a fade still running cannot move the fader after the test
    // has set it.
    scenes.finishFade();
    auto& key = engine->userKeys.keys[6];
    key.kind = cindral::UserKey::Kind::sceneUpdate;
    double now = juce::Time::getMillisecondCounterHiRes();
    auto pressKey = [&] { engine->userKeys.press (*engine, 6, now += 1000.0); engine->userKeys.release (*engine, 6); };
    // The mix is compared as XML text, which covers the whole stored scene and not just the one
    // fader.
    const auto before = scenes.getScene (0)->mix.toXmlString();

    engine->channels[0]->faderDb = -3.0f;
    pressKey();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Update \"Verse\"?");
    // 0 is the alert's Cancel and 1 its confirming button. The result is handled in a message,
    // hence settle() before the scene is read.
    alert->exitModalState (0);
    settle();
    EXPECT_EQ (scenes.getScene (0)->mix.toXmlString(), before) << "Cancel keeps the scene";

    pressKey();
    ASSERT_NE (openAlert(), nullptr);
    openAlert()->exitModalState (1);
    settle();
    EXPECT_NE (scenes.getScene (0)->mix.toXmlString(), before);
    // Not merely changed: the stored mix has to equal what capturing the desk now would give.
    EXPECT_EQ (scenes.getScene (0)->mix.toXmlString(), scenes.captureMix (true).toXmlString());
    EXPECT_EQ (scenes.getCurrentIndex(), 0);

    // The scene goes while its question is open: nothing is written.
    pressKey();
    ASSERT_NE (openAlert(), nullptr);
    // Both calls use index 0: the first removes "Verse", and "Chorus" moves up to be removed by
    // the second. The confirmed answer then finds no scene and must write nothing and create none.
    scenes.remove (0);
    scenes.remove (0);
    openAlert()->exitModalState (1);
    settle();
    EXPECT_EQ (scenes.getNumScenes(), 0);
    EXPECT_FALSE (main.getBanner().isVisible() && main.getBanner().getTitle() == "No scene to update");
}

//==============================================================================
class VolunteerLockTest : public ControllerFixture
{
protected:
    /** Answers the open alert: fills its fields, then presses `result`. */
    static void answer (int result, std::initializer_list<std::pair<const char*, const char*>> fields = {})
    {
        // The ASSERTs here return from this helper only. The test goes on, so its own checks after
        // the call still matter.
        auto* alert = openAlert();
        ASSERT_NE (alert, nullptr);
        for (const auto& [name, text] : fields)
        {
            auto* editor = alert->getTextEditor (name);
            ASSERT_NE (editor, nullptr) << name;
            editor->setText (text);
        }
        // 0 stands for Cancel and 1 for the confirming button, as in the scene question. After
        // settling, no alert may be left, so an answer that leads straight to another dialog fails
        // here.
        alert->exitModalState (result);
        settle();
        EXPECT_EQ (openAlert(), nullptr);
    }

    bool looksLocked()
    {
        // Locked means four things agree: the mode, the visible volunteer view, the disabled scene
        // bar and the saved setting. The setting is what a restart reads.
        return controller->isVolunteerMode() && controller->getVolunteerView().isVisible() && ! controller->getSceneBar().isEnabled()
               && settings->getBoolValue ("volunteer.locked", false);
    }

    bool looksUnlocked()
    {
        // Spelled out instead of using ! looksLocked(), because a half-done change, such as a
        // hidden view over a disabled scene bar, must fail both checks.
        return ! controller->isVolunteerMode() && ! controller->getVolunteerView().isVisible() && controller->getSceneBar().isEnabled()
               && ! settings->getBoolValue ("volunteer.locked", false);
    }
};

TEST_F (VolunteerLockTest, FirstLockChoosesAPinAndOnlyTheRightPinUnlocks)
{
    auto& main = build();

    // A refused PIN: nothing stored, still unlocked.
    main.askToLock();
    ASSERT_NE (openAlert(), nullptr);
    EXPECT_EQ (openAlert()->getName(), "Volunteer mode");
    // The second field appears only while no PIN is stored; the later lock in this test has
    // neither field.
    EXPECT_NE (openAlert()->getTextEditor ("again"), nullptr);
    // Both fields agree, but three digits are too few, so the PIN is refused and the lock does not
    // happen.
    answer (1, { { "pin", "123" }, { "again", "123" } });
    EXPECT_TRUE (looksUnlocked());
    EXPECT_EQ (settings->getValue ("volunteer.pinHash"), "");
    EXPECT_EQ (main.getBanner().getTitle(), "Not locked");

    // Cancel does nothing, whatever was typed.
    main.askToLock();
    // A PIN that would be accepted, so only the Cancel can be what keeps it from being stored.
    answer (0, { { "pin", "2468" }, { "again", "2468" } });
    EXPECT_TRUE (looksUnlocked());
    EXPECT_EQ (settings->getValue ("volunteer.pinHash"), "");

    // A good PIN locks; only its hash is kept.
    main.askToLock();
    answer (1, { { "pin", " 2468" }, { "again", "2468 " } });
    EXPECT_TRUE (looksLocked());
    EXPECT_EQ (settings->getValue ("volunteer.pinHash"), cindral::pinHash ("2468"));
    // Reads the settings file as text, to show that the digits themselves were not written.
    EXPECT_FALSE (settings->getFile().loadFileAsString().contains ("2468"));
    // getComponentAt finds nothing in a hidden component, so the window has to be visible for the
    // hits below.
    main.setVisible (true);
    const auto view = main.getVolunteerView().getBoundsInParent();
    EXPECT_FALSE (view.isEmpty());
    // The corner points are moved 4 px inwards because a rectangle's bottom right lies just
    // outside it. A hit may be the view or one of its children; anything else means a part of the
    // mixer could still be clicked.
    for (const auto at : { view.getCentre(), view.getTopLeft().translated (4, 4), view.getBottomRight().translated (-4, -4) })
    {
        auto* hit = main.getComponentAt (at);
        EXPECT_TRUE (hit == &main.getVolunteerView() || main.getVolunteerView().isParentOf (hit)) << "the view covers the mixer at " << at.toString();
    }

    // Wrong PIN and Cancel keep it locked.
    main.getVolunteerView().onUnlock();
    ASSERT_NE (openAlert(), nullptr);
    EXPECT_EQ (openAlert()->getName(), "Engineer PIN");
    // One digit off from the stored PIN.
    answer (1, { { "pin", "2469" } });
    EXPECT_TRUE (looksLocked());
    EXPECT_EQ (main.getBanner().getTitle(), "Wrong PIN");
    main.askToUnlock();
    // The right PIN, but cancelled: what was typed must not count.
    answer (0, { { "pin", "2468" } });
    EXPECT_TRUE (looksLocked());

    // The right one, with spaces around it, unlocks.
    main.askToUnlock();
    answer (1, { { "pin", "  2468 " } });
    EXPECT_TRUE (looksUnlocked());
    EXPECT_EQ (settings->getValue ("volunteer.pinHash"), cindral::pinHash ("2468")) << "kept for the next lock";

    // The second lock asks for no PIN and locks at once.
    main.askToLock();
    // There is still a question to confirm, but without a PIN field, since the PIN from the first
    // lock was kept.
    ASSERT_NE (openAlert(), nullptr);
    EXPECT_EQ (openAlert()->getTextEditor ("pin"), nullptr);
    answer (1);
    EXPECT_TRUE (looksLocked());
}

TEST_F (VolunteerLockTest, LockSurvivesARestartAndTheEarlierPinOpensIt)
{
    // Written before build(), because the controller has to take up the lock while it is being
    // made. The hash comes from an earlier run as far as the controller can tell.
    settings->setValue ("volunteer.pinHash", cindral::pinHash ("9090"));
    settings->setValue ("volunteer.locked", true);
    build();
    EXPECT_TRUE (looksLocked());

    controller->askToUnlock();
    answer (1, { { "pin", "9090" } });
    EXPECT_TRUE (looksUnlocked());

    controller.reset();
    // A second controller over the same settings: unlocking has to be saved as well, or the lock
    // would come back at each start.
    build();
    EXPECT_TRUE (looksUnlocked()) << "unlocked stays unlocked too";
}

TEST_F (VolunteerLockTest, DialogAnsweredAfterTheWindowClosedDoesNothing)
{
    build().askToLock();
    ASSERT_NE (openAlert(), nullptr);
    // The alert does not belong to the controller and stays open when that is gone, so its answer
    // arrives with nobody left to take it.
    auto* alert = openAlert();
    controller.reset();
    // The PIN is one that would be accepted, so the settings stay empty only because the answer
    // notices that the controller is gone.
    alert->getTextEditor ("pin")->setText ("1357");
    alert->getTextEditor ("again")->setText ("1357");
    alert->exitModalState (1);
    settle();
    EXPECT_EQ (settings->getValue ("volunteer.pinHash"), "");
    EXPECT_FALSE (settings->getBoolValue ("volunteer.locked", false));
}
} // namespace main_test

namespace main_test
{
namespace
{
    /** Keys as the window system hands them to a window: to the component
        that has the keyboard focus, or to the window itself when none has. */
    void type (juce::Component& window, const juce::String& text)
    {
        // A window has a peer only while it is on the desktop; without one there is nowhere to
        // send keys.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        // The character is given twice, as key code and as text: a text field inserts the text
        // character, so the code alone would type nothing.
        for (const auto c : text)
            peer->handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }

    void pressReturn (juce::Component& window)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    }
} // namespace

TEST_F (VolunteerLockTest, TypingThePinAndReturnInTheRealDialogsLocksAndUnlocks)
{
    auto& main = build();

    // The first lock: the PIN, a click into the second field, the PIN, Return.
    main.askToLock();
    auto* lock = openAlert();
    ASSERT_NE (lock, nullptr);
    // Focus arrives some messages after the dialog opens. Typing earlier would send the digits to
    // the wrong component, and the test would fail for a reason that has nothing to do with the
    // lock.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([lock] { return lock->getTextEditor ("pin")->hasKeyboardFocus (false); }, 2000))
        << "the first field has no keyboard focus";
    type (*lock, "2468");
    // Takes the place of the click; without it the second PIN would land behind the first in the
    // same field.
    lock->getTextEditor ("again")->grabKeyboardFocus();
    type (*lock, "2468");
    pressReturn (*lock);
    // Return closes the alert through messages. Once openAlert() is null, `lock` may no longer be
    // used. The settle() after it lets the answer reach the controller before the state is
    // checked.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return openAlert() == nullptr; }, 5000));
    settle();
    EXPECT_TRUE (looksLocked()) << main.getBanner().getTitle();

    // Unlocking: the PIN typed straight away, then Return.
    main.askToUnlock();
    auto* unlock = openAlert();
    ASSERT_NE (unlock, nullptr);
    // No field is clicked this time: the PIN field has to take the focus by itself, so that the
    // engineer can type at once.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([unlock] { return unlock->getTextEditor ("pin")->hasKeyboardFocus (false); }, 2000))
        << "the PIN field has no keyboard focus";
    type (*unlock, "2468");
    pressReturn (*unlock);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return openAlert() == nullptr; }, 5000));
    settle();
    EXPECT_TRUE (looksUnlocked()) << main.getBanner().getTitle() << ": " << main.getBanner().getDetail();
}
} // namespace main_test
