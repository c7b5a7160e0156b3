// Recording as the main window runs it, over a real engine playing through a
// test audio device into the real recorder: takes, their folders, the REC
// menus, save and save as, the launch repair, the focus menu and the keys.

#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "ControllerFixture.h"
#include "RecordedEffects.h"

#include "recording/TrackNames.h"
#include "recording/WavFile.h"
#include "tests/ui/ScreenShots.h"
#include "tests/common/CutShortTrack.h"
#include "tests/common/SmallDrive.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "tests/common/TestAudioDevice.h"
#include "ui/main/FocusMenu.h"
#include "ui/main/RecordMenus.h"
#include "ui/main/RecordingSummary.h"
#include "ui/userkeys/UserKeyEditor.h"

#include <cmath>
#include <thread>

namespace main_test
{
namespace
{
    // The device, the buffers in play() and the loops that arm channels share this number. SetUp
    // also gives the engine 8 channels as a plain literal, and several tests loop to 8, so
    // changing one of them means changing the others too.
    constexpr int deviceChannels = 8;
    constexpr int blockSize = 256;

    // The search does not go into sub-folders, so files in a take's ".parts" folder are not
    // counted unless a test asks for that folder itself. The names are sorted because a folder
    // search promises no order.
    juce::StringArray namesIn (const juce::File& folder, const juce::String& pattern)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, pattern))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
} // namespace

/** A controller whose engine plays through a test device, with its screen,
    its clock, its file manager and its delays in the test's hands. */
class RecordingControl : public ControllerFixture
{
protected:
    // The order matters: the recordings folder is in the settings and the device is running before
    // build() makes the controller, and the recorded screen goes in afterwards because it needs a
    // controller to go into. A failed ASSERT here makes the test fail without running its body.
    void SetUp() override
    {
        recordings = folder.getChildFile ("Recordings");
        ASSERT_TRUE (recordings.createDirectory());
        settings->setValue ("recordingsFolder", recordings.getFullPathName());

        testing_support::TestDeviceDescription d;
        d.name = "Desk";
        d.inputNames = testing_support::numberedNames ("In", deviceChannels);
        d.outputNames = testing_support::numberedNames ("Out", deviceChannels);
        d.bufferSize = blockSize;
        juce::BigInteger all;
        // Sets bits 0 to 7, the value 255, and the same mask switches on the inputs and the
        // outputs.
        all.setRange (0, deviceChannels, true);
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, d, all, all), juce::String());
        engine->deviceManager.addAudioCallback (engine.get());
        engine->callbackRegistered = true;
        engine->setChannelCount (8);

        build();
        auto recorded = std::make_unique<RecordedEffects>();
        // The plain pointer is taken before the move, because `recorded` is empty afterwards. The
        // controller owns the object from then on, so `fx` must not be used once the controller
        // has been reset.
        fx = recorded.get();
        controller->useEffects (std::move (recorded));
        // juce::Time counts months from 0, so the 2 is March and takes are named "2026-03-01
        // 10-30". The 12 seconds do not appear in the name, so two takes in one test fall in the
        // same minute.
        fx->timeOfDay = [] { return juce::Time (2026, 2, 1, 10, 30, 12); };
        // Without this the work would also go to a real timer and could run during any message
        // pumping. Held, it sits in fx->delayed until a test calls it, which lets a test look at
        // the state before and after.
        fx->holdDelays = true;
    }

    // The controller goes first, while HOME still has the value it ran with. A test may have reset
    // it already, and resetting an empty pointer does nothing. HOME is put back only if
    // useTestHome() changed it; otherwise `oldHome` is empty and would overwrite the real value.
    void TearDown() override
    {
        controller.reset();
        if (homeChanged)
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    }

    /** Plays `seconds` of a quiet tone on every input through the engine. */
    void play (double seconds, float peak = 0.01f)
    {
        auto* device = testing_support::currentTestDevice (engine->deviceManager);
        // An ASSERT in a helper leaves the helper and not the test that called it, so after a
        // failure here the test goes on without having played anything.
        ASSERT_NE (device, nullptr);
        juce::AudioBuffer<float> in (deviceChannels, blockSize), out (deviceChannels, blockSize);
        // Rounds up to whole blocks, so slightly more than `seconds` is played: 1.0 s is 187.5
        // blocks, played as 188 or 48128 samples, and 0.5 s is 93.75, played as 94 or 24064
        // samples. The loop below does not wait for real time, so a test that needs the device's
        // pace must do its own waiting.
        const int blocks = (int) std::ceil (seconds * 48000.0 / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // The phase runs on from block to block, which keeps the tone free of clicks, but
            // starts again at 0 with each call of play(). A step of 0.05 radians per sample is
            // about 382 Hz at 48 kHz. Each input gets the same samples.
            for (int c = 0; c < deviceChannels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    in.setSample (c, i, peak * std::sin ((float) (b * blockSize + i) * 0.05f));
            ASSERT_TRUE (device->processBlock (in, out));
        }
    }

    /** The recording's jobs done and taken by a status update. */
    void finishJobs()
    {
        // The wait needs three things at once: no job running, no take still finishing, and a
        // result ready to be taken. The last one means a call with no finished job behind it runs
        // into the 20 second limit and fails.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([this]
        {
            auto& rec = engine->recording;
            return ! rec.busy.load() && ! rec.isStillFinishing() && rec.finished.load();
        }, 20000));
        // The wait leaves the result with the recording; this call lets the window act on it,
        // which is when the banner and the "recording.pending" setting change. Tests that check
        // the state in between must do so before finishJobs().
        controller->updateRecordingStatus();
    }

    /** Points HOME (and so the Music folder) at the test's folder. */
    void useTestHome()
    {
        // The old value has to be read before it is replaced, so call this once per test at most:
        // a second call would store the test's own folder as the value to restore.
        oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        homeChanged = true;
        const auto home = folder.getChildFile ("home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    /** Runs the window's put-off retries once the recording's jobs let them through. */
    void runDelayedOnceJobsAreDone()
    {
        // A retry that still cannot go ahead may put itself off again, so the loop goes on until
        // the list is empty and does not just walk over what was there at the start.
        while (! fx->delayed.empty())
        {
            ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! engine->recording.busy.load(); }, 10000));
            // The work is moved out and its entry erased before it is called, because the call may
            // append to the same list, and that can move the entries in memory.
            auto work = std::move (fx->delayed.front().work);
            fx->delayed.erase (fx->delayed.begin());
            work();
        }
    }

    // This is the folder the recorder writes into. After a save to another place it differs from
    // `savedFolder`, where the finished files go. It can still be read after the take has stopped.
    juce::File takeFolder() const { return juce::File (juce::String (engine->recording.folder)); }

    // Calls the button's action directly, without the mouse, so a modal box would not hold it
    // back. The test about the recovery box sends real mouse events for that reason.
    void clickRec() { controller->getTopBar().onRecord(); }

    juce::File recordings;
    RecordedEffects* fx = nullptr;
    juce::String oldHome;
    bool homeChanged = false;
};

