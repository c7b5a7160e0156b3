// The audio server hanging and dying during takes, again and again, on two
// cores beside busy loops: Pondera on a JACK server of the test's own while
// the server is killed (SIGKILL), stopped for a few seconds and let go on
// (SIGSTOP, SIGCONT), or stopped and then killed. Throughout, a message is
// posted to Pondera's message thread every 100 ms (an action of the phone
// remote, which the remote carries out there) and the time to its answer is
// measured. Pondera never crashes, answers within 200 ms, says what happened
// within 2 s, ends a take cut off by a dead server with valid files, and is
// back within 2 s of the server answering. The server's own delays are not
// Pondera's: a death is timed from when the server has died, and a return
// may take as much longer as the kernel kept the server waiting for a core.
//
// CTest runs three cycles; PONDERA_HANG_CYCLES=20 runs the long version by
// hand (tools/jack-hang-cycles.sh), with stops of 3-10 s.

#include "AppRunSupport.h"
#include "JackServerTest.h"
#include "TakeCheck.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sched.h>
#include <thread>

namespace
{
constexpr const char* hangPin = "7305";

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

/** Posts a harmless phone action every 100 ms and times each answer. */
class MessageThreadProbe
{
public:
    explicit MessageThreadProbe (int p) : port (p), thread ([this] { run(); }) {}
    ~MessageThreadProbe()
    {
        quit = true;
        thread.join();
    }

    /** The longest an answer took, and the longest time between two answers. */
    double worstMs() const { return worst.load(); }
    double longestGapMs() const { return gap.load(); }
    int answers() const { return answered.load(); }

private:
    /** Milliseconds to the reply, or -1 when there was none. */
    double askOnce() const
    {
        juce::StreamingSocket socket;
        const auto started = nowMs();
        if (! socket.connect ("127.0.0.1", port, 2000))
            return -1.0;
        const juce::String body = R"({"action":"mute","channel":1,"on":false})";
        const auto request = "POST /api/action HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Halvo-Pin: " + juce::String (hangPin)
                           + "\r\nContent-Type: application/json\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8())
                           + "\r\n\r\n" + body;
        socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8());
        juce::MemoryBlock reply;
        char chunk[1024];
        for (;;)
        {
            if (socket.waitUntilReady (true, 10000) != 1)
                break;
            const int got = socket.read (chunk, sizeof (chunk), false);
            if (got <= 0)
                break;
            reply.append (chunk, (size_t) got);
        }
        // The remote answers "busy" when the message thread did not take the
        // action in its own time limit: that counts as no answer in time.
        // ("No such channel" is an answer: without a device there are none.)
        const auto text = reply.toString();
        if (! text.contains ("\"ok\"") || text.contains ("is busy"))
            return -1.0;
        return nowMs() - started;
    }

    void run()
    {
        double lastAnswer = nowMs();
        while (! quit)
        {
            const auto sent = nowMs();
            const auto took = askOnce();
            if (took >= 0.0)
            {
                answered.fetch_add (1);
                worst.store (juce::jmax (worst.load(), took));
                gap.store (juce::jmax (gap.load(), nowMs() - lastAnswer));
                lastAnswer = nowMs();
            }
            else
            {
                worst.store (juce::jmax (worst.load(), nowMs() - sent));
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }

    int port;
    std::atomic<bool> quit { false };
    std::atomic<double> worst { 0.0 }, gap { 0.0 };
    std::atomic<int> answered { 0 };
    std::thread thread;
};

/** Busy loops on the cores this process runs on (and its children with it). */
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            loops.add (new juce::ChildProcess());
            loops.getLast()->start (juce::StringArray { "/bin/sh", "-c", "while :; do :; done" }, 0);
        }
    }
    ~BusyLoops()
    {
        for (auto* loop : loops)
            loop->kill();
    }

private:
    juce::OwnedArray<juce::ChildProcess> loops;
};

namespace
{
/** Keeps this process (and so the server, Pondera and the loops it starts)
    on the first two of the cores it was given: cores 0 and 1 on a machine
    left to it, and never a core a caller's taskset kept it off. */
bool useTwoCores()
{
    cpu_set_t given, cores;
    if (sched_getaffinity (0, sizeof (given), &given) != 0)
        return false;
    CPU_ZERO (&cores);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core)
        if (CPU_ISSET (core, &given))
        {
            CPU_SET (core, &cores);
            ++taken;
        }
    return sched_setaffinity (0, sizeof (cores), &cores) == 0;
}

