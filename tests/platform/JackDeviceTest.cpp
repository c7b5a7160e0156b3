// Our JACK device on a real server of the test's own (jackd2, dummy driver),
// which the test stops (SIGSTOP), lets go on (SIGCONT) and kills. The caller
// of the device (the message thread in the application) never waits for a
// server that does not answer, and however the server ends, the client is
// closed once, after its shutdown notice.

#include "platform/JackDevice.h"

#include "tests/app/JackSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using testing_support::pumpMessagesUntil;

struct BlockCounter : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::fill (outputs[i], 0.25f, numSamples);
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { starts.fetch_add (1); }
    void audioDeviceStopped() override { stops.fetch_add (1); }

    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 };
};

namespace
{
double msSince (double startMs) { return juce::Time::getMillisecondCounterHiRes() - startMs; }

bool serverSeesOurClient() { return jackPortExists ("Pondera:out_1"); }
} // namespace

class JackDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File ("/usr/bin/jackd").existsAsFile()) << "jackd2 is missing: run tools/install-deps.sh";
        server = std::make_unique<JackServer> (2);
        ASSERT_TRUE (server->waitUntilReady (jackServerStartMs)) << "jackd did not start";
        type = std::make_unique<platform::JackDeviceType>();
        type->scanForDevices();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return type->getDeviceNames (false).contains ("system"); }, 5000));
    }

    void TearDown() override
    {
        if (server != nullptr)
            server->resume();
    }

    /** Opens "system" with both channels each way and starts the counter. */
    std::unique_ptr<juce::AudioIODevice> openSystem()
    {
        std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
        if (device == nullptr)
            return nullptr;
        juce::BigInteger both;
        both.setRange (0, 2, true);
        if (device->open (both, both, 48000.0, 256).isNotEmpty())
            return nullptr;
        device->start (&counter);
        return device;
    }

    bool blocksMove (int timeoutMs)
    {
        const int before = counter.blocks.load();
        return pumpMessagesUntil ([&] { return counter.blocks.load() > before + 10; }, timeoutMs);
    }

    std::unique_ptr<JackServer> server;
    std::unique_ptr<platform::JackDeviceType> type;
    BlockCounter counter;
};

TEST_F (JackDeviceTest, AHungServerNeverHoldsTheCallerAndTheDeviceGoesOnWhenItDoes)
{
    auto device = openSystem();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (blocksMove (5000)) << "no audio from the server";
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    server->pause();
    juce::Thread::sleep (300);
    const int stalledAt = counter.blocks.load();
    juce::Thread::sleep (300);
    EXPECT_EQ (counter.blocks.load(), stalledAt) << "the server was stopped";

    // Scanning and opening a second client: the caller waits a short while
    // at most, and the open counts as done.
    auto started = juce::Time::getMillisecondCounterHiRes();
    type->scanForDevices();
    EXPECT_LT (msSince (started), 250.0);
    EXPECT_TRUE (type->getDeviceNames (false).contains ("system")) << "the last list stands meanwhile";

    BlockCounter secondCounter;
    std::unique_ptr<juce::AudioIODevice> second (type->createDevice ("system", "system"));
    ASSERT_NE (second, nullptr);
    started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (second->open ({}, juce::BigInteger (1), 48000.0, 256), "");
    second->start (&secondCounter);
    EXPECT_LT (msSince (started), 250.0);
    EXPECT_TRUE (second->isOpen());

    // The server goes on, and so do both devices.
    server->resume();
    EXPECT_TRUE (blocksMove (5000)) << "the first device did not go on";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return secondCounter.blocks.load() > 10; }, 5000)) << "the second never opened";
    second.reset();

    // Closed while the server hangs: at once for the caller, and the client
    // goes once the server answers.
    server->pause();
    started = juce::Time::getMillisecondCounterHiRes();
    device->close();
    EXPECT_LT (msSince (started), 50.0);
    EXPECT_EQ (counter.stops.load(), 1);
    device.reset();
    server->resume();
    EXPECT_TRUE (pumpMessagesUntil ([] { return ! serverSeesOurClient(); }, 5000)) << "the client was never closed";
}

TEST_F (JackDeviceTest, AServerKilledRunningOrHungShutsTheDeviceDownWithoutACrash)
{
    for (const bool hungFirst : { false, true })
    {
        SCOPED_TRACE (hungFirst ? "stopped, then killed" : "killed");
        if (! server->waitUntilReady (100))
        {
            ASSERT_TRUE (server->restart());
            ASSERT_TRUE (server->waitUntilReady (jackServerStartMs));
        }
        type->scanForDevices();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return type->getDeviceNames (false).contains ("system"); }, 5000));

        counter.blocks = 0;
        auto device = openSystem();
        ASSERT_NE (device, nullptr);
        ASSERT_TRUE (blocksMove (5000));

        auto* jack = dynamic_cast<platform::JackDevice*> (device.get());
        ASSERT_NE (jack, nullptr);
        if (hungFirst)
        {
            server->pause();
            juce::Thread::sleep (500);
            EXPECT_TRUE (device->isOpen()) << "a hung server is not a dead one";
        }
        server->kill();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return jack->serverShutItDown() && ! device->isOpen(); }, 5000))
            << "the shutdown notice never came";

        const auto started = juce::Time::getMillisecondCounterHiRes();
        device.reset();
        EXPECT_LT (msSince (started), 50.0);

        // A scan of a dead server lists nothing.
        type->scanForDevices();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return type->getDeviceNames (false).isEmpty(); }, 5000));
    }
}
