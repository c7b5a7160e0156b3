// The audio server dying during a show: Pondera on a JACK server of the
// test's own, recording, with a tone going through it; the server is killed
// and started again under the same name. The user is told at once, the take
// ends with valid files, and Pondera comes back on the server by itself.

#include "AppRunSupport.h"
#include "JackServerTest.h"
#include "TakeCheck.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <iostream>

namespace
{
/** The RMS that came back on the application's first output while the probe
    played a tone into its first input for `seconds`; -1 when it could not run. */
double toneThrough (const juce::String& client, double seconds, juce::String& report)
{
    juce::ChildProcess probe;
    if (! probe.start (juce::StringArray { PONDERA_JACKPROBE_PATH, client, juce::String (seconds) }))
        return -1.0;
    report = probe.readAllProcessOutput();
    if (probe.getExitCode() != 0)
        return -1.0;
    return numberAfter (report, "OUT1_RMS");
}

bool settingsHold (const AppRun& app, const juce::String& key)
{
    juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
    return settings.containsKey (key);
}

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}
} // namespace

using DeviceLoss = JackServerTest;

TEST_F (DeviceLoss, AKilledJackServerIsToldEndsTheTakeAndPonderaReturnsWithIt)
{
    AppRun app;
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.channels[0]->name = "Pastor";
        engine.channels[0]->armed = true;
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), app.autosaveFile()));
    }

    // A take cut short by the last run: the launch repair records again at
    // once, which is how this test gets a take running without a click.
    const auto recordings = app.home.getChildFile ("Takes");
    const auto cutShort = recordings.getChildFile ("Cut short");
    ASSERT_TRUE (cutShort.createDirectory());
    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        setJackDevice (settings, {});
        settings.setValue ("setupDone", true);
        settings.setValue ("recordingsFolder", recordings.getFullPathName());
        settings.setValue ("recording.active", cutShort.getFullPathName());
        settings.setValue ("recording.multitrack", true);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    ASSERT_TRUE (app.start ({ "--no-welcome" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    juce::File take;
    ASSERT_TRUE (waitFor ([&]
    {
        for (const auto& folder : recordings.findChildFiles (juce::File::findDirectories, false))
            if (folder != cutShort && ! wavsIn (folder).isEmpty())
                take = folder;
        return take != juce::File() && settingsHold (app, "recording.active");
    }, 30000)) << "no take started\n" << app.errors();

    // The tone goes through; the probe finds the application under its own name.
    juce::String report;
    const auto before = toneThrough ("Pondera", 1.5, report);
    ASSERT_GT (before, 0.01) << report << "\n" << app.errors();

    jack_status_t status {};
    // Timed from the server's death, not from the signal: nothing can be
    // told of a server still going, and on cores starved by other work the
    // kernel may run a killed server's end seconds after the signal.
    const auto signalledAt = juce::Time::getMillisecondCounterHiRes();
    server->kill();
    const auto killedAt = juce::Time::getMillisecondCounterHiRes();
    if (killedAt - signalledAt >= 100.0)
        std::cout << "the server took " << (killedAt - signalledAt) / 1000.0 << " s to die\n";

    // Told at once: the banner is written to the log as it is shown.
    ASSERT_TRUE (waitFor ([&] { return app.errors().contains ("Lost the audio device JACK|system"); }, 10000)) << app.errors();
    const auto toldAfter = secondsSince (killedAt);
    std::cout << "loss told " << toldAfter << " s after the server died" << std::endl;
    EXPECT_LT (toldAfter, 1.0);

    // The take ended: no longer the running take of the settings, and every
    // file of it valid once its finishing work is done.
    ASSERT_TRUE (waitFor ([&] { return ! settingsHold (app, "recording.active"); }, 15000)) << "REC still running\n" << app.errors();
    EXPECT_TRUE (waitFor ([&] { return takeIsValid (take, why); }, 20000)) << why;

    // The server comes back under the same name: Pondera's ports are back.
    ASSERT_TRUE (server->restart());
    ASSERT_TRUE (server->waitUntilReady (jackServerStartMs)) << "jackd did not start again";
    const auto backAt = juce::Time::getMillisecondCounterHiRes();
    auto* client = jack_client_open ("ponderalook", JackNoStartServer, &status);
    ASSERT_NE (client, nullptr);
    const bool portsBack = waitFor ([&] { return jack_port_by_name (client, "Pondera:out_1") != nullptr; }, 10000);
    const auto returnedAfter = secondsSince (backAt);
    jack_client_close (client);
    ASSERT_TRUE (portsBack) << app.errors();
    std::cout << "ports back " << returnedAfter << " s after the server\n";
    EXPECT_LT (returnedAfter, 2.0);

    // And the tone is heard again.
    const auto after = toneThrough ("Pondera", 1.5, report);
    EXPECT_NEAR (after, before, before * 0.1) << report << "\n" << app.errors();

    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
}
