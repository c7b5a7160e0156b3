// Plug-ins loaded in real worker processes behind the proxy, compared with
// the same plug-ins in this process.

#include "SandboxTestSupport.h"

#include "sandbox/AnswerWatch.h"
#include "sandbox/PluginControls.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxNames.h"

#include <cmath>
#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <unistd.h>
#include <sys/wait.h>
#include <thread>

using namespace cindral::sandbox;
using namespace sandbox_testing;

namespace
{
// Compares plug-ins running in real worker processes with the same plug-ins loaded in this
// process, and drives the proxy through crashes, hangs, pauses and slow calls to see what its
// audio, its state and its leftovers do. The fixture hands out a proxy or a local copy, both
// prepared at 48 kHz with blocks of 1024 samples, and feeds them a signal computed from the block
// index alone, so outputs can be compared sample by sample. Failure tests provoke the worker
// through a control or a signal, then run blocks until the proxy reports the failure. Proxies live
// in locals, because the base fixture's TearDown() expects the workers to have ended and their
// folders to be gone.
class Sandboxed : public SandboxTest
{
protected:
    // A failed creation is recorded as a test failure but still returns null, so callers check the
    // pointer before they use it. The plug-in comes back prepared for blockSize; a test that wants
    // another block size, or another bus turned on, prepares it again.
    std::unique_ptr<SandboxedPlugin> load (const juce::PluginDescription& description, int channels = 2)
    {
        juce::String error;
        auto plugin = createSandboxedPlugin (description, 48000.0, blockSize, channels, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, blockSize);
        return plugin;
    }

    // The reference copy for expectSameOutput(), at the same rate and block size as load(). The
    // plug-in must have at least one input and one output bus, as entry 0 of both lists is written
    // without looking. Further buses, such as a sidechain, keep the layout they came with.
    std::unique_ptr<juce::AudioPluginInstance> loadHere (const juce::PluginDescription& description, int channels)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::String error;
        auto plugin = formats.createPluginInstance (description, 48000.0, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin == nullptr)
            return plugin;
        auto layout = plugin->getBusesLayout();
        // Two channels mean stereo and any other count means mono, so this helper serves only
        // plug-ins of one or two main channels.
        const auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        layout.inputBuses.getReference (0) = set;
        layout.outputBuses.getReference (0) = set;
        plugin->setBusesLayout (layout);
        plugin->prepareToPlay (48000.0, blockSize);
        return plugin;
    }

    /** A few blocks of a decaying tone with bursts, the same every time. */
    static juce::AudioBuffer<float> signalBlock (int channels, int index)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                // The sample position runs on across blocks, so the tone has no jump at a block's
                // edge. The level changes every 700 samples: positions 0 to 699 peak at 0.8, 700
                // to 1399 at 0.08. Block 1 starts at position 1024, where 1024 / 700 is 1, so it
                // starts quiet. The channel number shifts the phase, which makes swapped channels
                // show up.
                const int n = index * blockSize + i;
                buffer.setSample (c, i, 0.8f * std::sin (0.05f * (float) n + (float) c) * ((n / 700) % 2 == 0 ? 1.0f : 0.1f));
            }
        return buffer;
    }

    /** Processes blocks paced like a device, so that the worker has its time. */
    static void runBlocks (juce::AudioProcessor& plugin, int count, int channels, std::function<void (int, const juce::AudioBuffer<float>&)> check = {})
    {
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            auto buffer = signalBlock (channels, b);
            plugin.processBlock (buffer, midi);
            // The buffer is processed in place, so the callback sees the plug-in's output, not the
            // signal that went in.
            if (check)
                check (b, buffer);
        }
    }

    // Runs the local plug-in over the whole signal first and keeps its output, then runs the
    // sandboxed one over the same blocks. Block is compared with block of the same index, so the
    // worker's answer has to come back within the same processBlock() call: a block that came one
    // late or passed dry would not match, unless the plug-in happened to leave it unchanged.
    static void expectSameOutput (juce::AudioProcessor& sandboxed, juce::AudioProcessor& here, int channels, int blocks)
    {
        std::vector<juce::AudioBuffer<float>> expected;
        runBlocks (here, blocks, channels, [&] (int, const juce::AudioBuffer<float>& b) { expected.push_back (b); });
        runBlocks (sandboxed, blocks, channels, [&] (int index, const juce::AudioBuffer<float>& b)
        {
            // The assertion sits in a lambda, so a mismatch leaves the callback for this block
            // only; later blocks are still processed and compared.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; i += 7)
                    ASSERT_NEAR (b.getSample (c, i), expected[(size_t) index].getSample (c, i), 1.0e-5)
                        << "block " << index << " channel " << c << " sample " << i;
        });
    }

    // Sets the first control with exactly this name to a value between 0 and 1. FAIL() returns
    // from this helper alone, so after an unknown name the test is marked as failed but its next
    // lines still run.
    static void setControl (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
    {
        for (auto& c : cindral::controls::list (plugin))
            if (c.name == name)
            {
                juce::String text;
                EXPECT_TRUE (cindral::controls::set (plugin, c.index, value, text));
                return;
            }
        FAIL() << "no control " << name;
    }

    // Sends the same block again and again until the proxy reports a failure or 5 seconds are
    // over. A pace of 0 only yields between blocks, so they follow one another as fast as
    // processBlock() returns. The flag is read once more at the end, so a failure that shows just
    // at the deadline still counts.
    static bool runUntilFailed (SandboxedPlugin& plugin, int paceMs = 5)
    {
        juce::MidiBuffer midi;
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (! plugin.hasFailed() && juce::Time::getMillisecondCounter() < deadline)
        {
            auto buffer = signalBlock (2, 0);
            plugin.processBlock (buffer, midi);
            if (paceMs > 0)
                juce::Thread::sleep (paceMs);
            else
                std::this_thread::yield();
        }
        return plugin.hasFailed();
    }

    static constexpr int blockSize = 1024;
};

