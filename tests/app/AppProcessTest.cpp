// The application as a user starts it, each run with a HOME of its own.

#include "AppRunSupport.h"

#include "engine/AudioEngine.h"
#include "halvoui/Skin.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "ui/Theme.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <regex>

// The application holds JUCE's one-instance lock in /var/tmp and listens on
// the remote's 8420-8429: another Pondera or another program on the machine
// must not decide these tests (see TestMain.cpp).
PONDERA_TESTS_OWN_THEIR_LOCK_FOLDER
PONDERA_TESTS_OWN_THEIR_NETWORK

#define SKIP_WITHOUT_DISPLAY() \
    if (! haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)"

TEST (AppProcess, FirstRunCreatesSettingsAndQuitsCleanlyWithTheMixAutosaved)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.start ({ "--demo", "4" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    // True only for an exit with status 0 within 20 s, so a hang and a crash both fail here.
    // EXPECT lets the checks of the files below run all the same.
    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
    EXPECT_FALSE (app.markerFile().exists()) << "a clean exit removes the marker";
    EXPECT_TRUE (app.autosaveFile().existsAsFile());
    EXPECT_TRUE (app.autosaveFile().loadFileAsString().contains ("CindralSession"));

    const auto settings = juce::parseXML (app.settingsFile());
    // parseXML gives null for a missing file as well as for a broken one, and the loop below reads
    // through this pointer, hence ASSERT.
    ASSERT_NE (settings, nullptr) << "settings written at shutdown";
    bool setupDone = false;
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "setupDone")
            setupDone = value->getStringAttribute ("val") == "1";
    EXPECT_TRUE (setupDone);
    EXPECT_FALSE (settings->toString().contains ("audioDevice")) << "a demo run leaves the saved device alone";
    EXPECT_FALSE (app.errors().contains ("safe mode"));
}

TEST (AppProcess, ADemoRunLeavesTheSavedDeviceAsItWas)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    const juce::String saved = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Desk USB\" audioInputDeviceName=\"Desk USB\" audioDeviceRate=\"96000.0\"/>";
    // PropertiesFile keeps a value that is itself XML as a child element of VALUE, not in the val
    // attribute, and getXmlValue reads it back from there.
    ASSERT_TRUE (app.settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioDevice\">"
                                                     + saved + "</VALUE></PROPERTIES>"));

    ASSERT_TRUE (app.start ({ "--demo" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit());

    juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
    const auto device = settings.getXmlValue ("audioDevice");
    ASSERT_NE (device, nullptr);
    // The false makes the order of the attributes count too, so a device entry written anew in
    // another order would fail.
    EXPECT_TRUE (device->isEquivalentTo (juce::parseXML (saved).get(), false)) << device->toString();
    // Without this the device check proves little: a file the run never wrote would still hold the
    // planted device.
    EXPECT_TRUE (settings.getBoolValue ("setupDone", false)) << "the settings were written at the quit";
}

// Three runs share one HOME, so each meets what the one before left: the first is killed and
// leaves its marker, the second finds the marker and reports safe mode, and its clean quit removes
// it, so the third starts normally.
TEST (AppProcess, AKilledRunMakesTheNextStartSafeModeAndACleanOneEndsIt)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    juce::String why;

    ASSERT_TRUE (app.start ({ "--demo" }));
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    app.kill();
    EXPECT_TRUE (app.markerFile().existsAsFile()) << "a run killed from outside leaves its marker";

    ASSERT_TRUE (app.start ({ "--demo" }));
    // waitUntilRunning would be no use here: the killed run's marker is still there, so it would
    // answer true at once. The log line is the proof that this start took notice of the marker.
    ASSERT_TRUE (waitFor ([&] { return app.errors().contains ("safe mode"); }, 30000)) << app.errors();
    EXPECT_TRUE (app.quit()) << app.errors();
    EXPECT_FALSE (app.markerFile().exists());

    ASSERT_TRUE (app.start ({ "--demo" }));
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit());
    // The shell empties stderr.txt at each start, so errors() holds the third run alone and the
    // second run's "safe mode" can't fail this line.
    EXPECT_FALSE (app.errors().contains ("safe mode")) << app.errors();
}

