// All the waits of one callback on sandbox workers end by its one deadline: a
// chain of late sandboxed plug-ins never makes the callback itself late, and
// a chain that fits the period is heard whole.

#include "engine/AudioEngine.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/BareSeries.h"
#include "tests/common/PacedThread.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace cindral;

namespace
{
constexpr double rate = 48000.0;
// Real-time above the workers, as an audio server's thread is.
constexpr int deviceThreadPriority = 8;

/** The test plug-in's state in Busy mode, spinning for `share` of each block. */
juce::MemoryBlock busyStateFor (juce::AudioPluginInstance& local, float share)
{
    engine_test::setMode (local, 3);
    engine_test::setParameter (local, "Busy Share", share);
    juce::MemoryBlock state;
    local.getStateInformation (state);
    return state;
}

/** The test plug-in, loaded here to make its busy states, and what a
    sandbox needs to load it in a worker. */
struct TestPlugin
{
    TestPlugin()
        : local (engine_test::loadPlugin (testing_support::testPluginBundle().getFullPathName())),
          description (engine_test::describe (testing_support::testPluginBundle().getFullPathName()))
    {
        sandbox::SandboxProcess::setStopGraceMs (300);
    }

    /** Sandboxes it at the end of `chain`, spinning for `share` of each
        block; null, with the test failed, when it cannot. */
    sandbox::SandboxedPlugin* addBusy (AudioEngine& engine, InsertChain& chain, float share)
    {
        if (local == nullptr)
        {
            ADD_FAILURE() << "the test plug-in does not load";
            return nullptr;
        }
        const auto state = busyStateFor (*local, share);
        juce::String error;
        auto slot = engine.createSlot (description, error, chain.busChannels.load());
        if (slot == nullptr || slot->sandboxed == nullptr)
        {
            ADD_FAILURE() << "no sandboxed slot: " << error;
            return nullptr;
        }
        slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
        auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get());
        chain.addInsert (std::move (slot), -1);
        return proxy;
    }

    std::unique_ptr<juce::AudioPluginInstance> local;
    juce::PluginDescription description;
};

/** One channel into Main, which plays on outputs 1 and 2. */
void prepareOneChannel (AudioEngine& engine, int frames)
{
    engine.prepare (rate, frames, 1, 2);
    engine.setChannelCount (1);
    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;
}

/** One row: the busy shares of the sandboxed plug-ins on a channel, then on Main. */
struct SeriesRow
{
    const char* what;
    std::vector<float> channel, main;
    bool fitsThePeriod;
};
} // namespace

