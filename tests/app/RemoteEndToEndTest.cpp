// The phone remote as a user runs it: Pondera on a JACK server of the test's
// own with the remote switched on in its settings and a known PIN, a tone
// played into its first input, and curl as the phone. The state shows the
// channel names and a level that moves with the tone; a fader moved and a
// channel muted from the phone are in the session saved at the quit.

#include "AppRunSupport.h"
#include "JackSupport.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "model/SessionRestore.h"

#include <gtest/gtest.h>

#include <sys/types.h>

namespace
{
constexpr const char* pin = "7305";

/** Runs curl as a phone would and returns the reply body. */
juce::String curl (int port, const juce::String& path, const juce::String& postBody = {})
{
    juce::StringArray command { "curl", "--silent", "--max-time", "5", "--header", juce::String ("X-Halvo-Pin: ") + pin };
    if (postBody.isNotEmpty())
        command.addArray ({ "--header", "Content-Type: application/json", "--data", postBody });
    command.add ("http://127.0.0.1:" + juce::String (port) + path);

    juce::ChildProcess process;
    if (! process.start (command))
        return "could not start curl";
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (6000);
    return output;
}

/** One channel of a state text; void while the state has none (the
    framework's var indexing is unchecked). */
juce::var channelOf (const juce::String& state, int index)
{
    const auto channels = juce::JSON::parse (state)["channels"];
    return juce::isPositiveAndBelow (index, channels.size()) && channels.isArray() ? channels[index] : juce::var();
}
} // namespace

TEST (RemoteEndToEnd, APhoneReadsLevelsMovesAFaderAndMutesAndTheSavedSessionKeepsThem)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE (juce::File ("/usr/bin/jackd").existsAsFile()) << "jackd2 is missing: run tools/install-deps.sh";
    ASSERT_TRUE (juce::File ("/usr/bin/curl").existsAsFile()) << "curl is missing: run tools/install-deps.sh";

    JackServer server (2);
    ASSERT_TRUE (server.waitUntilReady (jackServerStartMs)) << "jackd did not start";

    AppRun app;
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.channels[0]->name = "Pastor";
        engine.channels[1]->name = "Piano";
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), app.autosaveFile()));
    }
    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        setJackDevice (settings, {});
        settings.setValue ("setupDone", true);
        settings.setValue ("remote.enabled", true);
        settings.setValue ("remote.pin", pin);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    ASSERT_TRUE (app.start ({ "--no-welcome" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;

    int port = 0;
    waitFor ([&]
    {
        for (const int p : listeningPortsOf (app.pid()))
            if (p >= 8420 && p <= 8429)
                port = p;
        return port != 0;
    }, 10000);
    ASSERT_NE (port, 0) << "the remote was switched on in the settings but never listened\n" << app.errors();

    // The state names the channels as soon as the first model is cached.
    juce::String state;
    ASSERT_TRUE (waitFor ([&] { state = curl (port, "/api/state"); return channelOf (state, 1).isObject(); }, 5000)) << state;
    EXPECT_EQ (juce::JSON::parse (state)["app"].toString(), "Pondera");
    EXPECT_EQ (channelOf (state, 0)["name"].toString(), "Pastor");
    EXPECT_EQ (channelOf (state, 1)["name"].toString(), "Piano");

    // A tone into the first input: its level rises while it plays and falls
    // once it stops; the silent second input stays at the bottom.
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (juce::StringArray { PONDERA_JACKPROBE_PATH, "Pondera", "3" }));
    double loudest = 0.0, otherLoudest = 0.0;
    waitFor ([&]
    {
        state = curl (port, "/api/state");
        loudest = juce::jmax (loudest, (double) channelOf (state, 0)["level"]);
        otherLoudest = juce::jmax (otherLoudest, (double) channelOf (state, 1)["level"]);
        return ! probe.isRunning();
    }, 30000);
    const auto report = probe.readAllProcessOutput();
    EXPECT_GT (loudest, 0.2) << report << "\n" << state;
    EXPECT_LT (otherLoudest, 0.01) << state;
    double afterwards = 1.0;
    EXPECT_TRUE (waitFor ([&] { afterwards = channelOf (curl (port, "/api/state"), 0)["level"]; return afterwards < 0.01; }, 5000))
        << "the level stays at " << afterwards;

    // The phone moves Piano's fader, mutes Pastor, and sends a level that is no number.
    auto answer = juce::JSON::parse (curl (port, "/api/action", R"({"action":"fader","channel":1,"db":-12.5})"));
    EXPECT_TRUE ((bool) answer["ok"]) << juce::JSON::toString (answer);
    answer = juce::JSON::parse (curl (port, "/api/action", R"({"action":"mute","channel":0,"on":true})"));
    EXPECT_EQ (answer["message"].toString(), "Pastor muted");
    answer = juce::JSON::parse (curl (port, "/api/action", R"({"action":"fader","channel":1,"db":"nan"})"));
    EXPECT_FALSE ((bool) answer["ok"]) << juce::JSON::toString (answer);

    EXPECT_TRUE (waitFor ([&]
    {
        state = curl (port, "/api/state");
        return (double) channelOf (state, 1)["fader"] == -12.5 && (bool) channelOf (state, 0)["mute"];
    }, 3000)) << state;

    EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();

    cindral::AudioEngine restored;
    const auto failed = cindral::session::restore (restored, cindral::session::loadFromFile (app.autosaveFile()));
    EXPECT_TRUE (failed.isEmpty()) << failed.joinIntoString ("\n");
    EXPECT_FLOAT_EQ (restored.channels[1]->faderDb.load(), -12.5f);
    EXPECT_TRUE (restored.channels[0]->mute.load());
    EXPECT_FALSE (restored.channels[1]->mute.load());
}