TEST (AppProcess, AnUnreadableAutosaveIsKeptAsideNotOverwritten)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    ASSERT_TRUE (app.autosaveFile().replaceWithText ("<half a session, the disk filled up"));

    ASSERT_TRUE (app.start ({ "--demo" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit());

    const auto aside = app.dataFolder().findChildFiles (juce::File::findFiles, false, "Autosave unreadable *.pondera");
    ASSERT_EQ (aside.size(), 1) << app.filesWritten().joinIntoString ("\n");
    EXPECT_EQ (aside[0].loadFileAsString(), "<half a session, the disk filled up");
    EXPECT_TRUE (app.autosaveFile().loadFileAsString().contains ("CindralSession")) << "the new autosave is a session";
    EXPECT_TRUE (app.errors().contains (aside[0].getFileName())) << app.errors();
}

// Two generations are planted: a newest one cut short and a whole one before it. The name "Older"
// marks the good one and is followed from this engine through its file and the application's run
// to the autosave written at the quit.
TEST (AppProcess, ADamagedNewestAutosaveGivesWayToTheOneBeforeIt)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    // The generation before: a mix of three channels, the first named "Older".
    const auto previous = app.dataFolder().getChildFile ("Autosave previous.pondera");
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.setChannelCount (3);
        engine.channels[0]->name = "Older";
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), previous));
    }
    // Month 11 is December, as juce::Time counts months from 0, and the last argument reads the
    // time as UTC. The log line names the time of the restored file, so it is pinned here to make
    // the expected text known; toString gives local time, and the child inherits this test's
    // environment.
    const juce::Time savedAt (2026, 11, 16, 21, 40, 0, 0, false);
    ASSERT_TRUE (previous.setLastModificationTime (savedAt));
    ASSERT_TRUE (app.autosaveFile().replaceWithText ("<CindralSession version=\"3\"><Channel index=\"0\" na"));

    ASSERT_TRUE (app.start ({ "--demo" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit());

    const auto aside = app.dataFolder().findChildFiles (juce::File::findFiles, false, "Autosave unreadable *.pondera");
    ASSERT_EQ (aside.size(), 1) << app.filesWritten().joinIntoString ("\n");
    EXPECT_TRUE (app.errors().contains ("Restored the autosave of " + savedAt.toString (true, true))) << app.errors();

    // The mix that ran, and was autosaved at the quit, is the older one.
    cindral::AudioEngine restored;
    EXPECT_TRUE (cindral::session::restore (restored, cindral::session::loadFromFile (app.autosaveFile())).isEmpty());
    EXPECT_EQ (restored.channels[0]->name, "Older");
    EXPECT_TRUE (previous.loadFileAsString().contains ("Older")) << "the good generation stays the one before";
}

// Neither generation can be read, so there is nothing to restore. Both must survive under names of
// their own, and the box must name them and tell what the empty mix does with the inputs.
TEST (AppProcess, WhenNoAutosaveReadsBothAreKeptAsideNamedAndTheBoxSaysWhatIsHeard)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    const auto previous = app.dataFolder().getChildFile ("Autosave previous.pondera");
    ASSERT_TRUE (app.autosaveFile().replaceWithText ("<CindralSession version=\"3\"><Channel index=\"0\" na"));
    ASSERT_TRUE (previous.replaceWithText ("<half of the one before"));
    // Pondera's own empty mix as a mixer: every channel to Main.
    ASSERT_TRUE (app.settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                                     "<VALUE name=\"routing.mode\" val=\"mixer\"/></PROPERTIES>"));

    ASSERT_TRUE (app.start ({ "--demo", "4" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    // The marker doesn't prove that the box has come up, so the test waits for the box's line in
    // the log; quitting earlier could end the run without it.
    ASSERT_TRUE (waitFor ([&] { return app.errors().contains ("Start-up box"); }, 20000)) << app.errors();
    EXPECT_TRUE (app.quit());

    const auto newestAside = app.dataFolder().findChildFiles (juce::File::findFiles, false, "Autosave unreadable *.pondera");
    const auto previousAside = app.dataFolder().findChildFiles (juce::File::findFiles, false, "Autosave previous unreadable *.pondera");
    ASSERT_EQ (newestAside.size(), 1) << app.filesWritten().joinIntoString ("\n");
    ASSERT_EQ (previousAside.size(), 1) << "the generation before is kept too\n" << app.filesWritten().joinIntoString ("\n");
    EXPECT_TRUE (newestAside[0].loadFileAsString().startsWith ("<CindralSession version=\"3\"><Channel"));
    EXPECT_EQ (previousAside[0].loadFileAsString(), "<half of the one before") << "kept as it was, not written over";

    // Cuts the box's text out of its log line, from after the title to the end of the line. A box
    // with another title leaves this empty, and the first check below then fails and prints the
    // whole log.
    const auto log = app.errors();
    const auto box = log.fromFirstOccurrenceOf ("Start-up box \"Couldn't restore your session\": ", false, false)
                        .upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (box.startsWith ("Neither autosaved session is a Pondera session")) << log;
    EXPECT_TRUE (box.contains (newestAside[0].getFileName())) << box;
    EXPECT_TRUE (box.contains (previousAside[0].getFileName())) << box;
    EXPECT_TRUE (box.contains ("inputs go to Main L/R")) << box;
}

// Joins two of the cases above: an earlier autosave is restored after a run that did not end
// cleanly. The planted marker stands for the killed run, so no first run is needed.
TEST (AppProcess, AfterAnUncleanExitTheEarlierAutosaveBoxSaysThePluginsAreHeldBack)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.setChannelCount (3);
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine),
                                                   app.dataFolder().getChildFile ("Autosave previous.pondera")));
    }
    ASSERT_TRUE (app.autosaveFile().replaceWithText ("<CindralSession version=\"3\"><Channel index=\"0\" na"));
    ASSERT_TRUE (app.markerFile().replaceWithText ("2026-12-17T09:00:00.000Z"));   // the last run was killed

    ASSERT_TRUE (app.start ({ "--demo" }));
    ASSERT_TRUE (waitFor ([&] { return app.errors().contains ("Start-up box"); }, 30000)) << app.errors();
    EXPECT_TRUE (app.quit());

    const auto log = app.errors();
    const auto box = log.fromFirstOccurrenceOf ("Start-up box \"Restored an earlier autosave\": ", false, false)
                        .upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (box.contains ("third-party plugins are held back for safety. Click SAFE MODE in the top bar")) << log;
}

