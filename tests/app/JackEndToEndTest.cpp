// Real audio through the whole application: a JACK server of the test's own
// (dummy driver, its own server name so that tests never meet), Pondera on
// that server with a session that sets a channel's gain, and a small JACK
// client that plays a tone into Pondera's input and records its outputs.

#include "AppRunSupport.h"
#include "JackServerTest.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "model/SessionRestore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr float channelFaderDb = -9.0f;

/** The output level the engine gives a 1 kHz tone on channel 1 under a
    session, computed in this process through the same callback the device
    drives: the reference the application's real run must match. */
double referenceGain (cindral::AudioEngine& engine)
{
    constexpr int block = 256;
    double inSum = 0.0, outSum = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        juce::AudioBuffer<float> in (2, block), out (2, block);
        in.clear();
        for (int i = 0; i < block; ++i)
            in.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) (b * block + i) / 48000.0f));
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        if (b >= 200)
            for (int i = 0; i < block; ++i)
            {
                inSum += (double) in.getSample (0, i) * in.getSample (0, i);
                outSum += (double) out.getSample (0, i) * out.getSample (0, i);
            }
    }
    return std::sqrt (outSum / inSum);
}

/** Plays a tone into the application's input 1 for two seconds and
    records its outputs 1-2; false when the probe could not measure. */
bool probeTwoSeconds (juce::String& report)
{
    juce::ChildProcess probe;
    if (! probe.start (juce::StringArray { PONDERA_JACKPROBE_PATH, "Pondera", "2" }))
        return false;
    report = probe.readAllProcessOutput();
    return probe.getExitCode() == 0;
}

} // namespace

using JackEndToEnd = JackServerTest;

TEST_F (JackEndToEnd, AToneCrossesTheApplicationWithTheSessionsGainAndTheMixIsAutosavedOnQuit)
{
    AppRun app;

    // The session: channel 1 at -9 dB, channel 2 muted. The device: the
    // server's own "system" ports, saved as a run without an input device
    // leaves it (JUCE would then open no input at all).
    double expected = 0.0;
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.channels[0]->faderDb = channelFaderDb;
        engine.channels[1]->mute = true;
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), app.autosaveFile()));
        expected = referenceGain (engine);
    }
    ASSERT_LT (juce::Decibels::gainToDecibels (expected), -6.0) << "the session's gain shows in the reference";

    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        setJackDevice (settings, {});
        settings.setValue ("setupDone", true);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    ASSERT_TRUE (app.start ({}));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    juce::String report;
    ASSERT_TRUE (probeTwoSeconds (report)) << report << "\n" << app.errors();

    const auto played = numberAfter (report, "PLAYED_RMS");
    const auto out1 = numberAfter (report, "OUT1_RMS");
    const auto out2 = numberAfter (report, "OUT2_RMS");
    ASSERT_GT (played, 0.3) << report;
    ASSERT_GT (out1, 0.0) << "no signal came back: " << report << "\n" << app.errors();

    const auto measuredDb = juce::Decibels::gainToDecibels (out1 / played);
    std::cout << "through the application " << measuredDb << " dB, in this process "
              << juce::Decibels::gainToDecibels (expected) << " dB\n";
    EXPECT_NEAR (measuredDb, juce::Decibels::gainToDecibels (expected), 0.25) << report;
    EXPECT_NEAR (out2, out1, out1 * 0.03) << "a centred mono channel sounds equally on both sides";

    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
    EXPECT_FALSE (app.markerFile().exists());

    // The autosave written at the quit holds the session's gain, and the
    // device the run used.
    cindral::AudioEngine restored;
    const auto failed = cindral::session::restore (restored, cindral::session::loadFromFile (app.autosaveFile()));
    EXPECT_TRUE (failed.isEmpty()) << failed.joinIntoString ("\n");
    EXPECT_FLOAT_EQ (restored.channels[0]->faderDb.load(), channelFaderDb);
    EXPECT_TRUE (restored.channels[1]->mute.load());
    EXPECT_TRUE (app.settingsFile().loadFileAsString().contains ("JACK"));
}

TEST_F (JackEndToEnd, WithNoAutosaveReadableTheBoxSaysWhatTheRoomHearsOnceTheDeviceHasOpened)
{
    AppRun app;
    ASSERT_TRUE (app.dataFolder().createDirectory());
    // Both autosaves cut in half, and "Mix in Pondera" chosen: Pondera's own
    // empty mix plays every input through Main on outputs 1-2.
    ASSERT_TRUE (app.autosaveFile().replaceWithText ("<CindralSession version=\"3\"><Channel index=\"0\" na"));
    ASSERT_TRUE (app.dataFolder().getChildFile ("Autosave previous.pondera").replaceWithText ("<CindralSession version=\"3\"><Chan"));
    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        setJackDevice (settings, {});
        settings.setValue ("setupDone", true);
        settings.setValue ("routing.mode", "mixer");
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    ASSERT_TRUE (app.start ({ "--no-welcome" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    // What the outputs carry while the box is up.
    juce::String report;
    ASSERT_TRUE (probeTwoSeconds (report)) << report << "\n" << app.errors();
    const auto out1 = numberAfter (report, "OUT1_RMS");
    const auto played = numberAfter (report, "PLAYED_RMS");

    // The box is brought up to date about three times a second.
    waitFor ([&] { return app.errors().contains ("Main plays on outputs"); }, 5000);
    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();

    // Every wording of the box, in the order it was shown: the first was
    // worked out before the device had opened.
    const auto log = app.errors();
    juce::StringArray wordings;
    const juce::String boxLine = "Start-up box \"Couldn't restore your session\"";
    for (const auto& line : juce::StringArray::fromLines (log))
    {
        if (! line.startsWith (boxLine))
            continue;
        const auto rest = line.substring (boxLine.length());
        wordings.add (rest.startsWith (": ") ? rest.substring (2) : rest.fromFirstOccurrenceOf (" now says: ", false, false));
    }
    ASSERT_FALSE (wordings.isEmpty()) << log;
    std::cout << "[ measured ] outputs 1: " << juce::Decibels::gainToDecibels (out1 / juce::jmax (1.0e-9, played))
              << " dB of the tone; the box said:\n";
    for (const auto& w : wordings)
        std::cout << "  " << w << "\n";

    ASSERT_GT (out1, played * 0.5) << "the tone on input 1 is heard on output 1\n" << report;
    const auto last = wordings[wordings.size() - 1];
    EXPECT_FALSE (last.contains ("nothing goes to Main")) << "the box says the opposite of what is heard:\n" << log;
    EXPECT_TRUE (last.contains ("inputs go to Main L/R")) << last;
    EXPECT_TRUE (last.contains ("Main plays on outputs 1-2")) << last;
}