int occurrences (const juce::String& text, const juce::String& what)
{
    int count = 0;
    for (int at = text.indexOf (what); at >= 0; at = text.indexOf (at + 1, what))
        ++count;
    return count;
}

bool ourPortsAreThere() { return jackPortExists ("Pondera:out_1"); }
} // namespace

enum class Fault { kill, stopThenGo, stopThenKill };

static const char* nameOf (Fault fault)
{
    return fault == Fault::kill ? "kill -9" : fault == Fault::stopThenGo ? "SIGSTOP, SIGCONT" : "SIGSTOP, kill -9";
}

class JackHang : public JackServerTest
{
protected:
    static constexpr const char* lostLine = "Lost the audio device JACK|system";
    static constexpr const char* hungLine = "The audio device stopped answering: JACK|system";
    static constexpr const char* backLine = "The audio device answers again: JACK|system";

    void writeSession (int channels = 2)
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, channels, 2);
        for (int i = 0; i < channels; ++i)
            engine.channels[(size_t) i]->armed = true;
        engine.channels[0]->name = "Pastor";
        engine.channels[1]->name = "Piano";
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (cindral::session::saveToFile (cindral::session::capture (engine), app.autosaveFile()));
    }

    /** Starts Pondera with a take running (the launch repair records again
        at once when the settings name a take the last run cut short). */
    void startWithTake()
    {
        const auto cutShort = recordings.getChildFile ("Cut short " + juce::String (++starts));
        ASSERT_TRUE (cutShort.createDirectory());
        const auto before = takes();
        startApp (cutShort);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (waitFor ([&]
        {
            for (const auto& folder : takes())
                if (! before.contains (folder) && ! folder.getFileName().startsWith ("Cut short") && ! wavsIn (folder).isEmpty())
                    take = folder;
            return take != juce::File() && ! before.contains (take) && takeRunning();
        }, 30000)) << "no take started\n" << app.errors();
        // A take counts as started once its files are there, but the server
        // may not have sent it its first block yet (on two busy cores that
        // takes a while): a fault before then leaves it nothing to keep.
        ASSERT_TRUE (waitFor ([&] { return takeHoldsAudio (take); }, 15000)) << "no audio reached the take\n" << app.errors();
        probeMessageThread();
    }

    /** Starts Pondera on the server with the phone remote on; `cutShort`,
        when given, is the take the last run "cut short". */
    void startApp (const juce::File& cutShort)
    {
        {
            juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
            setJackDevice (settings, {});
            settings.setValue ("setupDone", true);
            settings.setValue ("recordingsFolder", recordings.getFullPathName());
            if (cutShort != juce::File())
                settings.setValue ("recording.active", cutShort.getFullPathName());
            settings.setValue ("recording.multitrack", true);
            settings.setValue ("remote.enabled", true);
            settings.setValue ("remote.pin", hangPin);
            ASSERT_TRUE (settings.saveIfNeeded());
        }
        ASSERT_TRUE (app.start ({ "--no-welcome" }));
        juce::String why;
        ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    }

    void probeMessageThread()
    {
        int port = 0;
        ASSERT_TRUE (waitFor ([&]
        {
            for (const int p : listeningPortsOf (app.pid()))
                if (p >= 8420 && p <= 8429)
                    port = p;
            return port != 0;
        }, 10000)) << "the remote never listened\n" << app.errors();
        probe = std::make_unique<MessageThreadProbe> (port);
    }

    void stopApp()
    {
        gatherProbe();
        EXPECT_TRUE (app.quit()) << "status " << app.exitStatus() << "\n" << app.errors();
    }

    void gatherProbe()
    {
        if (probe == nullptr)
            return;
        worstAnswerMs = juce::jmax (worstAnswerMs, probe->worstMs());
        longestGapMs = juce::jmax (longestGapMs, probe->longestGapMs());
        answers += probe->answers();
        probe.reset();
    }

    juce::Array<juce::File> takes() const { return recordings.findChildFiles (juce::File::findDirectories, false); }

    bool takeRunning() const
    {
        juce::PropertiesFile settings (app.settingsFile(), xmlSettingsOptions());
        return settings.containsKey ("recording.active");
    }

    /** Seconds until the log has one more `line` than it had, or -1. */
    double secondsUntilLogged (const juce::String& line, int had, double fromMs, int timeoutMs)
    {
        if (! waitFor ([&] { return occurrences (app.errors(), line) > had; }, timeoutMs))
            return -1.0;
        return (nowMs() - fromMs) / 1000.0;
    }

    /** One fault during the running take; the figures go to the report. */
    void cycle (Fault fault, int holdMs, juce::String& report)
    {
        const auto log = app.errors();
        const int lost = occurrences (log, lostLine), hung = occurrences (log, hungLine), back = occurrences (log, backLine);
        report << nameOf (fault) << ": ";

        if (fault != Fault::kill)
        {
            const auto stoppedAt = nowMs();
            server->pause();
            const auto told = secondsUntilLogged (hungLine, hung, stoppedAt, 10000);
            report << "hung told " << told << " s";
            EXPECT_GE (told, 0.0) << "the hang was never told\n" << app.errors();
            EXPECT_LT (told, 2.0) << "the hang was told late";
            juce::Thread::sleep (juce::jmax (0, holdMs - (int) (nowMs() - stoppedAt)));
        }

        if (fault == Fault::stopThenGo)
        {
            const auto resumedAt = nowMs();
            server->noteWaitsForACore();
            server->resume();
            const auto backAfter = secondsUntilLogged (backLine, back, resumedAt, 10000);
            const auto serverWaited = server->longestWaitForACoreSinceNoted();
            report << ", held " << holdMs / 1000.0 << " s, back " << backAfter << " s";
            if (serverWaited >= 0.1)
                report << " (the server waited " << serverWaited << " s for a core)";
            EXPECT_GE (backAfter, 0.0) << "never back\n" << app.errors();
            EXPECT_LT (backAfter, 2.0 + serverWaited);
            EXPECT_TRUE (takeRunning()) << "the take goes on with the server";
            return;
        }

        // Timed from the server's death, not from the signal: SIGKILL takes
        // effect when the kernel next runs the server, and kill() waits for
        // that. Beside busy work in another session the kernel left a
        // server dying for up to 17 s.
        const auto signalledAt = nowMs();
        server->kill();
        const auto killedAt = nowMs();
        const auto told = secondsUntilLogged (lostLine, lost, killedAt, 10000);
        report << (fault == Fault::kill ? "" : ", ") << "loss told " << told << " s";
        if (killedAt - signalledAt >= 100.0)
            report << " (the server took " << (killedAt - signalledAt) / 1000.0 << " s to die)";
        EXPECT_GE (told, 0.0) << "the loss was never told\n" << app.errors();
        EXPECT_LT (told, 2.0);

        juce::String why;
        EXPECT_TRUE (waitFor ([&] { return ! takeRunning(); }, 15000)) << "REC still running";
        EXPECT_TRUE (waitFor ([&] { return takeIsValid (take, why); }, 20000)) << take.getFileName() << ": " << why;

        restartServerAndWaitForOurPorts (report);
    }

    /** Starts the killed server again and judges how soon Pondera's ports are
        back on it, against the time the server itself could not run (its
        start is not Pondera's to judge: see jackServerStartMs). */
    void restartServerAndWaitForOurPorts (juce::String& report)
    {
        const auto startedAt = nowMs();
        ASSERT_TRUE (server->restart());
        ASSERT_TRUE (server->waitUntilReady (jackServerStartMs)) << "jackd did not start again";
        const auto readyAt = nowMs();
        if (readyAt - startedAt > 2000.0)
            report << ", the server answered after " << (readyAt - startedAt) / 1000.0 << " s";
        server->noteWaitsForACore();
        const bool portsBack = waitFor (ourPortsAreThere, 10000);
        const auto backAfter = (nowMs() - readyAt) / 1000.0;
        const auto serverWaited = server->longestWaitForACoreSinceNoted();
        report << ", back " << backAfter << " s";
        if (serverWaited >= 0.1)
            report << " (the server waited " << serverWaited << " s for a core)";
        EXPECT_TRUE (portsBack) << app.errors();
        EXPECT_LT (backAfter, 2.0 + serverWaited);
    }

    AppRun app;
    juce::File recordings { app.home.getChildFile ("Takes") };
    juce::File take;
    std::unique_ptr<MessageThreadProbe> probe;
    int starts = 0, answers = 0;
    double worstAnswerMs = 0.0, longestGapMs = 0.0;
};