// --shot takes a file and a delay in seconds, here 1, and the application quits by itself after
// the picture. So the test waits for the exit and sends no signal.
TEST (AppProcess, ShotWritesTheMainWindowAndQuits)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    const auto picture = app.home.getChildFile ("window.png");
    ASSERT_TRUE (app.start ({ "--demo", "--shot", picture.getFullPathName(), "1" }));
    ASSERT_TRUE (app.waitForExit (30000)) << "did not quit after the picture";
    EXPECT_EQ (app.exitStatus(), 0) << app.errors();
    EXPECT_FALSE (app.markerFile().exists()) << "the picture run ends like any clean quit";

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1440);
    EXPECT_EQ (image.getHeight(), 900);

    if (const char* keep = std::getenv ("PONDERA_SHOT_COPY"))
        picture.copyFileTo (juce::File (keep));
}

TEST (AppProcess, QuittingWithTheQuickSetupOpenEndsCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    // The quick setup opens on the loop's first turn, long before the
    // picture: the quit after it meets the window (and its device selector)
    // still open. Under the address sanitizer a window left to the
    // framework's last clean-up would reach into the deleted engine.
    AppRun app;
    const auto picture = app.home.getChildFile ("window.png");
    ASSERT_TRUE (app.start ({ "--demo", "--setup", "--shot", picture.getFullPathName(), "1" }));
    ASSERT_TRUE (app.waitForExit (30000)) << "did not quit after the picture";
    // An address sanitizer report ends the process with a status other than 0, and its text goes
    // to stderr, which is printed here.
    EXPECT_EQ (app.exitStatus(), 0) << app.errors();
    EXPECT_TRUE (picture.existsAsFile());
    EXPECT_FALSE (app.markerFile().exists()) << "the run ended like any clean quit";
}