TEST (WaitBudget, FourLatePluginsInSeriesOnABusNeverMakeTheCallbackLate)
{
    // Each plug-in needs 0.4 of the block in its worker: one alone is heard,
    // four in a row cannot all be. Waited for one after another, each with
    // a wait of its own, they made every callback run 1.6 periods or more.
    TestPlugin plugin;
    constexpr int frames = 128;
    constexpr int callbacks = 2000;
    AudioEngine engine;
    prepareOneChannel (engine, frames);

    std::vector<sandbox::SandboxedPlugin*> proxies;
    for (int i = 0; i < 4; ++i)
    {
        proxies.push_back (plugin.addBusy (engine, engine.mainBus.chain, 0.4f));
        ASSERT_NE (proxies.back(), nullptr);
    }

    juce::AudioBuffer<float> in (2, frames), out (2, frames);
    for (int i = 0; i < frames; ++i)
        in.setSample (0, i, 0.25f), in.setSample (1, i, -0.25f);
    std::vector<double> seconds;
    seconds.reserve (callbacks);
    const double period = frames / rate;
    // Beside the device's callbacks, a bare thread on the same schedule and
    // priority notes how often the machine wakes a thread late.
    std::atomic<int> bareLate { 0 };
    const auto wakeSlack = (std::int64_t) (0.00015 * (double) platform::clockTicksPerSecond());
    testing_support::PacedThread bare (period, callbacks, [&] (std::int64_t late) { bareLate += late > wakeSlack ? 1 : 0; });
    testing_support::PacedThread paced (period, callbacks, [&] (std::int64_t)
    {
        const auto start = platform::clockTicks();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, frames, {});
        seconds.push_back (platform::ticksToSeconds (platform::clockTicks() - start));
    });
    ASSERT_NE (platform::startAudioThread (bare, deviceThreadPriority), platform::AudioThreadKind::notStarted);
    ASSERT_NE (platform::startAudioThread (paced, deviceThreadPriority), platform::AudioThreadKind::notStarted);
    while (paced.isThreadRunning() || bare.isThreadRunning())
        juce::Thread::sleep (20);

    // Each own wait made every callback run 1.6 periods or more. The waits
    // now end short of the period by what the callback still has to do and
    // a margin: a callback runs over only when the machine holds it up
    // there, no more often than it wakes the bare thread late (and one in a
    // hundred besides, for a fresh worker's first chunks).
    ASSERT_EQ ((int) seconds.size(), callbacks);
    int over = 0;
    double sum = 0.0;
    for (const auto s : seconds)
    {
        over += s > period ? 1 : 0;
        sum += s;
    }
    std::sort (seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const auto figures = juce::String (over) + " callbacks over the " + juce::String (period * 1000.0, 2) + " ms period; mean "
                       + juce::String (sum / callbacks * 1000.0, 2) + " ms, median " + juce::String (median * 1000.0, 2)
                       + " ms, longest " + juce::String (seconds.back() * 1000.0, 2) + " ms";
    EXPECT_LE (median, period) << figures;
    EXPECT_LE (over, bareLate.load() + callbacks / 100) << figures << "; bare thread late " << bareLate.load() << " times";

    // The first is heard; the others pass dry when the budget is spent, and
    // every worker goes on answering.
    int missed = 0;
    for (auto* proxy : proxies)
    {
        ASSERT_NE (proxy, nullptr);
        EXPECT_FALSE (proxy->hasFailed());
        missed += proxy->getMissedChunks();
    }
    EXPECT_GT (missed, 0);
    for (int s = 0; s < engine.mainBus.chain.getNumSlots(); ++s)
        EXPECT_FALSE (engine.mainBus.chain.getSlot (s)->faulted.load()) << "slot " << s;
}