TEST_F (JackHang, KilledOrStoppedServersDuringTakesNeverFreezeOrCrashPondera)
{
    ASSERT_TRUE (useTwoCores());
    const char* asked = std::getenv ("PONDERA_HANG_CYCLES");
    const bool longRun = asked != nullptr && std::atoi (asked) > 3;
    const int cycles = longRun ? std::atoi (asked) : 3;
    BusyLoops loops (2);
    juce::Random random (1234);

    writeSession();
    startWithTake();
    const Fault order[] = { Fault::stopThenGo, Fault::kill, Fault::stopThenKill };
    for (int i = 0; i < cycles && ! HasFatalFailure(); ++i)
    {
        const auto fault = order[i % 3];
        if (! takeRunning())
        {
            stopApp();
            startWithTake();
            if (HasFatalFailure())
                break;
        }
        juce::String report;
        cycle (fault, longRun ? 3000 + random.nextInt (7001) : 3000, report);
        ASSERT_FALSE (app.waitForExit (0)) << "Pondera ended: status " << app.exitStatus() << "\n" << app.errors();
        std::cout << "cycle " << i + 1 << ", " << report << ", worst answer so far "
                  << juce::jmax (worstAnswerMs, probe != nullptr ? probe->worstMs() : 0.0) << " ms\n";
    }
    stopApp();

    std::cout << answers << " answers from the message thread, the slowest " << worstAnswerMs
              << " ms, the longest time between two " << longestGapMs << " ms\n";
    EXPECT_GT (answers, cycles * 10);
    EXPECT_LT (worstAnswerMs, 200.0) << "the message thread was held up";
}