// Writes a skin number into the settings, lets the application draw its window, and compares one
// background pixel with the theme's own colour for the expected skin. 7 must show as 4, -1 as 0,
// and 4 as itself.
TEST (AppProcess, TheSavedSkinIsCappedAtTheLastAndNeverBelowTheFirst)
{
    SKIP_WITHOUT_DISPLAY();

    // The background the window must show under a skin, from the theme itself.
    auto backgroundUnder = [] (int kind)
    {
        // The skin is state shared by the whole test process, so the lambda copies the colour and
        // then puts dark back, or later code would find another skin. The colour is read only
        // after applySkin.
        cindral::theme::startUp();
        halvoui::setSkin (halvoui::skinFromNumber (kind));
        cindral::theme::applySkin();
        const auto colour = cindral::theme::colour::bg0;
        halvoui::setSkin (halvoui::SkinKind::dark);
        cindral::theme::applySkin();
        return colour;
    };
    // If the two backgrounds were equal, a window in the wrong skin would pass the cases below.
    ASSERT_NE (backgroundUnder (4), backgroundUnder (0)) << "the two skins must be told apart";

    const std::pair<int, int> cases[] = { { 7, 4 }, { -1, 0 }, { 4, 4 } };
    for (const auto& [saved, shown] : cases)
    {
        AppRun app;
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (app.settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\""
                                                         + juce::String (saved) + "\"/></PROPERTIES>"));
        const auto picture = app.home.getChildFile ("skin.png");
        ASSERT_TRUE (app.start ({ "--demo", "--no-welcome", "--shot", picture.getFullPathName(), "1" }));
        ASSERT_TRUE (app.waitForExit (30000));

        const auto image = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (image.isValid()) << "skin " << saved;
        // The window's left margin, beside the strip panel: only the background is painted there.
        EXPECT_EQ (image.getPixelAt (12, 450).getARGB(), backgroundUnder (shown).getARGB()) << "skin " << saved;
    }
}

// As the last word, "--shot" has no path: the run makes no picture but still quits, after the
// default delay of 4 s.
TEST (AppProcess, ShotWithoutAFileStillQuits)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.start ({ "--demo", "--shot" }));
    ASSERT_TRUE (app.waitForExit (30000));
    EXPECT_EQ (app.exitStatus(), 0);
    EXPECT_TRUE (app.home.findChildFiles (juce::File::findFiles, false, "*.png").isEmpty());
}

TEST (AppProcess, PaintBenchPrintsOneLineAndQuits)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    ASSERT_TRUE (app.start ({ "--demo" }, { "CINDRAL_PAINT_BENCH=1" }));
    ASSERT_TRUE (app.waitForExit (40000)) << "did not quit after the bench";
    EXPECT_EQ (app.exitStatus(), 0);

    const auto output = app.output();
    // regex_match needs the whole output to fit, so one more line on stdout fails. "PAINT_BENCH
    // 3.27 ms per full redraw" and a line end passes; "3.2" doesn't, as two decimals are asked
    // for.
    const std::regex line ("^PAINT_BENCH [0-9]+\\.[0-9]{2} ms per full redraw\n$");
    EXPECT_TRUE (std::regex_match (output.toStdString(), line)) << "[" << output << "]";
}