/** What each open descriptor of a process above standard error points at
    ("/tmp/p...", "socket:[123]", "pipe:[456]"), by number. */
std::map<int, std::string> descriptorsOf (int pid)
{
    std::map<int, std::string> targets;
    const juce::File folder ("/proc/" + juce::String (pid) + "/fd");
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const int fd = entry.getFile().getFileName().getIntValue();
        // readlink() writes no terminating zero; the length it returns marks the end. A descriptor
        // closed between the listing and this call gives -1 and is left out below.
        char target[4096] {};
        const auto length = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (fd > STDERR_FILENO && length > 0)
            targets[fd] = std::string (target, (size_t) length);
    }
    return targets;
}

/** The pipe name a worker was started with, from its command line. */
juce::String pipeNameOf (int pid)
{
    // The kernel separates the arguments in cmdline with zero bytes, hence the '\0' delimiter.
    // Searching backwards from position 0 can only match at the very start, so it is a plain
    // "starts with" test. The result is empty when the process is gone or was started without this
    // argument.
    const auto prefix = "--" + std::string (workerArgumentId) + ":";
    std::ifstream commandLine ("/proc/" + std::to_string (pid) + "/cmdline");
    for (std::string argument; std::getline (commandLine, argument, '\0');)
        if (argument.rfind (prefix, 0) == 0)
            return argument.substr (prefix.size());
    return {};
}
} // namespace

TEST_F (Sandboxed, ProcessesLikeTheSamePluginInThisProcess)
{
    struct Case { juce::PluginDescription description; int channels; };
    const Case cases[] = {
        { testPlugin(), 2 },
        { describePlugin (testing_support::lv2::lspCompressorMono), 1 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description.name.toStdString());
        ASSERT_TRUE (c.description.name.isNotEmpty());
        auto sandboxed = load (c.description, c.channels);
        auto here = loadHere (c.description, c.channels);
        ASSERT_NE (sandboxed, nullptr);
        ASSERT_NE (here, nullptr);
        EXPECT_EQ (sandboxed->getName(), c.description.name);
        EXPECT_EQ (sandboxed->getTotalNumInputChannels(), c.channels);
        EXPECT_FALSE (sandboxed->hasFailed());

        // Same settings on both sides, then the same audio out of both.
        juce::MemoryBlock state;
        here->getStateInformation (state);
        sandboxed->setStateInformation (state.getData(), (int) state.getSize());
        // 40 blocks are 40960 samples, about 0.85 s, in which the signal changes its level 58
        // times. A plug-in whose output depends on earlier input therefore has to agree over many
        // changes, not just at the start.
        expectSameOutput (*sandboxed, *here, c.channels, 40);
    }
}