// A busy machine's server answers late, or not at all: the window comes up
// and answers while the server is stopped, and the device opens once it
// answers.
TEST_F (JackHang, StartingOnAStoppedServerShowsTheWindowAndOpensTheDeviceWhenTheServerAnswers)
{
    writeSession();
    server->pause();
    const auto startedAt = nowMs();
    startApp ({});
    probeMessageThread();
    ASSERT_TRUE (waitFor ([&] { return probe->answers() > 0; }, 20000)) << "the window never answered\n" << app.errors();
    const auto answeredAfter = (nowMs() - startedAt) / 1000.0;
    std::cout << "the window answered " << answeredAfter << " s after the start, the server stopped\n";
    EXPECT_LT (answeredAfter, 10.0);
    // From the window's first answer on (the start-up's own work, the same
    // with any device, is not what this measures).
    probe.reset();
    probeMessageThread();
    juce::Thread::sleep (1000);
    EXPECT_LT (probe->worstMs(), 200.0) << "the message thread was held up";

    // As in the hang test's cycles, the time the server itself could not
    // run for want of a core is not Pondera's.
    const auto resumedAt = nowMs();
    server->noteWaitsForACore();
    server->resume();
    const bool portsBack = waitFor (ourPortsAreThere, 10000);
    const auto openedAfter = (nowMs() - resumedAt) / 1000.0;
    const auto serverWaited = server->longestWaitForACoreSinceNoted();
    std::cout << "the device opened " << openedAfter << " s after the server answered";
    if (serverWaited >= 0.1)
        std::cout << " (the server waited " << serverWaited << " s for a core)";
    std::cout << "\n";
    EXPECT_TRUE (portsBack) << app.errors();
    EXPECT_LT (openedAfter, 2.0 + serverWaited);
    stopApp();
    EXPECT_LT (worstAnswerMs, 200.0);
}

// A take as big as a show's: every channel of a 32-channel server armed, so
// that the take's end closes 34 files. The server is killed during the take;
// the window goes on answering while the take ends and its files are
// written out.
TEST_F (JackHang, AServerKilledDuringABigTakeNeverHoldsTheWindowWhileTheTakeEnds)
{
    server.reset();
    server.emplace (32);
    ASSERT_TRUE (server->waitUntilReady (jackServerStartMs)) << "jackd did not start";
    writeSession (32);
    startWithTake();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (waitFor ([&] { return wavsIn (take).size() >= 33; }, 10000)) << wavsIn (take).size() << " track files";
    juce::Thread::sleep (2000);

    // Timed from just before the kill: the start-up's own work is not what this measures.
    probe.reset();
    probeMessageThread();
    juce::Thread::sleep (500);
    const auto lost = occurrences (app.errors(), lostLine);
    const auto killedAt = nowMs();
    server->kill();
    EXPECT_GE (secondsUntilLogged (lostLine, lost, killedAt, 10000), 0.0) << "the loss was never told\n" << app.errors();
    EXPECT_TRUE (waitFor ([&] { return ! takeRunning(); }, 15000)) << "REC still running";
    juce::String why;
    EXPECT_TRUE (waitFor ([&] { return takeIsValid (take, why); }, 20000)) << take.getFileName() << ": " << why;
    juce::Thread::sleep (1000);

    std::cout << probe->answers() << " answers from the kill to a second after the take was valid, the slowest "
              << probe->worstMs() << " ms\n";
    EXPECT_GT (probe->answers(), 10);
    EXPECT_LT (probe->worstMs(), 200.0) << "the message thread was held up while the take ended";
    stopApp();
}
