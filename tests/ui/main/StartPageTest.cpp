// What the main window writes into the start page, the way home from the
// mixer, the close button and the volunteer lock's escapes, over a real
// controller with test audio devices and a real settings file.

#include "model/SceneManager.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"

#include "app/core/Autosave.h"
#include "model/Session.h"
#include "ui/main/VolunteerLock.h"

using cindral::MainComponent;

namespace main_test
{
// Gives the tests an open device with 8 inputs and 8 outputs, and a window whose dialogs are
// recorded instead of shown. Settings that the window reads while it is built have to be written
// before start().
class StartPage : public ControllerFixture
{
protected:
    void SetUp() override
    {
        testing_support::TestDeviceDescription stage { "Stage box", testing_support::numberedNames ("In", 8),
                                                       testing_support::numberedNames ("Out", 8), 48000.0, 128 };
        // Laptop is added to the device type but not opened, so the page has a second device to
        // list beside the current one.
        auto laptop = stage;
        laptop.name = "Laptop";
        testing_support::testDeviceTypeOf (engine->deviceManager).addDevice (laptop);
        juce::BigInteger all;
        all.setRange (0, 8, true);
        // An empty string means the device opened. A fatal failure in SetUp keeps the test body
        // from running without a device.
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, stage, all, all), juce::String());
    }

    MainComponent& start()
    {
        auto& w = build();
        auto recorded = std::make_unique<RecordedEffects>();
        // The raw pointer is taken before the move, since the window owns the recorder from then
        // on.
        screen = recorded.get();
        w.useEffects (std::move (recorded));
        return w;
    }

    juce::File writeSession (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        // Saves whatever the engine holds at the moment of the call. EXPECT is used because
        // gtest's ASSERT macros can't appear in a function that returns a value.
        EXPECT_TRUE (cindral::session::saveToFile (cindral::session::capture (*engine), file));
        return file;
    }

    static juce::String testKey (const juce::String& device)
    {
        // The page identifies a device by type and name, joined with a bar.
        return juce::String (testing_support::TestAudioDeviceType::typeName) + "|" + device;
    }

    // Null until start() runs, and valid for as long as the recorder lives. A test that destroys
    // the window must first take the recorder back.
    RecordedEffects* screen = nullptr;
};

TEST_F (StartPage, TheLastMixCardFollowsTheSessionFileTheAutosaveAndGoingHome)
{
    auto& w = start();
    auto& page = w.getWelcomeView();

    // A fresh installation: nothing to continue.
    w.refreshWelcome();
    EXPECT_FALSE (page.hasLast);
    EXPECT_EQ (page.lastName, "Your last mix");
    EXPECT_EQ (page.continuePill.getButtonText(), "Go to the mixer");
    EXPECT_EQ (page.lastModified, 0);

    // Going home saves the autosave and shows the page in front.
    EXPECT_TRUE (w.closeSessionToHome());
    EXPECT_TRUE (page.isVisible());
    const auto autosave = cindral::shell::autosaveFile (folder);
    EXPECT_TRUE (autosave.existsAsFile());
    EXPECT_EQ (page.continuePill.getButtonText(), "Continue your last mix");
    // With no session file set, the card's time is that of the autosave, in milliseconds.
    EXPECT_EQ (page.lastModified, autosave.getLastModificationTime().toMilliseconds());
    EXPECT_FALSE (w.closeSessionToHome()) << "already home";

    // Even without the autosave the mix in memory can be continued.
    ASSERT_TRUE (autosave.deleteFile());
    w.refreshWelcome();
    EXPECT_TRUE (page.hasLast);
    EXPECT_EQ (page.continuePill.getButtonText(), "Continue your last mix");

    // A current session file names the card; a scene in use shows too.
    engine->sceneManager.add ("Verse");
    engine->sceneManager.add ("Chorus");
    // Scene indexes count from 0, so this recalls Chorus, the second scene.
    engine->sceneManager.recall (1);
    // The name has a dot of its own: only the last extension may be cut, leaving "Sunday 10.30".
    // From here on the session file, not the autosave, supplies the card's name and time.
    const auto show = writeSession ("Sunday 10.30.pondera");
    w.sessions().setFile (show);
    w.refreshWelcome();
    EXPECT_EQ (page.lastName, "Sunday 10.30");
    EXPECT_EQ (page.continuePill.getButtonText(), "Continue Sunday 10.30");
    EXPECT_EQ (page.lastModified, show.getLastModificationTime().toMilliseconds());
    EXPECT_EQ (page.lastScenes, 2);
    EXPECT_EQ (page.lastScene, "Chorus");
    EXPECT_EQ (page.lastChannels, engine->activeChannelCount.load());
}