TEST (WaitBudget, EveryPluginOfASeriesThatFitsThePeriodIsHeardAndOnlyOnesLeftNoTimeAreToldTheyPlayDry)
{
    // Each plug-in is waited for half its block from its own hand-off, and
    // no wait runs past the callback's one deadline. A series whose work
    // fits the period is heard whole, and no plug-in of it is told anything;
    // one that needs more than the period keeps the callback on time, and
    // the plug-ins it leaves no time are told they play dry for want of it,
    // never that they used too much CPU.
    TestPlugin plugin;
    ASSERT_NE (plugin.local, nullptr);

    constexpr int frames = 128;
    // Device and bare series take turns, so that what the machine does
    // meanwhile weighs on both alike. Short turns (0.13 s): a burst of load
    // from elsewhere lasts longer than one, and so falls on both.
    constexpr int turns = 30;
    constexpr int callbacksPerTurn = 50;
    constexpr int callbacks = turns * callbacksPerTurn;
    // The product's rules are asked on the device's own clock, the audio it
    // has played: in a show a second holds 375 chunks, while a second of the
    // turns' wall time holds a third of them, and a burst of load on the
    // device's side would weigh three times what it weighs in a show.
    // A second of the device's time, the fewest chunks the dry rule judges
    // at a time, is seven and a half turns.
    constexpr int turnsASecond = 8;
    // Printed a few turns at a time, so that a burst on one side shows.
    constexpr int turnsAPrint = 3;
    const double period = frames / rate;
    const SeriesRow rows[] = {
        { "2 x 0.3 on Main", {}, { 0.3f, 0.3f }, true },
        { "3 x 0.2 on Main", {}, { 0.2f, 0.2f, 0.2f }, true },
        { "a channel at 0.35, then Main at 0.2", { 0.35f }, { 0.2f }, true },
        { "2 x 0.3 on one channel", { 0.3f, 0.3f }, {}, true },
        { "1 x 0.3 on Main", {}, { 0.3f }, true },
        { "4 x 0.4 on Main", {}, { 0.4f, 0.4f, 0.4f, 0.4f }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        AudioEngine engine;
        prepareOneChannel (engine, frames);

        std::vector<sandbox::SandboxedPlugin*> proxies;
        std::vector<float> shares;
        auto add = [&] (InsertChain& chain, float share)
        {
            proxies.push_back (plugin.addBusy (engine, chain, share));
            ASSERT_NE (proxies.back(), nullptr);
            shares.push_back (share);
        };
        for (const auto share : row.channel)
            add (engine.channels[0]->chain, share);
        for (const auto share : row.main)
            add (engine.mainBus.chain, share);
        ASSERT_FALSE (testing::Test::HasFatalFailure());

        juce::AudioBuffer<float> in (2, frames), out (2, frames);
        for (int i = 0; i < frames; ++i)
            in.setSample (0, i, 0.25f), in.setSample (1, i, -0.25f);
        testing_support::BareSeries bare (period, shares, deviceThreadPriority, sandbox::SandboxWorker::audioPriority);
        testing_support::BareSeries idle (period, {}, deviceThreadPriority, 0);
        const auto ticksPerSecond = (double) platform::clockTicksPerSecond();
        const auto periodTicks = (std::int64_t) (period * ticksPerSecond);
        const auto ownWait = SandboxWaits::ownWaitFor (frames, rate);
        std::atomic<int> over { 0 };
        std::vector<bool> toldLate (proxies.size(), false), toldDry (proxies.size(), false);
        // Each callback's deadline for its waits, from its start: the room it
        // keeps after them is learnt as it goes.
        std::vector<std::int64_t> deadlines ((size_t) callbacksPerTurn, periodTicks);
        std::vector<std::vector<int>> dryAfterTurn (proxies.size());
        std::atomic<int> played { 0 };
        std::uint32_t lastLook = 0;
        for (int turn = 0; turn < turns; ++turn)
        {
            int called = 0;
            testing_support::PacedThread device (period, callbacksPerTurn, [&] (std::int64_t)
            {
                const auto start = platform::clockTicks();
                engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, frames, {});
                over += platform::ticksToSeconds (platform::clockTicks() - start) > period ? 1 : 0;
                if (called < callbacksPerTurn)
                    deadlines[(size_t) called++] = periodTicks - engine.audio.waitReserveTicks;
                ++played;
            });
            ASSERT_NE (platform::startAudioThread (device, deviceThreadPriority), platform::AudioThreadKind::notStarted);

            // The product's own rules, looked at every 250 ms of the device's time.
            while (device.isThreadRunning())
            {
                juce::Thread::sleep (10);
                const auto now = (std::uint32_t) ((double) played.load() * period * 1000.0);
                if (now - lastLook < 250)
                    continue;
                lastLook = now;
                for (size_t p = 0; p < proxies.size(); ++p)
                {
                    const auto verdict = proxies[p]->lookAtChunks (now, true);
                    toldLate[p] = toldLate[p] || verdict.missesMost;
                    toldDry[p] = toldDry[p] || verdict.cutOften;
                }
            }
            for (size_t p = 0; p < proxies.size(); ++p)
                dryAfterTurn[p].push_back (proxies[p]->getMissedChunks());
            // Waited for as the callback waits, period by period with the
            // deadlines it had, held-back partners measured again as its
            // plug-ins are.
            bare.waitAsACallback (ownWait, deadlines, InsertSlot::remeasureAfterHeldBack);
            bare.run (callbacksPerTurn);
            idle.run (callbacksPerTurn);
        }

        // What each plug-in was waited for at most: its own wait, half the
        // block, unless the callback's deadline came first. The bare series
        // had as much for each partner, and the bare thread only woke.
        const auto margin = (std::int64_t) (0.00015 * ticksPerSecond);
        const int idleLate = idle.wokeLaterThan (margin);
        std::vector<int> bareLate;
        juce::String table = juce::String (row.what) + ": dry chunks";
        for (size_t p = 0; p < proxies.size(); ++p)
        {
            bareLate.push_back (bare.lateAsWaited (p));
            const auto counts = proxies[p]->getChunkCounts();
            table << (p == 0 ? " " : "; ") << proxies[p]->getMissedChunks() << " (late " << (int) counts.late << ", cut "
                  << (int) counts.cut << (toldDry[p] ? ", told dry" : "") << (toldLate[p] ? ", told late" : "")
                  << "; bare " << bareLate.back() << ")";
        }
        table << "; " << over.load() << " callbacks over the period, a bare thread woke over "
              << juce::String (platform::ticksToSeconds (margin) * 1000.0, 2) << " ms late " << idleLate
              << " times; room kept after the waits "
              << juce::String (platform::ticksToSeconds (engine.audio.waitReserveTicks) * 1000.0, 3) << " ms";
        // A window of turns at a time, so that a burst of load on one side shows.
        table << "\n  dry / bare late, " << turnsAPrint << " turns at a time:";
        for (size_t p = 0; p < proxies.size(); ++p)
        {
            table << (p == 0 ? " " : "; ");
            for (int turn = 0; turn < turns; turn += turnsAPrint)
            {
                const auto from = (size_t) (turn * callbacksPerTurn);
                const auto last = (size_t) (turn + turnsAPrint - 1);
                const int dry = dryAfterTurn[p][last] - (turn == 0 ? 0 : dryAfterTurn[p][(size_t) turn - 1]);
                table << (turn == 0 ? "" : " ") << dry << "/"
                      << bare.lateAsWaited (p, from, from + (size_t) (turnsAPrint * callbacksPerTurn));
            }
        }
        std::printf ("%s\n", table.toRawUTF8());
        ASSERT_EQ (bare.periodsRun(), callbacks);

        // The callback ends late when the machine wakes it late from its
        // deadline, as it wakes the bare thread, and one in a hundred
        // besides, for a fresh worker's first chunks.
        EXPECT_LE (over.load(), idleLate + callbacks / 100) << table;

        // A plug-in may be dry where the bare partner was late: what it does
        // besides (copying the block in and out, the plug-in call) costs a
        // few microseconds and leaves it twice as often near the limit, and
        // a fresh worker's first chunks find its pages cold, one in a
        // hundred. A machine so slow that the bare series reaches the rule's
        // one in ten leaves a healthy series dry on as many blocks, and
        // telling the user so is right there.
        for (size_t p = 0; p < proxies.size(); ++p)
        {
            SCOPED_TRACE ("plug-in " + juce::String ((int) p + 1));
            const int allowed = 2 * bareLate[p] + callbacks / 100;
            // The dry rule looks at a second at a time: a burst of load that
            // leaves even the bare series near it in some window is no fault.
            bool machineKeepsUp = true;
            constexpr int windowPeriods = turnsASecond * callbacksPerTurn;
            for (int turn = 0; turn + turnsASecond <= turns; ++turn)
            {
                const auto from = (size_t) (turn * callbacksPerTurn);
                const int windowAllowed = 2 * bare.lateAsWaited (p, from, from + (size_t) windowPeriods) + windowPeriods / 100;
                machineKeepsUp = machineKeepsUp && (int) sandbox::LateWatch::cutShareDenominator * windowAllowed < windowPeriods;
            }
            // The late rule needs most chunks of a second late: a bare series
            // late on a quarter of its periods could have such seconds.
            if (4 * allowed < callbacks)
            {
                EXPECT_FALSE (toldLate[p]) << "none of them is too slow on its own: " << table;
            }
            EXPECT_FALSE (proxies[p]->hasFailed());
            const int dry = proxies[p]->getMissedChunks();
            if (row.fitsThePeriod || p == 0)
            {
                EXPECT_LE (dry, allowed) << table;
            }
            // Whoever is left dry is told why, and one heard is not. Of a
            // series longer than the period, the plug-ins after the first end
            // near the deadline (4 x 0.4: the second at 0.8 of the period and
            // what the waits cost besides): a burst of load in one look's
            // window rightly leaves them dry there, and told.
            if (dry <= allowed && machineKeepsUp && (row.fitsThePeriod || p == 0))
            {
                EXPECT_FALSE (toldDry[p]) << table;
            }
            if (dry > callbacks / 2)
            {
                EXPECT_TRUE (toldDry[p] || toldLate[p]) << table;
            }
        }
        if (! row.fitsThePeriod)
        {
            EXPECT_TRUE (toldDry.back()) << "the last of a series longer than the period plays dry, and is told: " << table;
        }
    }
}