//==============================================================================
TEST_F (RecordingControl, ATakeRunsFromRecToStopAndIsReady)
{
    auto& main = *controller;
    auto& vox = *engine->channels[0];
    vox.name = "Vox";
    // Vox is the one armed channel, so this take should end as two files, the main mix and Vox.
    vox.armed = true;

    clickRec();
    ASSERT_EQ (fx->menus.size(), 1u);
    fx->choose (cindral::recmenu::recordAll);
    ASSERT_TRUE (engine->recording.isTakeRunning()) << (fx->messages.empty() ? "" : fx->messages.back().second);

    const auto take = recordings.getChildFile ("Pondera 2026-03-01 10-30");
    EXPECT_EQ (takeFolder(), take);
    // This setting names the take while it runs. It is what finishInterruptedRecordings() looks
    // for at the next launch, so a take that ends normally has to remove it.
    EXPECT_EQ (settings->getValue ("recording.active"), take.getFullPathName());
    EXPECT_TRUE (settings->getBoolValue ("recording.multitrack", false));
    EXPECT_TRUE (take.getChildFile ("Pondera Tracks.txt").existsAsFile());
    EXPECT_TRUE (take.getChildFile ("Pondera Tracks.txt").loadFileAsString().contains ("Vox"));
    EXPECT_EQ (main.getTopBar().recButton.getButtonText(), "0:00");

    // 2.1 s becomes 394 blocks, or 100864 samples, about 2.101 s. The button shows whole seconds,
    // hence "0:02" after the status update.
    play (2.1);
    main.updateRecordingStatus();
    EXPECT_EQ (main.getTopBar().recButton.getButtonText(), "0:02");

    // What the user sees: the REC button turned red, reading the time.
    {
        main.getWelcomeView().setVisible (false);
        cindral::CindralLookAndFeel look;
        const auto image = ui_test::snapshot (main, look, 1400, 860);
        ui_test::keepShot (image, "recording-running.png");
        // The button's bounds are relative to the top bar while the picture is of the whole
        // window, so they are converted before its pixels are read. Taking 3 pixels off each side
        // keeps the button's edge out of the count.
        const auto button = main.getLocalArea (&main.getTopBar(), main.getTopBar().recButton.getBounds()).reduced (3);
        ASSERT_FALSE (button.isEmpty());
        // A pixel counts as red when its colour is less than 40 away from the theme's red. More
        // than half is asked for, not the whole face, because the time is written on it.
        int red = 0;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
                red += ui_test::distance (image.getPixelAt (x, y), cindral::theme::colour::red) < 40 ? 1 : 0;
        EXPECT_GT (red, button.getWidth() * button.getHeight() / 2) << "the running take's button face";
    }

    // The REC button now opens the running take's menu.
    clickRec();
    // The same click gives a different menu now that a take runs. Menus stay in the list after
    // they are answered, so the count goes up to 2 and choose() acts on the newest.
    ASSERT_EQ (fx->menus.size(), 2u);
    EXPECT_EQ (RecordedEffects::items (fx->menus.back().menu).front().text, "Recording into " + take.getFullPathName());
    fx->choose (cindral::recmenu::addMarker);
    EXPECT_EQ (main.getBanner().getTitle(), "Marker 1 added");
    play (0.5);

    clickRec();
    fx->choose (cindral::recmenu::stopTake);
    ASSERT_EQ (fx->questions.size(), 1u);
    EXPECT_EQ (fx->questions.back().question.title, "Stop recording?");
    EXPECT_EQ (fx->questions.back().question.buttons, (juce::StringArray { "Stop recording", "Keep recording" }));
    // Answers are button positions: 0 is "Stop recording" and 1 is "Keep recording". The answered
    // question stays in the list, and the next stop adds another one, which is what answer (0)
    // further down reaches.
    fx->answer (1);
    EXPECT_TRUE (engine->recording.isTakeRunning()) << "Keep recording";
    // Held behind other work, the finishing is pending until it is done.
    auto release = std::make_shared<std::atomic<bool>> (false);
    // The job blocks the recording's queue until `release` is set, so the finishing work of the
    // stop below has to wait behind it. The flag is shared with the job because the job runs on
    // another thread and holds its own reference to it.
    engine->recording.queueJob ("earlier work", [release] (std::atomic<bool>*, std::atomic<double>*)
    {
        while (! release->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return std::string();
    });
    clickRec();
    fx->choose (cindral::recmenu::stopTake);
    fx->answer (0);
    EXPECT_FALSE (engine->recording.isTakeRunning());
    // Stopping hands the take from one setting to the other at once: "recording.active" goes and
    // "recording.pending" names the folder until the finishing is done. At no point between the
    // two is the take unnamed in the settings.
    EXPECT_FALSE (settings->containsKey ("recording.active"));
    EXPECT_EQ (settings->getValue ("recording.pending"), take.getFullPathName());
    EXPECT_EQ (main.recording().lastTakeFolder(), take);
    // A status update that comes while the finishing is still held up must leave
    // "recording.pending" in place. Only after the release below may finishJobs() see it cleared.
    main.updateRecordingStatus();
    EXPECT_EQ (settings->getValue ("recording.pending"), take.getFullPathName());
    release->store (true);

    finishJobs();
    EXPECT_FALSE (settings->containsKey ("recording.pending"));
    EXPECT_EQ (main.getBanner().getTitle(), "The recording is ready");
    EXPECT_EQ (main.getBanner().getDetail(), take.getFileName());
    EXPECT_EQ (main.getTopBar().recButton.getButtonText(), "REC");
    ASSERT_EQ (main.getBanner().getNumActionButtons(), 1);
    EXPECT_EQ (main.getBanner().getActionButton (0)->getButtonText(), "Show the files");
    // triggerClick() posts the click as a message and returns before it is handled, so the test
    // has to pump messages before it looks at what was revealed.
    main.getBanner().getActionButton (0)->triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! fx->revealed.empty(); }, 2000));
    EXPECT_EQ (fx->revealed.back(), take);

    // The main mix as one stereo file, Vox as a mono one, and the marker.
    const auto wavs = namesIn (take, "*.wav");
    EXPECT_EQ (wavs.size(), 2) << wavs.joinIntoString (", ");
    EXPECT_TRUE (take.getChildFile ("Markers.csv").existsAsFile());
    for (const auto& name : wavs)
    {
        const auto parsed = halvo::parseWav (take.getChildFile (name).getFullPathName().toStdString());
        ASSERT_TRUE (parsed.ok) << name;
        // Dividing the data bytes by channels times bytes per sample gives frames, and dividing
        // those by 48000 gives seconds. The two plays made 394 + 94 = 488 blocks, or 124928
        // samples, about 2.603 s, well within 0.05 of 2.6. The same sum holds for the stereo file
        // and the mono one.
        EXPECT_NEAR ((double) parsed.dataBytes / (parsed.channels * parsed.bitsPerSample / 8) / 48000.0, 2.6, 0.05) << name;
    }

    // Another take in the same minute gets a number; a saved session names it.
    main.startRecording (false);
    EXPECT_EQ (takeFolder(), recordings.getChildFile ("Pondera 2026-03-01 10-30 (2)"));
    // Stops without the question. The test does not wait for the finishing before it starts the
    // next take, so a start has to work while the take before may still be finishing.
    main.stopRecordingNow();
    const auto session = folder.getChildFile ("Sunday: service.pondera");
    ASSERT_TRUE (session.replaceWithText ("<CindralSession/>"));
    main.sessions().setFile (session);
    main.startRecording (false);
    // The session's name replaces "Pondera" in the folder name. createLegalFileName() drops the
    // colon, which gives "Sunday service 2026-03-01 10-30". No take has that name yet, so no
    // number is added although the minute is the same.
    EXPECT_EQ (takeFolder().getFileName(), juce::File::createLegalFileName ("Sunday: service") + " 2026-03-01 10-30");
    EXPECT_TRUE (take.getParentDirectory().getChildFile (takeFolder().getFileName()).isDirectory());
    main.stopRecordingNow();
}