TEST_F (Sandboxed, StateRoundTripsThroughTheWorker)
{
    auto first = load (testPlugin());
    ASSERT_NE (first, nullptr);
    // Moves the plug-in away from its default, so that a state which was never applied can be told
    // from one that was. By the mapping used further down, 0.5 * 72 - 60 is -24 dB.
    setControl (*first, "Gain", 0.5f);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);
    // The proxy keeps its own copy of the state it fetched last, which has to hold the same bytes
    // as the caller received.
    EXPECT_EQ (first->copyLastState(), saved);

    auto second = load (testPlugin());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    auto here = loadHere (testPlugin(), 2);
    here->setStateInformation (saved.getData(), (int) saved.getSize());
    // Worker and local copy were given the same bytes, so equal output shows that the state
    // reached the plug-in itself and was not merely stored by the proxy.
    expectSameOutput (*second, *here, 2, 4);

    juce::MemoryBlock reread;
    second->getStateInformation (reread);
    EXPECT_EQ (reread, saved);
}

TEST_F (Sandboxed, SidechainBusCarriesTheKeyToThePlugin)
{
    auto plugin = load (testPlugin());
    ASSERT_NE (plugin, nullptr);
    // The first count is what the plug-in offers and is known while its bus is still off; the
    // second follows the bus as it is turned on and off.
    EXPECT_EQ (plugin->getSideChannels(), 2);
    EXPECT_EQ (plugin->getActiveSideChannels(), 0);
    ASSERT_EQ (plugin->getBusCount (true), 2);
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());

    ASSERT_TRUE (plugin->getBus (true, 1)->enable (true));
    EXPECT_EQ (plugin->getActiveSideChannels(), 2);
    // load() prepared the plug-in with the bus off; this prepares it again with the bus on, before
    // any four-channel block is sent.
    plugin->prepareToPlay (48000.0, blockSize);
    setControl (*plugin, "Key Mix", 1.0f);

    // Channels 0 and 1 are the main pair, 2 and 3 the key. The main pair goes in silent, so
    // whatever comes out on it was taken from the key, and the two different key levels would
    // reveal swapped channels.
    juce::AudioBuffer<float> buffer (4, blockSize);
    buffer.clear();
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (2, i, 0.25f);
        buffer.setSample (3, i, -0.5f);
    }
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_FALSE (plugin->hasFailed());
    EXPECT_NEAR (buffer.getSample (0, 100), 0.25f, 1.0e-5);
    EXPECT_NEAR (buffer.getSample (1, 100), -0.5f, 1.0e-5);

    ASSERT_TRUE (plugin->getBus (true, 1)->enable (false));
    EXPECT_EQ (plugin->getActiveSideChannels(), 0);
}

TEST_F (Sandboxed, ReportsThePluginsLatency)
{
    auto plugin = load (testPlugin());
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    // 100 / 20000 is 0.005, the position that stands for 100 samples.
    setControl (*plugin, "Latency", 100.0f / 20000.0f);

    // The plug-in's host inside the worker learns of the change asynchronously.
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    // Each round prepares the plug-in before the latency is read again, so a change the worker
    // learns of after one prepare can still come through with the next.
    while (plugin->getLatencySamples() != 100 && juce::Time::getMillisecondCounter() < deadline)
    {
        plugin->prepareToPlay (48000.0, blockSize);
        juce::Thread::sleep (20);
    }
    EXPECT_EQ (plugin->getLatencySamples(), 100);
}

