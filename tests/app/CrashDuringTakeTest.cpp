// A take cut short by a kill of the application: the next start repairs it,
// tells the user in the real window, and records again.

#include "AppRunSupport.h"
#include "JackServerTest.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "recording/Recording.h"
#include "recording/TrackNames.h"
#include "recording/WavFile.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include <juce_graphics/juce_graphics.h>

namespace
{
juce::Array<juce::File> wavsUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.wav");
}

/** The longest upright run of pixels close to `colour` in any one column:
    the banner's tone bar is a 5 px wide, full-height stripe. */
int longestColumnRun (const juce::Image& image, juce::Colour colour)
{
    int best = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int run = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto p = image.getPixelAt (x, y);
            const int d = std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                        + std::abs (p.getBlue() - colour.getBlue());
            run = d < 30 ? run + 1 : 0;
            best = std::max (best, run);
        }
    }
    return best;
}
} // namespace

using CrashDuringATake = JackServerTest;

TEST_F (CrashDuringATake, TheNextStartShowsTheRepairInTheWindowAndRecordsAgain)
{
    // The first run records a real take on the server: one the launch repair
    // of an empty "cut short" folder starts by itself 1.5 s after the start.
    AppRun app;
    const auto recordings = app.home.getChildFile ("Recordings");
    const auto seed = recordings.getChildFile ("Seed");
    ASSERT_TRUE (seed.createDirectory());
    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        setJackDevice (settings, "system");
        settings.setValue ("setupDone", true);
        settings.setValue ("recordingsFolder", recordings.getFullPathName());
        settings.setValue ("recording.active", seed.getFullPathName());
        settings.setValue ("recording.multitrack", true);
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    ASSERT_TRUE (app.start ({ "--no-welcome" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    juce::File take;
    const bool recorded = waitFor ([&]
    {
        for (const auto& f : wavsUnder (recordings))
            if (! f.isAChildOf (seed) && f.getSize() > 48000 * 3 * 3)
            {
                take = f.getParentDirectory().getFileName() == ".parts" ? f.getParentDirectory().getParentDirectory()
                                                                          : f.getParentDirectory();
                return true;
            }
        return false;
    }, 60000);
    ASSERT_TRUE (recorded) << "no take grew past three seconds\n" << app.errors();

    app.kill();   // SIGKILL during the take
    ASSERT_TRUE (app.markerFile().existsAsFile()) << "a killed run leaves its marker";

    // The session that comes back is older than the take: none of its
    // channels armed, as an autosave from before they were armed.
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        for (auto& channel : engine.channels)
            channel->armed = false;
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), app.autosaveFile()));
    }
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    const auto killedTracks = cindral::recordedSources (take.getFullPathName().toStdString());
    ASSERT_GT (killedTracks.size(), 2u) << "the killed take recorded channels beside Main";

    // The second run: the picture of the real window 6 s after the start,
    // when the repaired take's finishing and the new take have both begun.
    const auto picture = app.home.getChildFile ("after-the-kill.png");
    ASSERT_TRUE (app.start ({ "--no-welcome", "--shot", picture.getFullPathName(), "6" }));
    ASSERT_TRUE (app.waitForExit (60000)) << "did not quit after the picture";
    EXPECT_EQ (app.exitStatus(), 0) << app.errors();
    if (const char* keep = std::getenv ("PONDERA_SHOT_COPY"))
        picture.copyFileTo (juce::File (keep));

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    cindral::theme::startUp();
    const int amberBar = longestColumnRun (image, cindral::theme::colour::amber);
    const int greenBar = longestColumnRun (image, cindral::theme::colour::green);
    EXPECT_GE (amberBar, 30) << "the amber repair banner is on screen";
    EXPECT_LT (greenBar, 30) << "no green \"ready\" banner in its place";

    // The take that was cut short is readable again, and a new one began.
    for (const auto& f : wavsUnder (take))
    {
        const auto parsed = halvo::parseWav (f.getFullPathName().toStdString());
        EXPECT_TRUE (parsed.ok) << f.getFullPathName();
        EXPECT_LE (parsed.dataOffset + parsed.dataBytes, parsed.fileSize) << f.getFullPathName();
        EXPECT_GT (parsed.dataBytes, 48000u * 3 * 2) << f.getFullPathName();
    }
    int takes = 0;
    juce::File again;
    for (const auto& folder : recordings.findChildFiles (juce::File::findDirectories, false))
    {
        takes += folder != seed ? 1 : 0;
        if (folder != seed && folder != take)
            again = folder;
    }
    EXPECT_EQ (takes, 2) << "the cut-short take and the one recorded again";

    // The take after the crash records what the killed one recorded, not
    // what the older session has armed.
    const auto againTracks = cindral::recordedSources (again.getFullPathName().toStdString());
    std::cout << "[ measured ] the killed take recorded " << killedTracks.size() << " tracks, the one after it "
              << againTracks.size() << "\n";
    ASSERT_EQ (againTracks.size(), killedTracks.size());
    for (size_t i = 0; i < killedTracks.size(); ++i)
    {
        EXPECT_EQ (againTracks[i].input, killedTracks[i].input) << i;
        EXPECT_EQ (againTracks[i].name, killedTracks[i].name) << i;
        EXPECT_EQ (againTracks[i].tag, killedTracks[i].tag) << i;
    }
}