namespace
{
/** True when a thread of process `pid` is running now, as the worker's audio
    thread is only while its plug-in works. */
bool workingNow (int pid)
{
    const auto tasks = juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false);
    for (const auto& task : tasks)
    {
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        if (stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('R'))
            return true;
    }
    return false;
}
} // namespace

TEST (WaitBudget, AWorkerHeldUpNowAndThenLosesOnlyTheBlocksItWasHeldUpFor)
{
    // A busy machine holds a worker up for a few milliseconds now and then,
    // in the middle of its plug-in's work as often as not: that worker's own
    // time for the block then holds the hold-up. The plug-in, one of a series
    // that fits the period, is dry for the blocks it was held up in and the
    // one it catches up in, and is then offered every block again, not held
    // back as if it had grown too heavy to fit.
    TestPlugin plugin;
    constexpr int frames = 128;
    const double period = frames / rate;
    AudioEngine engine;
    prepareOneChannel (engine, frames);
    std::vector<sandbox::SandboxedPlugin*> proxies;
    for (int p = 0; p < 2; ++p)
    {
        proxies.push_back (plugin.addBusy (engine, engine.channels[0]->chain, 0.3f));
        ASSERT_NE (proxies.back(), nullptr);
    }
    const int pid = proxies[1]->getProcess()->getWorkerPid();
    ASSERT_GT (pid, 0);

    juce::AudioBuffer<float> in (2, frames), out (2, frames);
    in.clear();
    auto run = [&] (int callbacks, std::function<void()> meanwhile)
    {
        testing_support::PacedThread device (period, callbacks, [&] (std::int64_t)
        {
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, frames, {});
        });
        ASSERT_NE (platform::startAudioThread (device, deviceThreadPriority), platform::AudioThreadKind::notStarted);
        while (device.isThreadRunning())
            meanwhile();
    };

    // Settled first: fresh workers' first chunks find their pages cold.
    run (500, [] { juce::Thread::sleep (20); });
    ASSERT_FALSE (testing::Test::HasFatalFailure());
    const int dryBefore[] = { proxies[0]->getMissedChunks(), proxies[1]->getMissedChunks() };

    // Each hold-up costs the blocks whose ends it spans and the one the
    // worker catches up in.
    constexpr int pauseMs = 20;
    int holdUps = 0, heldUpBlocks = 0;
    run (1500, [&]
    {
        // Held up in the middle of its plug-in's work, when a hold-up costs
        // the most: the worker's own time for that block holds the hold-up.
        juce::Thread::sleep (200);
        const auto giveUp = juce::Time::getMillisecondCounter() + 100;
        while (! workingNow (pid) && juce::Time::getMillisecondCounter() < giveUp) {}
        const auto from = platform::clockTicks();
        ASSERT_EQ (::kill (pid, SIGSTOP), 0);
        juce::Thread::sleep (pauseMs);
        ::kill (pid, SIGCONT);
        const auto paused = platform::ticksToSeconds (platform::clockTicks() - from);
        heldUpBlocks += (int) std::ceil (paused / period) + 1;
        ++holdUps;
    });
    ASSERT_FALSE (testing::Test::HasFatalFailure());

    // The plug-in not held up is dry where the machine was late, and the
    // one held up is charged as much again.
    const int dry[] = { proxies[0]->getMissedChunks() - dryBefore[0], proxies[1]->getMissedChunks() - dryBefore[1] };
    const auto figures = "dry blocks " + juce::String (dry[0]) + " and " + juce::String (dry[1]) + " over "
                       + juce::String (holdUps) + " hold-ups of " + juce::String (pauseMs) + " ms spanning "
                       + juce::String (heldUpBlocks) + " blocks";
    std::printf ("%s\n", figures.toRawUTF8());
    EXPECT_GT (dry[1], 0) << "the hold-ups were felt: " << figures;
    EXPECT_LE (dry[1], heldUpBlocks + 2 * dry[0] + 15) << figures;
    EXPECT_FALSE (proxies[1]->hasFailed());
}