TEST_F (Sandboxed, ACrashOrAHangFailsThePluginAndTheAudioPassesDry)
{
    // Crash or stall is read from how the worker ended, never from which was
    // noticed first: blocks come as fast as the hand-off allows (the last
    // chunks of a dying worker go unanswered before its exit shows) or paced.
    enum class Cause { crashMode, segfaultMode, killedFromOutside, hangMode, frozen };
    struct Case { const char* what; Cause cause; int paceMs; bool stalled; };
    const Case cases[] = {
        { "crash, unpaced",            Cause::crashMode,         0, false },
        { "crash, paced",              Cause::crashMode,         5, false },
        { "segfault, unpaced",         Cause::segfaultMode,      0, false },
        { "SIGSEGV from outside",      Cause::killedFromOutside, 0, false },
        { "hang, unpaced",             Cause::hangMode,          0, true },
        { "hang, paced",               Cause::hangMode,          5, true },
        { "frozen by SIGSTOP",         Cause::frozen,            0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = load (testPlugin());
        ASSERT_NE (plugin, nullptr);
        // Taken while the worker still answers. After the failure the proxy has to hand out these
        // same bytes, as there is no worker left to ask.
        juce::MemoryBlock before;
        plugin->getStateInformation (before);
        // Noted early because the checks at the end need the number after the proxy, and with it
        // its process handle, is gone.
        const int pid = plugin->getProcess()->getWorkerPid();
        ASSERT_GT (pid, 0);

        // The modes are choices counted from 0 and spread over 0 to 1, so choice 5 is 5 / 7, about
        // 0.714. SIGSEGV ends the worker by itself and counts as a crash. SIGSTOP leaves it alive
        // but silent, so the host has to end it, and that counts as a stall.
        switch (c.cause)
        {
            case Cause::crashMode:         setControl (*plugin, "Mode", 5.0f / 7.0f); break;
            case Cause::segfaultMode:      setControl (*plugin, "Mode", 6.0f / 7.0f); break;
            case Cause::hangMode:          setControl (*plugin, "Mode", 4.0f / 7.0f); break;
            case Cause::killedFromOutside: ::kill (pid, SIGSEGV); break;
            case Cause::frozen:            ::kill (pid, SIGSTOP); break;
        }
        const auto folder = plugin->getProcess()->getWorkerTempFolder();
        ASSERT_TRUE (folder.isDirectory());
        ASSERT_TRUE (runUntilFailed (*plugin, c.paceMs));
        EXPECT_EQ (plugin->isStalled(), c.stalled);
        EXPECT_FALSE (plugin->getProcess()->isRunning()) << "a stalled worker is ended once its verdict is in";

        // Collected as soon as its death is seen, not kept as a zombie until its slot goes.
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([pid] { return ! juce::File ("/proc/" + juce::String (pid)).exists(); }, 2000));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([folder] { return ! folder.exists(); }, 2000))
            << "the dead worker's temporary folder goes with it";

        // Dry from now on, and the state fetched before the failure is kept.
        auto buffer = signalBlock (2, 3);
        const auto input = buffer;
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        // Compared for exact equality, since a dry pass leaves the samples untouched and needs no
        // tolerance.
        for (int i = 0; i < blockSize; i += 17)
            EXPECT_EQ (buffer.getSample (1, i), input.getSample (1, i));
        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        EXPECT_EQ (after, before);
        // A failed plug-in lists no controls, so setControl() can no longer be used on it here.
        EXPECT_TRUE (cindral::controls::list (*plugin).empty());

        const auto file = plugin->getSharedBlockFile();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        plugin.reset();
        // SetUp() sets a stop grace of 300 ms, so a destructor that waited it out would go over
        // this limit of 250 ms.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 250.0) << "removing a failed plug-in never waits for its worker";
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (5000));
        // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
        // nobody has collected still counts as existing, so this also shows that it was collected.
        EXPECT_NE (::kill (pid, 0), 0) << "the hung or crashed worker is gone";
    }
}