// Refusals come in two forms here: a question the user can settle, which leaves the start open,
// and a message that ends it. The counts of both lists tell the two apart.
TEST_F (RecordingControl, StartRefusalsAndTheSilentMainQuestion)
{
    auto& main = *controller;

    // Main L/R hears nothing: a main-only take asks first.
    engine->mainBus.input = -1;
    main.startRecording (false);
    ASSERT_EQ (fx->questions.size(), 1u);
    EXPECT_EQ (fx->questions.back().question.title, "Main L/R has no input");
    EXPECT_EQ (fx->questions.back().question.buttons, (juce::StringArray { "Record the channels", "Cancel" }));
    fx->answer (1);
    EXPECT_FALSE (engine->recording.isTakeRunning());
    // answer() leaves the question in the list, so the same one can be answered twice: first
    // Cancel, which must start nothing, then "Record the channels". The second answer starts a
    // multitrack take and also stores that mode for later ones.
    fx->answer (0);
    ASSERT_TRUE (engine->recording.isTakeRunning());
    EXPECT_TRUE (main.recording().multitrackNext());
    EXPECT_TRUE (settings->getBoolValue ("recording.multitrack", false));

    // A second start while one runs is the recording's refusal, shown as such.
    main.startRecording (true);
    // The earlier refusal by Cancel added no message, so this is the first. The title comes from
    // the window and the second text is the recording's own reason.
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages.back().first, "Could not start recording");
    EXPECT_EQ (fx->messages.back().second, "Already recording.");
    main.stopRecordingNow();

    // Every channel with the same silent main: no question, the main mix is recorded.
    main.startRecording (true);
    // Still the one question from before: with the channels in the take there is something to
    // hear, so the silent main mix is no reason to ask.
    EXPECT_EQ (fx->questions.size(), 1u);
    EXPECT_TRUE (engine->recording.isTakeRunning());
    main.stopRecordingNow();

    // No running device.
    engine->deviceManager.closeAudioDevice();
    // Cleared by hand first, so that its absence at the end of the test shows that the failed
    // start did not write it.
    settings->removeValue ("recording.active");
    main.startRecording (true);
    EXPECT_EQ (fx->messages.back().second, "No audio interface is running.");
    EXPECT_FALSE (settings->containsKey ("recording.active"));
}

TEST_F (RecordingControl, IdleMenuArmsCountsAndChoosesTheFolder)
{
    // Has to come before anything asks for the default folder, because this test makes the window
    // create that folder, and it must land inside the test's own folder and not in the real Music
    // folder.
    useTestHome();
    auto& main = *controller;
    juce::String error;
    // Channel 2, counted from zero, becomes a stereo pair with channel 3. Arming everything then
    // sets eight flags but gives seven channels to record, the number the menu has to show further
    // down.
    ASSERT_TRUE (engine->setChannelStereo (2, true, error)) << error;

    clickRec();
    fx->choose (cindral::recmenu::armAll);
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE (engine->channels[(size_t) c]->armed.load()) << c << ": right halves and all";
    clickRec();
    auto items = RecordedEffects::items (fx->menus.back().menu);
    EXPECT_EQ (items.front().text, "Record to " + recordings.getFullPathName());
    // Stays false both when the item is missing and when its text differs, so one check at the end
    // covers the two cases.
    bool counted = false;
    for (const auto& item : items)
        if (item.itemID == cindral::recmenu::recordAll)
            counted = item.text == "Record the main mix and the 7 armed channels";
    EXPECT_TRUE (counted) << "the right half of channel 3's pair is no channel of its own";
    fx->choose (cindral::recmenu::disarmAll);
    for (int c = 0; c < 8; ++c)
        EXPECT_FALSE (engine->channels[(size_t) c]->armed.load()) << c;

    clickRec();
    fx->choose (cindral::recmenu::showFolder);
    ASSERT_EQ (fx->revealed.size(), 1u);
    EXPECT_EQ (fx->revealed.back(), recordings);

    // Choosing a folder.
    const auto usb = folder.getChildFile ("usb stick");
    ASSERT_TRUE (usb.createDirectory());
    clickRec();
    fx->choose (cindral::recmenu::chooseFolder);
    ASSERT_EQ (fx->files.size(), 1u);
    EXPECT_EQ (fx->files.back().request.title, "Choose where Pondera saves its recordings");
    EXPECT_TRUE (fx->files.back().request.folders);
    EXPECT_FALSE (fx->files.back().request.save);
    EXPECT_EQ (fx->files.back().request.initial, recordings);
    // An empty file is how the chooser reports a cancel. The recorded request is then answered
    // again with a real folder, which works because its function is called in place and stays in
    // the list.
    fx->files.back().chosen (juce::File());
    EXPECT_EQ (settings->getValue ("recordingsFolder"), recordings.getFullPathName()) << "cancelled";
    fx->files.back().chosen (usb);
    EXPECT_EQ (settings->getValue ("recordingsFolder"), usb.getFullPathName());
    EXPECT_EQ (main.getBanner().getTitle(), "Recordings are saved in usb stick");
    EXPECT_EQ (main.recordingsFolder(), usb);

    // The stick unplugged: the default folder, said so, the choice kept.
    ASSERT_TRUE (usb.deleteRecursively());
    clickRec();
    items = RecordedEffects::items (fx->menus.back().menu);
    // The folder is looked up again each time the menu opens. A missing one leads to the default
    // for this take only; the setting keeps the chosen path, so plugging the drive in again brings
    // it back without choosing anew.
    EXPECT_EQ (items.front().text, "Record to Music / Pondera / Recordings");
    EXPECT_EQ (items[1].text, "The chosen folder is not there (a drive unplugged?): recording to Music / Pondera / Recordings");
    EXPECT_EQ (main.recordingsFolder(), main.defaultRecordingsFolder());
    EXPECT_TRUE (main.defaultRecordingsFolder().isDirectory());
    EXPECT_TRUE (main.defaultRecordingsFolder().isAChildOf (folder.getChildFile ("home")));
    EXPECT_EQ (settings->getValue ("recordingsFolder"), usb.getFullPathName());

    ASSERT_TRUE (usb.createDirectory());
    clickRec();
    fx->choose (cindral::recmenu::backToDefault);
    // Going back to the default removes the setting instead of storing the default path. The menu
    // relies on that: it offers "back to default" while the setting exists.
    EXPECT_FALSE (settings->containsKey ("recordingsFolder"));
    EXPECT_EQ (main.getBanner().getTitle(), "Recordings are saved in Music / Pondera / Recordings");
    clickRec();
    for (const auto& item : RecordedEffects::items (fx->menus.back().menu))
        EXPECT_NE (item.itemID, cindral::recmenu::backToDefault) << "offered only while a folder of its own is set";
}