TEST_F (StartPage, RecentSessionsShowFourExistingFilesOtherThanTheCurrentOne)
{
    auto& w = start();
    juce::StringArray files;
    // files[0] is S1 and files[5] is S6; all of them exist on disk.
    for (int i = 1; i <= 6; ++i)
        files.add (writeSession ("S" + juce::String (i) + ".pondera").getFullPathName());
    const auto missing = folder.getChildFile ("Gone.pondera").getFullPathName();
    w.sessions().setFile (juce::File (files[1]));
    // Read in order: S1 is kept, the missing file, the current S2 and the folder are skipped, S3
    // is kept, the second S1 is skipped, then S4 and S5 are kept. That makes four, so S6 no longer
    // fits although it would qualify.
    settings->setValue ("recentSessions", juce::StringArray { files[0], missing, files[1], folder.getFullPathName(),
                                                             files[2], files[0], files[3], files[4], files[5] }
                                              .joinIntoString ("\n"));
    w.refreshWelcome();
    EXPECT_EQ (w.getWelcomeView().recent, (juce::StringArray { files[0], files[2], files[3], files[4] }));
}

TEST_F (StartPage, RoutingChoiceShownAsCurrent)
{
    auto& w = start();
    // Puts back the state that counts as mixing: all eight channels to Main, no direct outputs,
    // and Main's input at -2, fed by the channels. Each case then breaks one of these conditions.
    auto mixAll = [this]
    {
        for (int i = 0; i < 8; ++i)
        {
            engine->channels[(size_t) i]->toMain = true;
            engine->channels[(size_t) i]->directOut = -1;
        }
        engine->mainBus.input = -2;
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool mixing;
    };
    // mixAll() does not restore activeChannelCount, so the case that sets it to 0 has to stay
    // last.
    const Case cases[] {
        { "every channel to Main, Main fed by them", [] {}, true },
        { "one direct output", [this] { engine->channels[3]->directOut = 3; }, false },
        { "one channel off Main", [this] { engine->channels[5]->toMain = false; }, false },
        { "Main listens to nothing", [this] { engine->mainBus.input = -1; }, false },
        { "Main listens to a device input", [this] { engine->mainBus.input = 0; }, false },
        { "no channels", [this] { engine->activeChannelCount = 0; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        mixAll();
        c.change();
        w.refreshWelcome();
        EXPECT_EQ (w.getWelcomeView().mixPill.on, c.mixing);
        // The two pills are opposites: whatever is not a plain mix into Main shows as the desk
        // choice.
        EXPECT_EQ (w.getWelcomeView().deskPill.on, ! c.mixing);
    }
}

TEST_F (StartPage, TheAudioBlockDescribesTheOpenDeviceAndRefillingTriggersNothing)
{
    auto& w = start();
    auto& page = w.getWelcomeView();
    juce::StringArray calls;
    // These callbacks replace the page's own, so a box that reports a change while being filled
    // leaves a trace in calls instead of reopening the device.
    page.onDevice = [&] (const juce::String& key) { calls.add ("device " + key); };
    page.onSampleRate = [&] (double rate) { calls.add ("rate " + juce::String (rate)); };
    page.onBufferSize = [&] (int size) { calls.add ("buffer " + juce::String (size)); };

    // In samples: 96 at 48000 Hz is 2 ms, which the page must show while compensation is on.
    engine->latencyTotal = 96;
    engine->latencyCompensation = true;
    w.refreshWelcome();
    // The second pass refills boxes that already hold a selection.
    w.refreshWelcome();
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString ("; ");
    EXPECT_FALSE (page.updatingAudio);

    const auto& audio = page.audio;
    EXPECT_TRUE (audio.keys.contains (testKey ("Stage box")));
    EXPECT_TRUE (audio.keys.contains (testKey ("Laptop")));
    EXPECT_EQ (audio.current, testKey ("Stage box"));
    EXPECT_EQ (audio.labels[audio.keys.indexOf (testKey ("Laptop"))], "Laptop") << "a name seen once stands alone";
    EXPECT_EQ (page.deviceBox.getText(), "Stage box");
    EXPECT_EQ (page.rateBox.getText(), "48 kHz");
    EXPECT_EQ (page.bufferBox.getText(), "128");
    EXPECT_TRUE (page.rateBox.isEnabled() && page.bufferBox.isEnabled());
    EXPECT_EQ (audio.inputs, 8);
    EXPECT_EQ (audio.outputs, 8);
    EXPECT_DOUBLE_EQ (audio.latencyMs, 96 * 1000.0 / 48000.0);
    EXPECT_EQ (audio.problem, "");

    engine->latencyCompensation = false;
    w.refreshWelcomeAudio();
    EXPECT_DOUBLE_EQ (page.audio.latencyMs, 0.0) << "the test device itself adds none";

    // The device stops running: the block says so.
    engine->deviceManager.getCurrentAudioDevice()->stop();
    w.refreshWelcomeAudio();
    EXPECT_EQ (page.audio.problem, "the device isn't running");
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (StartPage, TheGreetingNameAndItsDialog)
{
    auto& w = start();
    // The spaces are trimmed when the name is shown and offered in the dialog; the stored value
    // keeps them until a new name is saved.
    settings->setValue ("userName", "  Ada ");
    w.refreshWelcome();
    EXPECT_EQ (w.getWelcomeView().greetName, "Ada");

    w.askUserName();
    ASSERT_EQ (screen->forms.size(), 1u);
    const auto& form = screen->forms.back();
    EXPECT_EQ (form.question.title, "Your name");
    EXPECT_EQ (form.question.message, "What should the welcome page call you?");
    EXPECT_EQ (form.question.buttons, juce::StringArray ({ "Save", "Cancel" }));
    ASSERT_EQ (form.fields.size(), 1u);
    EXPECT_EQ (form.fields[0].name, "name");
    EXPECT_EQ (form.fields[0].label, "First name");
    EXPECT_EQ (form.fields[0].initial, "Ada");

    // Button 1 is Cancel, so the typed name is dropped and the setting stays as it was, spaces
    // included.
    screen->answerForm (1, { "Grace" });
    EXPECT_EQ (settings->getValue ("userName"), "  Ada ");

    const juce::String forty ("Bartholomewxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    ASSERT_EQ (forty.length(), 40);
    // Trimming comes before the cut to 30 characters. The other way round, the two leading spaces
    // would count and 28 letters would be left.
    screen->answerForm (0, { "  " + forty });
    EXPECT_EQ (settings->getValue ("userName"), forty.substring (0, 30));
    EXPECT_EQ (w.getWelcomeView().greetName, forty.substring (0, 30));

    // Empty hands the name back to the system.
    screen->answerForm (0, { "   " });
    // The "unset" default tells a stored empty string from a missing key: the key stays, with
    // nothing in it.
    EXPECT_EQ (settings->getValue ("userName", "unset"), "");
    EXPECT_EQ (w.getWelcomeView().greetName, w.welcomeName());
}

TEST_F (StartPage, GoingHomeWhileRecordingAsksAndKeepsTheTakeRunning)
{
    auto& w = start();
    // The helper returns an error text, so empty means the take has started.
    ASSERT_EQ (startMainMixTake(), "");
    ASSERT_TRUE (engine->recording.isTakeRunning());

    // True here means the request was taken up, not that the page is showing: the move waits for
    // the answer.
    EXPECT_TRUE (w.closeSessionToHome());
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_EQ (screen->questions[0].question.title, "Pondera is recording");
    EXPECT_EQ (screen->questions[0].question.buttons, juce::StringArray ({ "Go to the home screen", "Cancel" }));
    screen->answer (1);
    EXPECT_FALSE (w.getWelcomeView().isVisible());

    // Cancel ended the first request, so going home has to be asked for again before it can be
    // confirmed.
    w.closeSessionToHome();
    screen->answer (0);
    EXPECT_TRUE (w.getWelcomeView().isVisible());
    EXPECT_TRUE (engine->recording.isTakeRunning());
    engine->recording.stop();
}

TEST_F (StartPage, AnswersArrivingAfterTheWindowIsGoneDoNothing)
{
    auto& w = start();
    ASSERT_EQ (startMainMixTake(), "");
    w.askUserName();
    ASSERT_TRUE (w.closeSessionToHome());
    ASSERT_EQ (screen->forms.size(), 1u);
    ASSERT_EQ (screen->questions.size(), 1u);
    const auto autosave = cindral::shell::autosaveFile (folder);
    // Noted before the answers arrive, because an answer that still reached the window would go
    // home and write the autosave.
    const bool autosaved = autosave.existsAsFile();

    // Hands the recorder back to the test. Otherwise it would be destroyed with the window, and
    // screen would dangle when the answers are given.
    auto keepScreen = w.useEffects (nullptr);
    controller.reset();
    screen->answerForm (0, { "Grace" });
    screen->answer (0);

    EXPECT_EQ (settings->getValue ("userName", "unset"), "unset");
    EXPECT_EQ (autosave.existsAsFile(), autosaved) << "going home autosaves";
    engine->recording.stop();
}

TEST_F (StartPage, TheCloseButtonGoesHomeQuitsFromHomeAndNeverEscapesTheLock)
{
    settings->setValue ("volunteer.pinHash", cindral::pinHash ("2468"));
    auto& w = start();

    // This call acts as well as answers: it goes home and returns false, which is why the next
    // one, made from home, returns true.
    EXPECT_FALSE (w.startPage().closeButtonQuits()) << "from the mixer it goes home";
    EXPECT_TRUE (w.getWelcomeView().isVisible());
    EXPECT_TRUE (w.startPage().closeButtonQuits()) << "from home it quits";

    // Hiding the page puts the window back on the mixer, so the lock is tried from there.
    w.getWelcomeView().setVisible (false);
    w.setVolunteerMode (true);
    EXPECT_FALSE (w.closeSessionToHome());
    EXPECT_FALSE (w.startPage().closeButtonQuits()) << "locked: the window stays";
    ASSERT_EQ (screen->forms.size(), 1u);
    EXPECT_EQ (screen->forms.back().question.title, "Engineer PIN");
    // A wrong PIN changes nothing. The same recorded form is then answered again, and the right
    // PIN is accepted with spaces around it.
    screen->answerForm (0, { "1111" });
    EXPECT_TRUE (w.isVolunteerMode());
    EXPECT_FALSE (w.getWelcomeView().isVisible());
    screen->answerForm (0, { " 2468 " });
    EXPECT_FALSE (w.isVolunteerMode());
}

TEST_F (StartPage, CtrlQQuitsAtOnceFromTheMixerOrHomeAndNeverThroughTheLock)
{
    settings->setValue ("volunteer.pinHash", cindral::pinHash ("2468"));
    auto& w = start();
    // commandModifier is Ctrl on Linux and Windows and Cmd on macOS.
    const juce::KeyPress ctrlQ ('q', juce::ModifierKeys::commandModifier, 0);
    ASSERT_FALSE (w.getWelcomeView().isVisible());
    // A running take would make going home ask a question, so the empty question list below shows
    // that quitting skips that path.
    ASSERT_EQ (startMainMixTake(), "");

    // The application menu's Quit: no trip home first, no question.
    EXPECT_TRUE (w.keyPressed (ctrlQ, &w));
    EXPECT_EQ (screen->quits, 1);
    EXPECT_TRUE (screen->questions.empty()) << "the shutdown ends the take as after any quit";
    EXPECT_FALSE (w.getWelcomeView().isVisible());
    engine->recording.stop();

    w.startPage().show();
    EXPECT_TRUE (w.keyPressed (ctrlQ, &w));
    EXPECT_EQ (screen->quits, 2);

    w.getWelcomeView().setVisible (false);
    w.setVolunteerMode (true);
    // True only means the key was handled. Whether the program would quit shows in the recorder's
    // count, which stays at 2.
    EXPECT_TRUE (w.keyPressed (ctrlQ, &w));
    EXPECT_EQ (screen->quits, 2) << "locked: the window stays";
    ASSERT_EQ (screen->forms.size(), 1u);
    EXPECT_EQ (screen->forms.back().question.title, "Engineer PIN");
}

TEST_F (StartPage, ALockWithoutAStoredPinOpensWithoutOne)
{
    // Written before start(), because the window takes up the stored lock while it is built.
    settings->setValue ("volunteer.locked", true);
    auto& w = start();
    ASSERT_TRUE (w.isVolunteerMode());
    w.askToUnlock();
    EXPECT_TRUE (screen->forms.empty()) << "no PIN to ask for";
    EXPECT_FALSE (w.isVolunteerMode());
    // The default is true, so this passes only if unlocking has stored false; a missing key would
    // fail.
    EXPECT_FALSE (settings->getBoolValue ("volunteer.locked", true));
}

TEST_F (StartPage, LockDialogsThroughTheWindowEffects)
{
    auto& w = start();
    struct Case
    {
        const char* pin;
        const char* again;
        bool locks;
    };
    // Too short, not all digits, and not the same twice are refused; spaces around the PIN are
    // trimmed. The accepted row has to come last, because once a PIN is stored askToLock() asks a
    // question and adds no form.
    const Case cases[] { { "123", "123", false }, { "12a4", "12a4", false }, { "1234", "1235", false }, { " 1234", "1234 ", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pin);
        w.askToLock();
        const auto& form = screen->forms.back();
        EXPECT_EQ (form.question.buttons, juce::StringArray ({ "Lock", "Cancel" }));
        ASSERT_EQ (form.fields.size(), 2u);
        EXPECT_TRUE (form.fields[0].secret && form.fields[1].secret);
        EXPECT_EQ (form.fields[0].label, "Engineer PIN");
        EXPECT_EQ (form.fields[1].label, "Type it again");
        screen->answerForm (0, { c.pin, c.again });
        EXPECT_EQ (w.isVolunteerMode(), c.locks);
        // The hash is that of the trimmed PIN. After a refused attempt the setting is still empty.
        EXPECT_EQ (settings->getValue ("volunteer.pinHash"), c.locks ? cindral::pinHash ("1234") : juce::String());
        if (! c.locks)
        {
            EXPECT_EQ (w.getBanner().getTitle(), "Not locked");
        }
    }

    // Once a PIN exists, locking is a plain question.
    w.setVolunteerMode (false);
    w.askToLock();
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_EQ (screen->questions[0].question.message,
               "Lock Pondera to scenes, mutes and Desk only? You'll need the engineer PIN to unlock it.");
    screen->answer (0);
    EXPECT_TRUE (w.isVolunteerMode());
}
} // namespace main_test

namespace main_test
{
TEST_F (StartPage, ARealWindowShowsTheStartPageAndSavesAndOpensThroughTheChooser)
{
    settings->setValue ("userName", "Maria");
    auto& w = start();
    engine->sceneManager.add ("Welcome");
    engine->sceneManager.add ("Sermon");
    engine->sceneManager.recall (1);
    juce::StringArray recent;
    // None of these is the current session and there are fewer than four, so the page must list
    // all three in this order.
    for (const auto* name : { "Youth night", "Wedding rehearsal", "Christmas Eve" })
        recent.add (writeSession (juce::String (name) + ".pondera").getFullPathName());
    settings->setValue ("recentSessions", recent.joinIntoString ("\n"));

    // Save as through the chooser, as the Session menu does.
    w.saveSessionAs();
    // The chosen name has no extension; saving adds ".pondera".
    screen->files.back().chosen (folder.getChildFile ("Sunday service"));
    const auto saved = folder.getChildFile ("Sunday service.pondera");
    ASSERT_TRUE (saved.existsAsFile());

    w.setSize (1440, 900);
    w.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w.setVisible (true);
    w.startPage().show();
    // The intro has to finish before the hit tests and the picture below.
    testing_support::settleMessages (1800);   // the page's intro

    EXPECT_EQ (w.getWelcomeView().greetName, "Maria");
    EXPECT_EQ (w.getWelcomeView().continuePill.getButtonText(), "Continue Sunday service");
    EXPECT_EQ (w.getWelcomeView().lastScene, "Sermon");
    EXPECT_EQ (w.getWelcomeView().recent, recent);
    // The centre and points 20 pixels in from two opposite corners. A hit on a child of the page
    // counts as the page too.
    for (const auto at : { w.getLocalBounds().getCentre(), juce::Point<int> (20, 20), juce::Point<int> (1420, 880) })
    {
        auto* hit = w.getComponentAt (at);
        EXPECT_TRUE (hit == &w.getWelcomeView() || w.getWelcomeView().isParentOf (hit)) << "the page covers the mixer at " << at.toString();
    }
    const auto image = w.createComponentSnapshot (w.getLocalBounds());
    if (const auto shots = juce::SystemStats::getEnvironmentVariable ("PONDERA_SHOTS", {}); shots.isNotEmpty())
    {
        const auto file = juce::File (shots).getChildFile ("start-page-real-data.png");
        // FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // A recent session clicked on the page opens it and leaves the page.
    w.getWelcomeView().onOpenRecent (juce::File (recent[1]));
    EXPECT_FALSE (w.getWelcomeView().isVisible());
    EXPECT_EQ (w.sessions().file(), juce::File (recent[1]));

    // Open through the chooser brings the saved one back.
    w.openSession ({});
    screen->files.back().chosen (saved);
    EXPECT_EQ (w.sessions().file(), saved);
    // Opening a session moves it to the front of the recent list.
    EXPECT_EQ (MainComponent::recentSessions (*settings)[0], saved.getFullPathName());
    w.removeFromDesktop();
}
} // namespace main_test