TEST_F (Sandboxed, AWorkerHeldUpBrieflyCarriesOnAndOneStoppedForSecondsIsEnded)
{
    // SIGSTOP holds the worker as a busy machine can: for 60 or 450 ms it is
    // a hiccup, its chunks meanwhile pass dry and are counted, and it answers
    // again by itself, never told it misses most of its chunks; for 3 s it
    // has stopped, and is ended as a hang.
    struct Case { int pauseMs; bool ended; };
    const float gain = juce::Decibels::decibelsToGain (-6.0f);
    constexpr int n = 128;

    for (const auto c : { Case { 60, false }, Case { 450, false }, Case { 3000, true } })
    {
        SCOPED_TRACE ("paused " + juce::String (c.pauseMs) + " ms");
        auto plugin = load (testPlugin());
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, n);
        // The control runs from -60 to 12 dB, a span of 72, so -6 dB is 54 / 72 = 0.75.
        setControl (*plugin, "Gain", (-6.0f + 60.0f) / 72.0f);
        const int pid = plugin->getProcess()->getWorkerPid();

        // One block of n samples every n samples' time, as a device asks;
        // true when the worker's answer came back in it.
        // The health sweep's look at its late chunks comes every 330 ms.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, n);
        bool toldTooLate = false;
        auto nextLook = juce::Time::getMillisecondCounter();
        auto block = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, n);
            plugin->processBlock (buffer, midi);
            if (const auto now = juce::Time::getMillisecondCounter(); now >= nextLook)
            {
                // The look stands on the left of the || so that it is made each time. The other
                // way round, the first true result would stop all later looks.
                toldTooLate = plugin->lookAtChunks (now, true).missesMost || toldTooLate;
                nextLook = now + 330;
            }
            // 128 samples at 48 kHz last 2666 microseconds in whole numbers. The multiplication
            // comes first, since 128 / 48000 would be 0 in integers; 128,000,000 still fits an
            // int.
            std::this_thread::sleep_for (std::chrono::microseconds (n * 1000000 / 48000));
            // An answered block holds 0.5 times 0.501, about 0.251, while a dry one still holds
            // 0.5, so one sample is enough to tell them apart.
            return std::abs (buffer.getSample (1, n / 2) - 0.5f * gain) < 1.0e-5f;
        };
        // Runs no blocks of its own: the condition passed in has to do that. It is asked at least
        // once, even if the time is already up.
        auto blocksUntil = [&] (std::function<bool()> done, int ms)
        {
            // The answer that ended the wait is the one told: asking again
            // would run another block, which a busy machine may make miss.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
            bool met = done();
            while (! met && juce::Time::getMillisecondCounter() < deadline)
                met = done();
            return met;
        };

        ASSERT_TRUE (blocksUntil (block, 3000)) << "the worker answers before it is held up";
        // Read only after the first answer, so that chunks missed while the worker was getting
        // going don't pass for ones missed during the pause.
        const int missedBefore = plugin->getMissedChunks();

        ASSERT_EQ (::kill (pid, SIGSTOP), 0);
        const auto resumeAt = juce::Time::getMillisecondCounter() + (juce::uint32) c.pauseMs;
        // The device keeps asking while the worker is stopped: a pause of 60 ms takes in at most
        // about 23 blocks, one of 450 ms about 169.
        while (juce::Time::getMillisecondCounter() < resumeAt)
            block();
        ::kill (pid, SIGCONT);
        EXPECT_GT (plugin->getMissedChunks(), missedBefore) << "the chunks it missed are counted";

        if (! c.ended)
        {
            EXPECT_TRUE (blocksUntil (block, 3000)) << "it answers again, with nobody's help";
            // Longer than the watch's grace: it is not given up on later either.
            const auto until = juce::Time::getMillisecondCounter() + 2 * AnswerWatch::graceMs;
            // Leaves early on a failure, which the next checks then report, instead of running out
            // the time first.
            while (! plugin->hasFailed() && juce::Time::getMillisecondCounter() < until)
                block();
            EXPECT_FALSE (plugin->hasFailed());
            EXPECT_FALSE (plugin->isStalled());
            EXPECT_TRUE (plugin->getProcess()->isRunning());
            EXPECT_TRUE (blocksUntil (block, 1000)) << "and keeps answering";
            EXPECT_FALSE (toldTooLate) << "a worker held up falls behind; it does not answer late";
        }
        else
        {
            // The condition runs a block before it looks, so audio keeps flowing while the verdict
            // is awaited; whether that block was answered doesn't matter here.
            EXPECT_TRUE (blocksUntil ([&] { block(); return plugin->hasFailed(); }, 5000));
            EXPECT_TRUE (plugin->isStalled());
            EXPECT_FALSE (plugin->getProcess()->isRunning());
            EXPECT_FALSE (block()) << "a stalled plug-in passes its audio dry";
            EXPECT_TRUE (testing_support::pumpMessagesUntil ([pid] { return ! juce::File ("/proc/" + juce::String (pid)).exists(); }, 2000))
                << "the stopped worker was killed";
        }
    }
}