// One take goes through the three ways of saving while it runs: in place, by moving its folder,
// and by sending the saved files elsewhere. What has to be watched is which of three paths follows
// each step: the written folder, the saved folder and the "recording.active" setting.
TEST_F (RecordingControl, SaveSoFarAndSaveAsByRenameAndByRedirection)
{
    auto& main = *controller;
    engine->channels[1]->armed = true;
    main.startRecording (true);
    ASSERT_TRUE (engine->recording.isTakeRunning());
    const auto take = takeFolder();
    play (1.0);

    clickRec();
    fx->choose (cindral::recmenu::saveSoFar);
    EXPECT_EQ (main.getBanner().getTitle(), "Saving the recording so far...");
    EXPECT_EQ (main.getBanner().getDetail(), "Still recording.");

    // Save as: the suggestion is the take's name with a number.
    clickRec();
    fx->choose (cindral::recmenu::saveAs);
    ASSERT_EQ (fx->files.size(), 1u);
    EXPECT_EQ (fx->files.back().request.title, "Save the recording as");
    EXPECT_TRUE (fx->files.back().request.save);
    EXPECT_EQ (fx->files.back().request.initial, recordings.getChildFile (take.getFileName() + " (2)"));

    // An existing name is refused, with or without an extension.
    fx->files.back().chosen (recordings.getChildFile (take.getFileName() + ".wav"));
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages.back().first, "Save the recording as");
    EXPECT_EQ (fx->messages.back().second, "\"" + take.getFileName() + "\" already exists. Choose another name.");

    // The job thread is still saving: the window waits without blocking.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! engine->recording.busy.load(); }, 10000));
    auto release = std::make_shared<std::atomic<bool>> (false);
    // Save as must not move the folder while a job is running. This job keeps the recording busy
    // for as long as the test wants, where the earlier save might end at any moment; the wait
    // above makes sure that save is out of the way.
    engine->recording.queueJob ("slow", [release] (std::atomic<bool>*, std::atomic<double>*)
    {
        while (! release->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return std::string();
    });
    const auto renamed = recordings.getChildFile ("Easter morning");
    // The extension is taken off before the name is used, so "Easter morning.wav" gives a folder
    // called "Easter morning". This answers the same chooser that was refused above.
    fx->files.back().chosen (renamed.withFileExtension ("wav"));
    EXPECT_TRUE (take.isDirectory()) << "nothing moves while a job may read the paths";
    // Instead of waiting, the window put one retry on the delayed list. It is run by hand below,
    // once the slow job has been let go.
    ASSERT_EQ (fx->delayed.size(), 1u);
    release->store (true);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! engine->recording.busy.load(); }, 5000));
    // Moved out before the list is cleared, since clearing destroys the stored functions. The list
    // is emptied before the call so that a further retry would not be mixed up with this one.
    auto again = std::move (fx->delayed.back().work);
    fx->delayed.clear();
    again();

    // Same volume: the folder moved, the recorder writes on into it.
    EXPECT_FALSE (take.exists());
    ASSERT_TRUE (renamed.isDirectory());
    EXPECT_EQ (takeFolder(), renamed);
    // After a rename the written and the saved folder are the same again. They part only in the
    // second save as below, where the take stays put.
    EXPECT_EQ (juce::String (engine->recording.savedFolder), renamed.getFullPathName());
    EXPECT_EQ (settings->getValue ("recording.active"), renamed.getFullPathName());
    {
        // On disk at once: a crash before the next settings save still leads
        // the launch repair to the moved take.
        juce::PropertiesFile onDisk (settings->getFile(), juce::PropertiesFile::Options());
        // Read through a second settings object, which loads the file itself. Asking `settings`
        // would only show the value in memory and would pass even if nothing had been written.
        EXPECT_EQ (onDisk.getValue ("recording.active"), renamed.getFullPathName());
    }
    EXPECT_EQ (main.getBanner().getTitle(), "Saving the recording as \"Easter morning\"...");
    clickRec();
    EXPECT_EQ (RecordedEffects::items (fx->menus.back().menu).front().text, "Recording into " + renamed.getFullPathName());
    play (0.5);

    // A target whose folder does not exist yet cannot be a rename: saving
    // goes there while the take stays where it is written.
    const auto copy = folder.getChildFile ("elsewhere").getChildFile ("Copy");
    // Picks from the running take's menu opened above, which is still the last one shown. It adds
    // a new file request, so files.back() is now the second chooser.
    fx->choose (cindral::recmenu::saveAs);
    fx->files.back().chosen (copy);
    runDelayedOnceJobsAreDone();
    ASSERT_TRUE (copy.isDirectory());
    EXPECT_TRUE (copy.getChildFile ("Pondera Tracks.txt").existsAsFile()) << "the index goes over at once";
    EXPECT_EQ (takeFolder(), renamed);
    EXPECT_EQ (juce::String (engine->recording.savedFolder), copy.getFullPathName());
    // Launch repair needs the folder that holds the unfinished files, and that is still the
    // renamed one. Pointing this setting at the copy would lead it to the wrong place.
    EXPECT_EQ (settings->getValue ("recording.active"), renamed.getFullPathName()) << "a crash leaves the written folder to repair";
    play (0.5);

    main.stopRecordingNow();
    // Once the take has stopped, the user is led to the folder where it was saved, not to the one
    // the recorder wrote into.
    EXPECT_EQ (main.recording().lastTakeFolder(), copy);
    finishJobs();
    EXPECT_EQ (main.getBanner().getTitle(), "The recording is ready") << main.getBanner().getDetail();
    const auto wavs = namesIn (copy, "*.wav");
    EXPECT_EQ (wavs.size(), 2) << wavs.joinIntoString (", ");
    for (const auto& name : wavs)
    {
        const auto parsed = halvo::parseWav (copy.getChildFile (name).getFullPathName().toStdString());
        ASSERT_TRUE (parsed.ok) << name;
        // The three plays made 188 + 94 + 94 = 376 blocks, or 96256 samples, about 2.005 s. The
        // files in the copy therefore hold the whole take, including what was played before the
        // saving was redirected. The 3 is the bytes of a 24-bit sample.
        EXPECT_NEAR ((double) parsed.dataBytes / (parsed.channels * 3) / 48000.0, 2.0, 0.05) << name;
    }
}

// Covers the cases where save as has to leave things alone: no take running, a target that cannot
// be made, and an answer that comes after the take has ended.
TEST_F (RecordingControl, SaveAsOutsideATakeOrIntoAnUncreatableFolderChangesNothing)
{
    auto& main = *controller;
    main.saveRecordingAs();
    EXPECT_TRUE (fx->files.empty());

    main.startRecording (false);
    const auto take = takeFolder();
    main.saveRecordingAs();
    // A plain file stands where the target's parent folder would have to be, so creating "Inside"
    // beneath it fails whatever the rights of the user are.
    const auto blocker = folder.getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    fx->files.back().chosen (blocker.getChildFile ("Inside"));
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages.back().first, "Could not save the recording there");
    // The message is checked at its start and its end because the reason between them comes from
    // the system and differs from one machine to another.
    EXPECT_TRUE (fx->messages.back().second.startsWith ("Cannot create \"" + blocker.getChildFile ("Inside").getFullPathName() + "\": "));
    EXPECT_TRUE (fx->messages.back().second.endsWith ("\n\nThe recording carries on where it was."));
    EXPECT_EQ (takeFolder(), take);
    EXPECT_EQ (juce::String (engine->recording.savedFolder), take.getFullPathName());

    // Chosen after the take stopped: nothing happens.
    main.saveRecordingAs();
    main.stopRecordingNow();
    // The chooser was opened while the take ran, so its answer has to check again whether there is
    // still a take to save.
    fx->files.back().chosen (recordings.getChildFile ("Late"));
    EXPECT_FALSE (recordings.getChildFile ("Late").exists());
}