TEST (AppProcess, SandboxChildWithoutAHostExitsAtOnceAndWritesNothing)
{
    // Children start freely beside one another (no single-instance lock) and
    // never touch the settings, the marker or telemetry.
    for (const char* argument : { "--cindral-sandbox:", "--cindral-sandbox:p1234abcd", "x --cindral-sandbox" })
    {
        AppRun child;
        // fromTokens splits at blanks, so the third case becomes two arguments with the option in
        // second place. A fresh AppRun for each case means that a file found belongs to that
        // child.
        ASSERT_TRUE (child.start (juce::StringArray::fromTokens (argument, false)));
        ASSERT_TRUE (child.waitForExit (15000)) << argument;
        EXPECT_EQ (child.exitStatus(), 0) << argument;
        EXPECT_TRUE (child.filesWritten().isEmpty()) << argument << ": " << child.filesWritten().joinIntoString (", ");
    }
}

// The two runs have separate HOMEs but the same lock folder, so the second meets the first one's
// lock. It must leave no file in its own HOME, not even a marker.
TEST (AppProcess, ASecondStartEndsQuietlyAndLeavesTheFirstAlone)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun first;
    ASSERT_TRUE (first.start ({ "--demo" }));
    juce::String why;
    ASSERT_TRUE (first.waitUntilRunning (why)) << why;
    // The second run has another HOME, so a change in this text would come from the first one
    // reacting to the other start.
    const auto markerText = first.markerFile().loadFileAsString();

    AppRun second;
    ASSERT_TRUE (second.start ({ "--demo" }));
    ASSERT_TRUE (second.waitForExit (15000)) << "the second instance kept running";
    EXPECT_EQ (second.exitStatus(), 0);
    EXPECT_TRUE (second.filesWritten().isEmpty()) << second.filesWritten().joinIntoString (", ");

    EXPECT_TRUE (first.waitForExit (0) == false) << "the first one still runs";
    EXPECT_EQ (first.markerFile().loadFileAsString(), markerText);
    EXPECT_TRUE (first.quit());
}

// JUCE made a String from an argument or a folder listing by counting the
// characters up to a decoded NUL and copying the bytes up to the real one:
// an overlong NUL (C0 80) in a name aborted the start ("malloc(): corrupted
// top size"). The name is repaired now and the start ends normally.
TEST (AppProcess, AnArgumentHoldingAnOverlongNulStartsAndQuitsCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    AppRun app;
    // The backslashes reach the shell's printf as text, and it turns \300\200 into the bytes C0
    // 80. The 60 letters and the ending after them lie between the decoded NUL and the real one:
    // the bytes that a count stopping at the first leaves out.
    ASSERT_TRUE (app.startWithArgumentBytes ({ "--demo", "4" }, "/media/stick/Show\\300\\200" + juce::String::repeatedString ("a", 60) + ".pondera"));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
}

// Anyone may name a file in /dev/shm, and every start lists it to remove what
// a dead host's workers left there.
TEST (AppProcess, AFileInSharedMemoryNamedWithAnOverlongNulLetsTheStartRun)
{
    SKIP_WITHOUT_DISPLAY();
    {
        // Tries unshare alone with a command that does nothing. On a machine that forbids it the
        // application would never start, and that would look like the failure this test is for.
        platform::ChildProcess probe;
        if (! probe.start ({ "/usr/bin/unshare", "--mount", "--map-root-user", "/bin/true" }) || ! probe.waitForExit (10000)
            || probe.getExitStatus() != 0)
            GTEST_SKIP() << "this machine does not let the test give the application a /dev/shm of its own";
    }

    AppRun app;
    ASSERT_TRUE (app.startWithSharedMemoryFile ({ "--demo", "4" }, "sem.cd\\300\\200" + juce::String::repeatedString ("a", 100)));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
}