// Tests the decision alone, on made-up exits, without starting a worker. Code and status are the
// pair waitid() reports: for CLD_EXITED the status is the exit code, otherwise it is the signal.
// Having been killed for a stall is not enough for that verdict: the exit has to show SIGKILL as
// well, or the worker was already ending for a reason of its own.
TEST_F (Sandboxed, AVerdictIsReadFromTheWorkersExit)
{
    using Ending = SandboxProcess::Ending;
    struct Case { bool killedForStall, stopRequested; int code, status; Ending expected; };
    const Case cases[] = {
        { true,  false, CLD_KILLED, SIGKILL, Ending::stalled },   // alive when we ended it
        { true,  false, CLD_KILLED, SIGABRT, Ending::crashed },   // dying of its own when our kill came
        { true,  false, CLD_DUMPED, SIGSEGV, Ending::crashed },
        { true,  false, CLD_EXITED, 1,       Ending::crashed },
        { false, false, CLD_KILLED, SIGKILL, Ending::crashed },   // killed from outside
        { false, false, CLD_EXITED, 0,       Ending::crashed },
        { false, true,  CLD_EXITED, 0,       Ending::none },      // ended because we asked
        { false, true,  CLD_KILLED, SIGKILL, Ending::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SandboxProcess::endingFromExit (c.killedForStall, c.stopRequested, c.code, c.status), c.expected)
            << c.killedForStall << " " << c.stopRequested << " " << c.code << " " << c.status;
}

TEST_F (Sandboxed, SlowStateCallsRunBesideTheAudioAndASlowPrepareOnlyPassesItDry)
{
    // A session save or an autosave asks every plug-in for its state in the
    // middle of the show; a prepare has to stop the plug-in's audio.
    struct Case { const char* what; int trap; bool dryWhileCalling; std::function<void (SandboxedPlugin&, const juce::MemoryBlock&)> call; };
    const Case cases[] = {
        { "get state", 5, false, [] (SandboxedPlugin& p, const juce::MemoryBlock&) { juce::MemoryBlock m; p.getStateInformation (m); } },
        { "set state", 5, false, [] (SandboxedPlugin& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); } },
        { "prepare",   6, true,  [] (SandboxedPlugin& p, const juce::MemoryBlock&) { p.prepareToPlay (48000.0, block::maxSamples); } },
    };
    constexpr int trapChoices = 7;
    const float gain = juce::Decibels::decibelsToGain (-6.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = load (testPlugin());
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, block::maxSamples);
        setControl (*plugin, "Gain", (-6.0f + 60.0f) / 72.0f);
        // The choices count from 0 to 6, so trap 5 is set as 5 / 6, about 0.833, and trap 6 as 1.
        // It is set after the prepare above, so the slow prepare is the one that gets timed.
        setControl (*plugin, "Trap", (float) c.trap / (float) (trapChoices - 1));
        juce::MemoryBlock state;   // carries the trap, so that restoring it is slow too
        plugin->getStateInformation (state);

        std::atomic<bool> done { false };
        // A plain double is enough: the calling thread writes it and this one reads it only after
        // join(), which puts the two in order. The flag is read while both threads run and so has
        // to be atomic.
        double callMs = 0.0;
        std::thread caller ([&]
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            c.call (*plugin, state);
            callMs = juce::Time::getMillisecondCounterHiRes() - started;
            done = true;
        });

        // Blocks of the largest chunk, paced like a device would: the worker
        // has 42 ms for each, so only a worker that waits misses one.
        int processed = 0, dry = 0;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, block::maxSamples);
        // Nothing in this loop may leave the test early, so it uses EXPECT and ADD_FAILURE and no
        // ASSERT. Returning before join() would destroy a thread that is still joinable, which
        // ends the whole program.
        for (int b = 0; ! done.load(); ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block::maxSamples; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i + b)));
            const auto input = buffer;
            const int missedBefore = plugin->getMissedChunks();
            const auto at = juce::Time::getMillisecondCounterHiRes();
            plugin->processBlock (buffer, midi);
            if (plugin->getMissedChunks() != missedBefore)
                ADD_FAILURE() << "block " << b << " missed, " << (juce::Time::getMillisecondCounterHiRes() - at) << " ms in processBlock, call done " << done.load();

            // Sample 1000 of block 0 goes in as 0.5 * sin (10), about -0.272, and comes back
            // unchanged when dry or as about -0.136 when processed. Any other value means a block
            // that is neither, such as one left over from an earlier chunk.
            const bool same = buffer.getSample (0, 1000) == input.getSample (0, 1000);
            EXPECT_TRUE (same || std::abs (buffer.getSample (0, 1000) - gain * input.getSample (0, 1000)) < 1.0e-5f) << "block " << b;
            ++(same ? dry : processed);
            juce::Thread::sleep (10);
        }
        caller.join();

        // Shows that the trap worked. Had the call been quick, the checks on the audio would prove
        // nothing.
        EXPECT_GE (callMs, 450.0) << "the call was slow";
        EXPECT_GE (processed + dry, 8) << "audio went on during the call";
        // Holds for the prepare as well: a block passed dry because the audio is stopped on
        // purpose is not counted as missed.
        EXPECT_EQ (plugin->getMissedChunks(), 0);
        EXPECT_FALSE (plugin->hasFailed());
        if (c.dryWhileCalling)
            EXPECT_GT (dry, 0) << "a prepare stops the audio, which passes dry meanwhile";
        else
            EXPECT_EQ (dry, 0) << "a state call never stops the audio";
    }
}