TEST_F (RecordingControl, ACutShortTakeIsReportedAndRecordedAgainInItsMode)
{
    auto& main = *controller;
    const auto old = recordings.getChildFile ("Pondera 2026-02-22 10-00");
    ASSERT_TRUE (old.createDirectory());
    // 48000 x 125 frames are 125 seconds, reported as "2 min 05 s". The right half is given just 3
    // seconds, so the check below also shows that the length told is that of the longest file.
    ASSERT_TRUE (testing_support::writeCutShortTrack (old.getChildFile ("01 Main L.wav"), 48000 * 125));
    ASSERT_TRUE (testing_support::writeCutShortTrack (old.getChildFile ("02 Main R.wav"), 48000 * 3));
    // Four letters are not enough for a WAV file, so this one cannot be repaired and the report
    // says 2 of 3 files.
    ASSERT_TRUE (old.getChildFile ("03 Vox.wav").replaceWithText ("RIFF"));
    settings->setValue ("recording.active", old.getFullPathName());
    settings->setValue ("recording.multitrack", false);
    // Both settings name the same folder, as if the crash came between the two. The folder must
    // still be repaired and reported once.
    settings->setValue ("recording.pending", old.getFullPathName());
    // Armed on purpose. The interrupted take was main mix only, and a restart that went by the
    // armed channels instead would record a third file and fail the count at the end.
    engine->channels[0]->armed = true;

    main.finishInterruptedRecordings();
    EXPECT_FALSE (settings->containsKey ("recording.active"));
    EXPECT_EQ (settings->getValue ("recording.pending"), old.getFullPathName()) << "listed once";
    EXPECT_EQ (main.recording().lastTakeFolder(), old);
    EXPECT_EQ (main.getBanner().getTone(), cindral::RouteBanner::amber);
    EXPECT_EQ (main.getBanner().getTitle(), "The last recording was cut short and has been repaired");
    EXPECT_EQ (main.getBanner().getDetail(), "The recording in \"Pondera 2026-02-22 10-00\" was cut short and has been repaired: "
                                        "2 of 3 files, 2 min 05 s. Recording again in a new take.");
    const auto repaired = halvo::parseWav (old.getChildFile ("01 Main L.wav").getFullPathName().toStdString());
    // One mono channel at 3 bytes a sample: 48000 x 125 x 3 = 18,000,000 bytes, so the repaired
    // header covers the full length that was written.
    EXPECT_EQ (repaired.dataBytes, 48000ull * 125 * 3);
    main.getBanner().getActionButton (0)->triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! fx->revealed.empty(); }, 2000));
    EXPECT_EQ (fx->revealed.back(), old);

    // The restart is put off, not done at once. Held here, it lets the test see that no take runs
    // until the delayed work has been called.
    ASSERT_EQ (fx->delayed.size(), 1u);
    EXPECT_EQ (fx->delayed[0].ms, 1500);
    EXPECT_FALSE (engine->recording.isTakeRunning());
    fx->delayed[0].work();
    ASSERT_TRUE (engine->recording.isTakeRunning());
    EXPECT_FALSE (main.recording().multitrackNext()) << "the mode of the cut-short take";
    // The main mix is two mono halves while a take is running, and they may lie in ".parts", so
    // both folders are counted together.
    EXPECT_EQ (namesIn (takeFolder(), "*.wav").size() + namesIn (takeFolder().getChildFile (".parts"), "*.wav").size(), 2)
        << "main mix only, though a channel is armed";
    EXPECT_NE (takeFolder(), old);
}

TEST_F (RecordingControl, TheTakeAfterACrashRecordsTheTracksOfTheOneCutShortAndNamesThoseItCannot)
{
    auto& main = *controller;
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    const auto old = recordings.getChildFile ("Pondera 2026-02-22 10-00");
    ASSERT_TRUE (old.createDirectory());
    // Main, a voice on input 3, keys on 7-8 and an organ on input 12, which
    // this 8-input device does not have. The session now has nothing armed.
    ASSERT_TRUE (testing_support::writeCutShortTake (old, { { 128, "Main L", "L" }, { 129, "Main R", "R" }, { 2, "Vox", "" },
                                                            { 6, "Keys L", "L" }, { 7, "Keys R", "R" }, { 11, "Organ", "" } },
                                                     4800));
    settings->setValue ("recording.active", old.getFullPathName());
    // With nothing armed, Vox and Keys can come into the new take only from the index of the
    // interrupted one, not from the session.
    for (auto& channel : engine->channels)
        channel->armed = false;

    main.finishInterruptedRecordings();
    EXPECT_TRUE (main.getBanner().getDetail().contains (": 4 of 4 files,")) << "Main and Keys are one file each: "
                                                                           << main.getBanner().getDetail();
    ASSERT_EQ (fx->delayed.size(), 1u);
    fx->delayed[0].work();
    ASSERT_TRUE (engine->recording.isTakeRunning());

    const auto again = cindral::recordedSources (takeFolder().getFullPathName().toStdString());
    juce::StringArray names;
    for (const auto& source : again)
        names.add (juce::String (source.name) + "/" + juce::String (source.tag));
    // Each entry is the name, a slash and the half, so Vox, which is mono, ends in a bare slash.
    // Organ is left out because its input 11 is beyond the device's 0 to 7; the other tracks keep
    // their order.
    EXPECT_EQ (names.joinIntoString (", "), "Main L/L, Main R/R, Vox/, Keys L/L, Keys R/R");
    EXPECT_EQ (main.getBanner().getTitle(), "The last recording was cut short and has been repaired");
    // The restart changes the text of the banner it finds. What the new take lacks is put first,
    // because that can still be acted on, and the report of the repair follows it.
    EXPECT_TRUE (main.getBanner().getDetail().startsWith ("Recording again in a new take, without Organ: its input is not on this audio device. "
                                                          "The recording in \"Pondera 2026-02-22 10-00\" was cut short"))
        << main.getBanner().getDetail();
    ASSERT_EQ (main.getBanner().getNumActionButtons(), 1);
    main.getBanner().setBounds (0, 0, 1392, 46);
    screen_test::saveScreen (screen_test::renderOf (main.getBanner()), "repaired-take-recorded-again-without-a-track");
    main.stopRecordingNow();
}

TEST_F (RecordingControl, TheRestartLeavesATakeTheUserStartedAlone)
{
    auto& main = *controller;
    const auto old = recordings.getChildFile ("Cut");
    ASSERT_TRUE (old.createDirectory());
    settings->setValue ("recording.active", old.getFullPathName());

    main.finishInterruptedRecordings();
    // The sentence is added to the summary with a space between them. The folder has no WAV file,
    // so the summary is empty and the text begins with that space.
    EXPECT_EQ (main.getBanner().getDetail(), " Recording again in a new take.") << "no WAV file: no summary";
    main.startRecording (true);
    const auto mine = takeFolder();
    ASSERT_EQ (fx->delayed.size(), 1u);
    // The delayed restart finds the user's take running and has to give way quietly. Trying to
    // start anyway would bring up the "Already recording." message, so the empty list of messages
    // matters as much as the folder.
    fx->delayed[0].work();
    EXPECT_EQ (takeFolder(), mine);
    EXPECT_TRUE (fx->messages.empty());

    // Nothing was cut short: nothing to say, nothing to start.
    main.stopRecordingNow();
    fx->delayed.clear();
    // The stop above removed "recording.active", so this second call has nothing to repair. The
    // delayed list was emptied first; otherwise the old restart would still be in it.
    main.finishInterruptedRecordings();
    EXPECT_TRUE (fx->delayed.empty());
}