TEST_F (Sandboxed, NothingIsLeftBehindAfterTheProxyGoes)
{
    auto plugin = load (describePlugin (testing_support::lv2::x42Delay), 1);
    ASSERT_NE (plugin, nullptr);
    const auto file = plugin->getSharedBlockFile();
    // The token is what follows the last dash: a name ending in "-0123456789.shm" gives
    // "0123456789". The semaphore's name is then built from the same token.
    const auto token = file.getFileNameWithoutExtension().fromLastOccurrenceOf ("-", false, false);
    ASSERT_EQ (token.length(), 10);
    EXPECT_EQ (file, sharedBlockFileFor (token));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 262208);
    // Linux shows a named semaphore as a file with "sem." before its name; substring (1) drops the
    // slash the name starts with.
    const juce::File semaphore ("/dev/shm/sem." + signalNameFor (token).substring (1));
    EXPECT_TRUE (semaphore.exists());

    // The worker's own temporary folder is its TMPDIR, inside this host's.
    const auto folder = plugin->getProcess()->getWorkerTempFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getParentDirectory(), privateTemp);
    // This file shows the environment the process was started with, as entries separated by zero
    // bytes, so finding the entry shows that the host passed the folder on at the start.
    std::ifstream environ ("/proc/" + std::to_string (plugin->getProcess()->getWorkerPid()) + "/environ");
    std::vector<std::string> variables;
    for (std::string variable; std::getline (environ, variable, '\0');)
        variables.push_back (variable);
    EXPECT_NE (std::find (variables.begin(), variables.end(), "TMPDIR=" + folder.getFullPathName().toStdString()), variables.end());

    auto other = load (describePlugin (testing_support::lv2::x42Delay), 1);
    ASSERT_NE (other, nullptr);
    EXPECT_NE (other->getSharedBlockFile(), file) << "every plug-in gets its own block";

    const int pid = plugin->getProcess()->getWorkerPid();
    plugin.reset();
    other.reset();
    // The block and the semaphore have to be gone as soon as the proxies are, before any wait. The
    // temporary folder is checked only after the workers have ended, since a worker may still be
    // using it until then.
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (file.getParentDirectory(), cindral::sandbox::names::memoryFolder());
    EXPECT_EQ (privateTemp.getNumberOfChildFiles (juce::File::findFiles, "*cindral-*"), 0);
    EXPECT_FALSE (semaphore.exists());
    EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (5000));
    EXPECT_NE (::kill (pid, 0), 0);
    EXPECT_FALSE (folder.exists());
}

TEST_F (Sandboxed, AWorkerHoldsOnlyItsOwnDescriptors)
{
    // Opened here as a library would, without close-on-exec.
    const auto hostsFile = privateTemp.getChildFile ("host-only");
    ASSERT_TRUE (hostsFile.replaceWithText ("x"));
    // Stays open until the end of the test: a worker could only inherit it while it is open here,
    // and the host's list below has to contain it.
    const int hostOnly = ::open (hostsFile.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (hostOnly, 0);

    // Each worker started while the ones before it run, so the host holds
    // their pipes and blocks as the next one starts.
    std::vector<std::unique_ptr<SandboxedPlugin>> plugins;
    for (int i = 0; i < 4; ++i)
    {
        plugins.push_back (load (describePlugin (testing_support::lv2::x42Delay), 1));
        ASSERT_NE (plugins.back(), nullptr);
    }

    // Keyed by what the descriptor points at, because the numbers mean nothing across processes.
    // It is filled after the fourth worker has started, so it covers the host's ends of the pipes
    // to all four.
    std::map<std::string, int> hostHolds;
    for (auto& [fd, target] : descriptorsOf ((int) ::getpid()))
        hostHolds[target] = fd;

    for (size_t w = 0; w < plugins.size(); ++w)
    {
        const int pid = plugins[w]->getProcess()->getWorkerPid();
        const auto ownPipe = pipeNameOf (pid);
        ASSERT_TRUE (ownPipe.isNotEmpty());
        const auto held = descriptorsOf (pid);
        for (auto& [fd, target] : held)
        {
            // Every event or process descriptor reads alike: only real files,
            // pipes and sockets can be told apart.
            if (juce::String (target).startsWith ("anon_inode:"))
                continue;
            // Host and worker may share a target only if its path contains this worker's own pipe
            // name. A worker that inherited an end of its neighbour's pipe fails here, since the
            // host holds that pipe too and its name is a different one.
            const bool alsoInHost = hostHolds.count (target) > 0;
            EXPECT_FALSE (alsoInHost && ! juce::String (target).contains (ownPipe))
                << "worker " << w << " holds the host's " << target << " as " << fd;
        }
        RecordProperty ("worker" + std::to_string (w) + "_descriptors", (int) held.size());
    }

    ::close (hostOnly);
}

TEST_F (Sandboxed, AWorkerThatDiesWhileLoadingIsReportedByName)
{
    const auto description = testPlugin();
    // The worker inherits this variable from the host. It is set after the description has been
    // made and goes away when the test ends, so later workers start without it.
    ScopedEnv crash ("PONDERA_TEST_PLUGIN_ON_LOAD", "crash");
    juce::String error;
    auto plugin = createSandboxedPlugin (description, 48000.0, 256, 2, error);
    EXPECT_EQ (plugin, nullptr);
    EXPECT_EQ (error, "Pondera Test Plugin crashed or didn't respond while loading in its sandbox.");
    // The plug-in may leave its own things in the temporary folder; the sandbox leaves nothing.
    EXPECT_EQ (privateTemp.getNumberOfChildFiles (juce::File::findFiles, "cindral-*"), 0);
    // The pattern above matches from the first character, so names with a leading dot need a look
    // of their own.
    EXPECT_EQ (privateTemp.getNumberOfChildFiles (juce::File::findFiles, ".cindral-*"), 0);
}

TEST_F (Sandboxed, APluginWithMoreChannelsThanTheHostSendsKeepsWorking)
{
    // Sidechain on inside the worker while the host hands only the main pair.
    auto plugin = load (testPlugin());
    ASSERT_NE (plugin, nullptr);
    // The plug-in now takes four input channels, while the buffers below carry two.
    ASSERT_TRUE (plugin->getBus (true, 1)->enable (true));
    plugin->prepareToPlay (48000.0, blockSize);
    setControl (*plugin, "Key Mix", 0.5f);

    // A block the worker misses under load passes dry (0.5) by design; the
    // point here is what an answered block holds, so wait for one.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int answered = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    for (int b = 0; answered < 5 && juce::Time::getMillisecondCounter() < deadline; ++b)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, blockSize);
        plugin->processBlock (buffer, midi);
        // The first 20 blocks are passed over. After that, anything but exactly 0.5 is an answer:
        // with the key mixed in at one half and silent, 0.5 * 0.5 + 0.5 * 0 gives 0.25. Stale
        // samples in the key channels would shift that sum.
        if (b >= 20 && buffer.getSample (0, 10) != 0.5f)
        {
            ++answered;
            EXPECT_NEAR (buffer.getSample (0, 10), 0.25f, 1.0e-5) << "the missing key channels are silent";
        }
        juce::Thread::sleep (2);
    }
    EXPECT_FALSE (plugin->hasFailed());
    EXPECT_EQ (answered, 5) << "the worker answered too few blocks";
}

TEST_F (Sandboxed, TheWorkersAudioRunsAtTheLowestRealTimePriorityIfAtAll)
{
    // A spinning plug-in must never outrank the host's audio thread or the
    // audio server: every real-time thread of the worker sits at the bottom.
    auto plugin = load (testPlugin());
    ASSERT_NE (plugin, nullptr);
    const int pid = plugin->getProcess()->getWorkerPid();
    const int lowest = sched_get_priority_min (SCHED_RR);

    // Only recorded, not checked: a system may refuse real-time scheduling, and a worker without
    // such threads meets the rule too.
    int realtimeThreads = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto tid = (pid_t) entry.getFile().getFileName().getIntValue();
        // Linux accepts a thread's id here, so each thread is asked for its own policy and not for
        // that of the process.
        const int policy = sched_getscheduler (tid);
        sched_param param {};
        if (policy < 0 || sched_getparam (tid, &param) != 0)
            continue;   // the thread ended meanwhile
        if (policy == SCHED_RR || policy == SCHED_FIFO)
        {
            ++realtimeThreads;
            EXPECT_LE (param.sched_priority, lowest) << entry.getFile().getChildFile ("comm").loadFileAsString();
        }
    }
    RecordProperty ("realtime_threads", realtimeThreads);
}