// After an unclean exit the take restarts on its own while start-up's box
// about the recovered session is open. A modal box holds every press on the
// window, REC's among them; the window's own box lets REC through.
TEST_F (RecordingControl, ATakeThatRestartedByItselfCanBeStoppedWhileTheRecoveryBoxIsOpen)
{
    auto& main = *controller;
    main.setSize (1440, 900);
    // Mouse events need a native window to arrive at, so this test puts the controller on the
    // desktop and must take it off again at the end.
    main.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    main.setVisible (true);
    testing_support::settleMessages (200);
    auto* peer = main.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto old = recordings.getChildFile ("Cut");
    ASSERT_TRUE (old.createDirectory());
    settings->setValue ("recording.active", old.getFullPathName());
    main.finishInterruptedRecordings();
    ASSERT_EQ (fx->delayed.size(), 1u);
    fx->delayed[0].work();
    ASSERT_TRUE (engine->recording.isTakeRunning()) << "recording again on its own";

    auto& rec = main.getTopBar().recButton;
    // Sends a press and a release to the native window at the middle of REC, so JUCE's own check
    // for modal boxes decides whether the button hears them. Calling onRecord() would go round
    // that check. The short settling lets the click's effects run before the test looks.
    auto pressRec = [&]
    {
        const auto at = peer->globalToLocal (rec.getScreenBounds().getCentre().toFloat());
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
        testing_support::settleMessages (50);
    };

    // The box as start-up showed it before: modal over the window.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Recovered your session", "A modal box.");
    // The box opens through the message loop, and it also closes that way. Both times the test
    // waits for the state to change, as otherwise the press could come too early and prove
    // nothing.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000));
    EXPECT_TRUE (rec.isCurrentlyBlockedByAnotherModalComponent());
    pressRec();
    EXPECT_TRUE (fx->menus.empty()) << "the modal box holds the press on REC";
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000));

    // The box in the window: below the top bar, and nothing waits for it.
    main.showRecoveryNote ("Recovered your session", "Pondera didn't close normally last time.");
    main.showRecoveryNote ("Couldn't read your settings", "Pondera's settings file is damaged.");
    auto& note = main.getRecoveryNote();
    ASSERT_TRUE (note.isShowing());
    EXPECT_EQ (note.getTitle(), "Recovered your session");
    // The second note does not replace the first: one is shown and one waits for its OK.
    EXPECT_EQ (note.getNumWaiting(), 1);
    EXPECT_GE (note.getY(), main.getTopBar().getBottom()) << "REC is never under it";
    EXPECT_FALSE (rec.isCurrentlyBlockedByAnotherModalComponent());

    pressRec();
    ASSERT_EQ (fx->menus.size(), 1u) << "REC opened its menu";
    // With an answer queued, the question is answered within the call that asks it. The take has
    // therefore stopped by the time choose() returns, with no call of answer().
    fx->answers.push_back ({ 0 });   // "Stop recording"
    fx->choose (cindral::recmenu::stopTake);
    EXPECT_FALSE (engine->recording.isTakeRunning()) << "the restarted take stopped with the box still open";
    EXPECT_TRUE (note.isShowing());

    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_EQ (note.getTitle(), "Couldn't read your settings") << "the next box takes its turn";
    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_FALSE (note.isVisible());
    main.removeFromDesktop();
}

TEST_F (RecordingControl, TheRepairBannerOutlivesTheRepairedTakesFinishingAndTheRestart)
{
    auto& main = *controller;
    const auto old = recordings.getChildFile ("Pondera 2026-02-22 10-00");
    ASSERT_TRUE (old.createDirectory());
    ASSERT_TRUE (testing_support::writeCutShortTrack (old.getChildFile ("01 Main L.wav"), 48000 * 3));
    ASSERT_TRUE (testing_support::writeCutShortTrack (old.getChildFile ("02 Main R.wav"), 48000 * 3));
    settings->setValue ("recording.active", old.getFullPathName());

    main.finishInterruptedRecordings();
    // Copies of the first texts, compared again after the finishing and after the restart, so the
    // test does not depend on the wording of the detail.
    const auto title = main.getBanner().getTitle();
    const auto detail = main.getBanner().getDetail();
    EXPECT_EQ (title, "The last recording was cut short and has been repaired");

    // The repaired take's finishing comes back "ok" before the restart: the
    // user must still read that it was cut short and that recording goes on.
    {
        SCOPED_TRACE ("the repaired take's finishing");
        // The status update in here is what normally puts up "The recording is ready". This time
        // it has to take the result and clear "recording.pending" without touching the banner.
        finishJobs();
    }
    EXPECT_TRUE (main.getBanner().isVisible());
    EXPECT_EQ (main.getBanner().getTitle(), title);
    EXPECT_EQ (main.getBanner().getDetail(), detail);
    EXPECT_FALSE (settings->containsKey ("recording.pending")) << "the result was still taken";

    ASSERT_EQ (fx->delayed.size(), 1u);
    fx->delayed[0].work();
    ASSERT_TRUE (engine->recording.isTakeRunning());
    // 94 blocks are about 0.501 s, so REC still shows "0:00". This proves that the button follows
    // the new take while the banner still tells of the old one.
    play (0.5);
    main.updateRecordingStatus();
    EXPECT_TRUE (main.getBanner().isVisible());
    EXPECT_EQ (main.getBanner().getTitle(), title);
    EXPECT_EQ (main.getTopBar().recButton.getButtonText(), "0:00") << "the new take's REC";

}

TEST_F (RecordingControl, ADriveThatFillsDuringATakeIsShownAtOnceInTheBannerAndOnRec)
{
    // The drive must be far smaller than the take: ten tracks of 3 bytes at 48 kHz are 1,440,000
    // bytes a second, so 1,048,576 bytes last about 0.73 s. Where no such drive can be mounted,
    // the test is skipped and does not fail.
    testing_support::SmallDrive drive (1024 * 1024);
    if (! drive.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small drive (" << drive.why << ")";
    const juce::File small (juce::String (drive.path().string()));
    settings->setValue ("recordingsFolder", small.getFullPathName());

    auto& main = *controller;
    for (int c = 0; c < deviceChannels; ++c)
        engine->channels[(size_t) c]->armed = true;
    main.startRecording (true);
    ASSERT_TRUE (engine->recording.isTakeRunning()) << (fx->messages.empty() ? "" : fx->messages.back().second);
    ASSERT_TRUE (takeFolder().isAChildOf (small));

    // Ten 24-bit tracks at 48 kHz fill 1 MB in about 0.7 s. Played at the
    // device's pace, with the window's status update three times a second.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // `shownAt` stays at -1 until the banner is first seen, and then keeps that moment in seconds
    // of audio played, in steps of 0.1.
    double played = 0.0, shownAt = -1.0;
    while (played < 4.0)
    {
        play (0.1);
        played += 0.1;
        // The due time is worked out from the start of the loop and not from the last round, so a
        // late round is caught up and delays do not add up.
        const auto due = started + played * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < due)
            juce::Thread::sleep (2);
        // True at about 0.3, 0.6, 0.9 and so on. The tiny amount added covers rounding in the
        // repeated sum: a total just under 0.3 would otherwise leave a remainder near 0.3 and miss
        // its turn.
        if (std::fmod (played + 1e-9, 0.3) < 0.1)
            main.updateRecordingStatus();
        if (shownAt < 0 && main.getBanner().isVisible())
            shownAt = played;
        // A marker before the drive fills and one after it.
        if (std::abs (played - 0.2) < 0.05 || std::abs (played - 3.0) < 0.05)
            engine->recording.addMarker (played < 1.0 ? "Welcome" : "Sermon");
    }
    ASSERT_GT (shownAt, 0.0) << "no banner";
    // 0.75 s is roughly when the drive is full, and one more second is allowed for noticing it and
    // for the next status update.
    EXPECT_LT (shownAt, 0.75 + 1.0) << "shown within about a second of the drive filling";
    EXPECT_EQ (main.getBanner().getTone(), cindral::RouteBanner::amber);
    EXPECT_EQ (main.getBanner().getTitle(), "The recording stopped: the drive is full");
    EXPECT_TRUE (main.getBanner().getDetail().contains ("Nothing more goes into \"" + takeFolder().getFileName() + "\" since 0:00"))
        << main.getBanner().getDetail();
    EXPECT_TRUE (main.getBanner().getDetail().contains ("of every track is kept there")) << main.getBanner().getDetail();
    EXPECT_FALSE (main.getBanner().isTimerRunning()) << "kept until closed";

    // The REC area says so too, in amber instead of the running red.
    main.updateRecordingStatus();
    EXPECT_EQ (main.getTopBar().recButton.getButtonText(), "Not saving");
    EXPECT_EQ (main.getTopBar().recButton.findColour (juce::TextButton::buttonColourId), cindral::theme::colour::amber);
    EXPECT_TRUE (main.getTopBar().recButton.getTooltip().startsWith ("The recording stopped: the drive is full"));

    // What the recorder wrote on the full drive are valid files.
    int files = 0;
    for (const auto& f : takeFolder().getChildFile (".parts").findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        const auto parsed = halvo::parseWav (f.getFullPathName().toStdString());
        ASSERT_TRUE (parsed.ok) << f.getFullPathName();
        // The header must not claim more audio than the file holds. A failed write can leave
        // exactly that, with a header counting samples that never reached the drive.
        EXPECT_LE (parsed.dataOffset + parsed.dataBytes, parsed.fileSize) << f.getFullPathName();
        ++files;
    }
    EXPECT_GE (files, 2) << "the main mix's halves";

    // The stop's summary counts what never reached the drive, and never
    // calls it nothing lost.
    main.stopRecordingNow();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! engine->recording.busy.load(); }, 30000))
        << "the take's finishing work ends";
    // The size is set before the update that shows the summary, because the checks on its place
    // and its lines further down measure this layout.
    main.setSize (1920, 1080);
    main.updateRecordingStatus();

    // Every file the take is kept as is a valid audio file, and the summary
    // counts them as the user finds them (Main's halves in ".parts").
    files = 0;
    for (const auto& f : takeFolder().findChildFiles (juce::File::findFiles, true, "*"))
    {
        // A file ending in ".part" would be a finishing step that broke off half way. The search
        // goes into sub-folders here, since with a full drive the main mix's halves can stay in
        // ".parts".
        EXPECT_FALSE (f.getFileName().endsWith (".part")) << f.getFullPathName();
        if (! f.hasFileExtension ("wav"))
            continue;
        // Counts the WAV files in the take and its sub-folders; the summary has to name the same
        // number further down.
        ++files;
        const auto parsed = halvo::parseWav (f.getFullPathName().toStdString());
        EXPECT_GT (f.getSize(), 0) << f.getFullPathName();
        ASSERT_TRUE (parsed.ok) << f.getFullPathName() << ": " << parsed.error;
        EXPECT_LE (halvo::audioEnd (parsed), parsed.fileSize) << f.getFullPathName();
    }
    auto& summary = main.getRecordingSummary();
    ASSERT_TRUE (summary.isVisible());
    const auto text = summary.getText();
    // A file without any marker is named; none points past its audio.
    for (const auto& f : takeFolder().findChildFiles (juce::File::findFiles, false, "*.wav"))
        if (halvo::cuePointCount (f.getFullPathName().toStdString()) == 0)
            EXPECT_TRUE (text.contains (f.getFileName())) << f.getFileName() << " has no markers, untold:\n" << text;
    EXPECT_TRUE (text.contains ("of each of the " + juce::String (files) + " files was not written")) << text;
    EXPECT_TRUE (text.contains ("Main as two mono files in the \".parts\" folder")) << text;
    EXPECT_FALSE (text.contains ("Nothing is lost")) << text;

    // The whole text is in the box, on as many lines as it takes, and the
    // box lies in the window above the strips.
    EXPECT_TRUE (main.getLocalBounds().contains (summary.getBounds())) << summary.getBounds().toString();
    EXPECT_GT (summary.getHeight(), 0);
    const auto lines = summary.getLines();
    EXPECT_GT (lines.size(), 2);
    // Works out the layout again from the summary's width and text, to check that the text area
    // ends inside the box and that each line fits its width.
    const auto layout = cindral::recsummary::layoutFor (summary.getWidth(), text, 100);
    EXPECT_LE (layout.text.getBottom(), summary.getHeight());
    for (const auto& line : lines)
        EXPECT_LE (cindral::recsummary::textFont().getStringWidthFloat (line), (float) layout.text.getWidth()) << line;
    // Wrapping puts line breaks in new places, so both texts are joined with spaces before they
    // are compared. They are equal only if each word is there, in the same order.
    EXPECT_EQ (lines.joinIntoString (" "), juce::StringArray::fromLines (text).joinIntoString (" ")) << "no word is lost";
    EXPECT_LE (summary.getBottom(), main.getStripViewport().getY());
    if (const char* shots = std::getenv ("PONDERA_SHOTS"))
    {
        const auto image = main.createComponentSnapshot (main.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (juce::File (juce::String (shots)).getChildFile ("full-drive-summary.png"));
        // A FileOutputStream on an existing file starts at its end. Going back to the start and
        // cutting the file there replaces an older picture instead of adding to it.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

//==============================================================================
TEST_F (RecordingControl, FocusMenuActsOnTheSelectionOrTheClickedChannel)
{
    auto& main = *controller;
    for (int c = 0; c < 8; ++c)
        engine->channels[(size_t) c]->name = "Input " + juce::String (c + 1);
    auto chosen = main.selection().channelsAndMarks();
    chosen.selected.clear();
    // Positions from zero, so these are the inputs named 3, 6 and 8. The menu below is opened on
    // 5, which belongs to the selection, and so acts on the three together.
    for (const int c : { 2, 5, 7 })
        chosen.selected.add (c);
    main.selection().setChannels (chosen);

    juce::Component anchor;
    main.showFocusMenu (5, anchor);
    ASSERT_EQ (fx->menus.size(), 1u);
    EXPECT_EQ (RecordedEffects::items (fx->menus.back().menu).front().text, "3 channels: vocal focus and crowd mics");
    fx->choose (3);   // Voice
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ (engine->channels[(size_t) c]->focus.load(), (c == 2 || c == 5 || c == 7) ? cindral::focus::Role::voice : cindral::focus::Role::automatic) << c;

    // Channel 4 is not selected, so the menu is for that channel alone and its title carries the
    // name "Input 5". The selection stays as it was and must not be changed by the choices that
    // follow.
    main.showFocusMenu (4, anchor);
    EXPECT_EQ (RecordedEffects::items (fx->menus.back().menu).front().text, "Input 5: vocal focus and crowd mics");
    fx->choose (7);   // Crowd
    // The last menu can be answered several times, as each call is a choice of its own. The depth
    // of channel 5 is checked as well, to show that this one reached just the clicked channel.
    fx->choose (cindral::focusmenu::depthBase + 3);
    EXPECT_EQ (engine->channels[4]->focus.load(), cindral::focus::Role::crowd);
    EXPECT_EQ (engine->channels[4]->crowdDepthDb.load(), 20.0f);
    EXPECT_EQ (engine->channels[5]->crowdDepthDb.load(), 10.0f);
    EXPECT_EQ (engine->channels[4]->focusRole.load(), cindral::focus::Role::crowd) << "roles are brought up to date at once";

    // From here on the items set values of the engine as a whole and not of channel 4, though they
    // sit in the same menu.
    fx->choose (cindral::focusmenu::focusOnId);
    EXPECT_FALSE (engine->focusOn.load());
    fx->choose (108);
    EXPECT_EQ (engine->focusLeadDb.load(), 8.0f);
    fx->choose (200);
    EXPECT_EQ (engine->focusVoicesDb.load(), 0.0f);
    fx->choose (cindral::focusmenu::holdBase + 3);
    EXPECT_EQ (engine->crowdHoldMs.load(), 3000.0f);
    fx->choose (cindral::focusmenu::modeBase + 2);
    EXPECT_EQ (engine->crowdMode.load(), 2);

    // Closed after the window went: nothing is written.
    main.showFocusMenu (1, anchor);
    // The function is copied out first, because the recorded screen is destroyed along with the
    // controller and `fx` points to nothing after the reset. The engine belongs to the fixture and
    // can still be read.
    auto late = fx->menus.back().chosen;
    controller.reset();
    late (1 + 1);
    EXPECT_EQ (engine->channels[1]->focus.load(), cindral::focus::Role::automatic);
}

TEST_F (RecordingControl, RoomLearnHearsTheSpeakersMicThroughTheEngine)
{
    auto& main = *controller;
    auto& pastor = *engine->channels[0];
    pastor.name = "Pastor";
    pastor.crowdKey = CrowdKey::yes;
    // The role and key settings are written straight into the channel here, without the menu, so
    // the engine has to be told to work out again which mics count.
    engine->updateFocusRoles();
    const auto before = engine->crowdThresholdDb.load();

    juce::Component anchor;
    main.showFocusMenu (0, anchor);
    fx->choose (cindral::focusmenu::learnRoom);
    EXPECT_EQ (engine->learnState.load(), 1);
    ASSERT_EQ (fx->delayed.size(), 1u);
    // 0.4 s more than the five seconds of listening, so the result is looked at only after the
    // listening should have ended.
    EXPECT_EQ (fx->delayed[0].ms, 5400);

    // The room at about -30 dBFS on every input for the five seconds.
    play (5.3, 0.0316f);
    EXPECT_EQ (engine->learnState.load(), 2);
    const auto heard = engine->learnMaxDb.load();
    EXPECT_NEAR (heard, -30.0f, 3.0f);
    // The expected value comes from the same function the window uses, applied to what the engine
    // heard. The test thus checks that the result is carried over, whatever the exact level was.
    const auto expected = cindral::focusmenu::learnedThreshold (heard);
    ASSERT_TRUE (expected.has_value());
    EXPECT_EQ (engine->crowdThresholdDb.load(), before) << "nothing changes before the learn is taken";
    // The engine only measures. This delayed step takes the result, sets the threshold, shows the
    // message and brings the state back to 0.
    fx->delayed[0].work();
    EXPECT_EQ (engine->learnState.load(), 0);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages.back().first, "Crowd mics");
    EXPECT_EQ (fx->messages.back().second, "Learned: the pastor counts as speaking above " + juce::String (*expected) + " dB.");
    EXPECT_EQ (engine->crowdThresholdDb.load(), (float) *expected);

    // No audio comes: the warning after 5.4 s, the threshold kept.
    fx->delayed.clear();
    // The list was cleared, so delayed[0] below belongs to this second learn. No audio is played
    // in between, which is the case the warning is for.
    main.crowdLearn();
    fx->delayed[0].work();
    EXPECT_EQ (fx->messages.back().second,
               "Nothing came through the mics that key the crowd. Open the pastor's mic (and make it a Lead, or set Keys the crowd to Yes), then try again.");
    EXPECT_EQ (engine->crowdThresholdDb.load(), (float) *expected);
}

//==============================================================================
TEST_F (RecordingControl, RecordAndMarkerKeys)
{
    auto& keys = engine->userKeys;
    keys.keys[0].kind = cindral::UserKey::Kind::record;
    keys.keys[1].kind = cindral::UserKey::Kind::marker;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // With no take running the marker key explains itself in the banner and starts nothing; the
    // take further down begins with the first key.
    keys.press (*engine, 1, now());
    EXPECT_EQ (controller->getBanner().getTitle(), "Not recording");
    EXPECT_EQ (controller->getBanner().getDetail(), "A marker goes into a recording.");

    // The record key has no menu to choose a mode from, so it uses the one set for the next take.
    // Main mix only is set here and must still be set after the start.
    controller->recording().setMultitrackNext (false);
    keys.press (*engine, 0, now());
    keys.release (*engine, 0);
    ASSERT_TRUE (engine->recording.isTakeRunning());
    EXPECT_FALSE (controller->recording().multitrackNext());
    EXPECT_TRUE (keys.isLit (*engine, 0));

    keys.press (*engine, 1, now());
    // The time of a press is handed in, so the test can place presses one and two seconds later
    // without waiting for them.
    keys.press (*engine, 1, now() + 1000.0);
    EXPECT_EQ (controller->getBanner().getTitle(), "Marker 2 added");
    EXPECT_EQ (engine->recording.markers.back().name, "Marker 2");

    keys.press (*engine, 0, now() + 2000.0);
    // Stopping by key asks first, just as the menu does, so a stray press cannot end a take.
    ASSERT_EQ (fx->questions.size(), 1u);
    EXPECT_EQ (fx->questions.back().question.title, "Stop recording?");
    fx->answer (0);
    EXPECT_FALSE (engine->recording.isTakeRunning());
}

TEST_F (RecordingControl, ClosingTheKeyEditorByItsTitleBarEndsLearning)
{
    auto& main = *controller;
    // This test needs a real window with a title bar, which the recorded screen does not open.
    // What the call returns is held until the test ends.
    const auto recorder = main.useEffects (cindral::makeScreenEffects());   // its real title bar
    main.showUserKeyEditor (3);
    testing_support::settleMessages (60);
    auto* editor = dynamic_cast<cindral::UserKeyEditor*> (main.midiKeys().editor());
    ASSERT_NE (editor, nullptr);
    editor->onLearn (3);
    // Learning has to be under way before the window is closed; otherwise the -1 at the end would
    // hold without the close having done anything.
    ASSERT_EQ (main.midiKeys().learningKey(), 3);
    auto* window = editor->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    // Does what a click on the title bar's close button does. The editor may be gone after the
    // messages have settled, so the last check asks for it anew and does not use the `editor`
    // pointer again.
    window->closeButtonPressed();
    testing_support::settleMessages (60);
    EXPECT_EQ (main.midiKeys().learningKey(), -1);
    EXPECT_EQ (main.midiKeys().editor(), nullptr);
}
} // namespace main_test
