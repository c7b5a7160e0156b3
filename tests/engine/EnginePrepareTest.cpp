// A fresh engine, preparing it for a device, and following the device's start and stop.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
/** Stands in for an audio interface that has started: only what the engine reads of it. */
class StartedDevice : public juce::AudioIODevice
{
public:
    // Active channels always start at the first one and have no gaps; element 0 of the array holds
    // inputs and element 1 outputs.
    StartedDevice (double rate, int block, int ins, int outs)
        : juce::AudioIODevice ("Started", "Test"), rate (rate), block (block)
    {
        active[0].setRange (0, ins, true);
        active[1].setRange (0, outs, true);
    }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    // Open and playing from construction, so a test can hand the object straight to
    // audioDeviceAboutToStart without a device manager.
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active[1]; }
    juce::BigInteger getActiveInputChannels() const override { return active[0]; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int block;
    juce::BigInteger active[2];
};

// Measures a ramp's length in samples by restarting it from 0 towards 1 and stepping until it
// settles. This overwrites the ramp's value and target, so read those first. The cap ends the loop
// if a ramp never settles.
int rampSteps (juce::SmoothedValue<float>& ramp)
{
    ramp.setCurrentAndTargetValue (0.0f);
    ramp.setTargetValue (1.0f);
    int steps = 0;
    while (ramp.isSmoothing() && steps < 100000)
    {
        ramp.getNextValue();
        ++steps;
    }
    return steps;
}
} // namespace

TEST (EnginePrepare, AFreshEngineHasItsDefaults)
{
    AudioEngine engine;
    for (int n = 0; n < 128; ++n)
    {
        const auto& c = *engine.channels[(size_t) n];
        EXPECT_EQ (c.name, "Input " + juce::String (n + 1));
        EXPECT_EQ (c.index, n);
        EXPECT_EQ (c.focusRole.load(), focus::Role::other);
        EXPECT_EQ (c.crowdDepthDb.load(), 10.0f);
        EXPECT_EQ (c.crowdKey.load(), CrowdKey::automatic);
        EXPECT_EQ (c.chain.busChannels.load(), 1);
        EXPECT_TRUE (c.audio.delayLeft.empty()) << "no channel is in use yet";
        for (auto& send : c.sends)
            EXPECT_EQ (send.load(), -60.0f);
    }
    EXPECT_EQ (engine.channels[0]->colour, 0xffd4b072u);
    EXPECT_EQ (engine.channels[1]->colour, 0xffd4b072u);
    EXPECT_EQ (engine.channels[11]->colour, 0xff86c79au);
    EXPECT_EQ (engine.channels[12]->colour, 0xffd4b072u);

    EXPECT_EQ (engine.sampleRate.load(), 48000.0);
    EXPECT_EQ (engine.blockSize.load(), 512);
    EXPECT_EQ (engine.numInputs.load(), 0);
    EXPECT_EQ (engine.numOutputs.load(), 2);
    EXPECT_EQ (engine.activeChannelCount.load(), 0);
    // Chains are prepared by construction alone, even for the last channel and with no channel in
    // use.
    EXPECT_TRUE (engine.mainBus.chain.isPrepared());
    EXPECT_TRUE (engine.channels[127]->chain.isPrepared());
    EXPECT_TRUE (engine.sandboxThirdParty.load());
    EXPECT_TRUE (engine.latencyCompensation.load());

    juce::StringArray formats;
    for (auto* format : engine.pluginFormats().getFormats())
        formats.add (format->getName());
    EXPECT_TRUE (formats.contains ("VST3"));
}

TEST (EnginePrepare, ValuesAreClampedIntoRange)
{
    // A rate of zero or below becomes 48000, a block is at least 1 sample, and channel counts are
    // held between 0 and 128: -3 inputs become 0 and 200 outputs become 128.
    struct Case { double rate; int block, ins, outs; double wantRate; int wantBlock, wantIns, wantOuts; };
    const Case cases[] {
        { 0.0, 0, -3, 200, 48000.0, 1, 0, 128 },
        { -44100.0, 1, 0, 0, 48000.0, 1, 0, 0 },
        { 96000.0, 64, 160, 160, 96000.0, 64, 128, 128 },
        { 44100.0, 256, 24, 8, 44100.0, 256, 24, 8 },
    };

    // One engine goes through all the cases, so each prepare must also replace the sizes left by
    // the one before.
    AudioEngine engine;
    for (const auto& c : cases)
    {
        engine.prepare (c.rate, c.block, c.ins, c.outs);
        EXPECT_EQ (engine.sampleRate.load(), c.wantRate) << c.rate;
        EXPECT_EQ (engine.blockSize.load(), c.wantBlock) << c.block;
        EXPECT_EQ (engine.numInputs.load(), c.wantIns) << c.ins;
        EXPECT_EQ (engine.numOutputs.load(), c.wantOuts) << c.outs;
        // The number of buffer channels stays fixed whatever the device offers, even with 0
        // outputs; only the length follows the block size.
        EXPECT_EQ (engine.audio.outputBuffers.getNumChannels(), 128);
        EXPECT_EQ (engine.audio.outputBuffers.getNumSamples(), c.wantBlock);
        EXPECT_EQ (engine.audio.keyBuffers.getNumChannels(), 256);
        // The table of output pointers has to be refreshed whenever the buffer is resized, or it
        // would still point into the old allocation.
        EXPECT_EQ (engine.audio.outputs[127], engine.audio.outputBuffers.getWritePointer (127));
        EXPECT_EQ (engine.channels[5]->buffer.getNumSamples(), c.wantBlock);
        EXPECT_EQ (engine.channels[5]->chain.getBlockSize(), c.wantBlock);
        EXPECT_EQ (engine.auxBuses[7]->buffer.getNumSamples(), c.wantBlock);
        EXPECT_EQ (engine.mainBus.chain.getSampleRate(), c.wantRate);
    }
}

TEST (EnginePrepare, RampsLastTwentyMillisecondsAndFeedsStartSilent)
{
    AudioEngine engine;
    // 20 ms is 0.02 x 48000 = 960 samples, or 0.02 x 44100 = 882.
    for (const auto& [rate, steps] : { std::pair { 48000.0, 960 }, std::pair { 44100.0, 882 } })
    {
        auto& c = *engine.channels[3];
        c.trimDb = -6.0f;
        engine.prepare (rate, 256, 2, 2);
        // -6 dB is 10^(-6/20), about 0.5012. The trim starts at its target, while the gains
        // feeding the main bus start from zero and so fade in.
        EXPECT_NEAR (c.audio.trimGain.getCurrentValue(), 0.5012f, 1.0e-4f);
        EXPECT_FALSE (c.audio.trimGain.isSmoothing());
        EXPECT_EQ (c.audio.mainGainLeft.getCurrentValue(), 0.0f);
        EXPECT_EQ (c.audio.sendGainRight[7].getTargetValue(), 0.0f);

        // These calls overwrite the ramps, which is why the starting values are checked first; the
        // next pass prepares them afresh.
        EXPECT_EQ (rampSteps (c.audio.mainGainLeft), steps) << rate;
        EXPECT_EQ (rampSteps (c.audio.directGain), steps) << rate;
        EXPECT_EQ (rampSteps (c.audio.sendGainLeft[2]), steps) << rate;
        EXPECT_EQ (rampSteps (engine.mainBus.audio.faderGain), steps) << rate;
    }
}

TEST (EnginePrepare, DetectorFiltersStayBelowNyquist)
{
    AudioEngine engine;
    // Nyquist is 4000 Hz at this rate, so the low-pass is expected at 3600 Hz, which is 0.45 of
    // the sample rate. The high-pass fits below it at 200 Hz.
    engine.prepare (8000.0, 128, 0, 2);
    Biquad low, high;
    low.designLowPass (8000.0, 3600.0);
    high.designHighPass (8000.0, 200.0);
    const auto& c = *engine.channels[0];
    EXPECT_FLOAT_EQ (c.audio.lowPass.b0, low.b0);
    EXPECT_FLOAT_EQ (c.audio.lowPass.a1, low.a1);
    EXPECT_FLOAT_EQ (c.audio.highPass.b1, high.b1);
    EXPECT_FLOAT_EQ (c.audio.highPass.a2, high.a2);

    // A designed low-pass passes DC at unity; the high-pass blocks it.
    Biquad lp = c.audio.lowPass, hp = c.audio.highPass;
    // Each value starts at the opposite of its expected result, so the filters have to move it.
    // 4000 samples are half a second at 8 kHz, long enough to settle.
    float l = 0.0f, h = 1.0f;
    for (int i = 0; i < 4000; ++i)
    {
        l = lp.process (1.0f);
        h = hp.process (1.0f);
    }
    EXPECT_NEAR (l, 1.0f, 1.0e-3f);
    EXPECT_NEAR (h, 0.0f, 1.0e-3f);
}

TEST (EnginePrepare, PrepareClearsTheDelayLinesAndFollowsTheRequestedChannelCount)
{
    AudioEngine engine;
    // The delay lines of a fresh engine are empty, so channels must be in use before element 100
    // can be written.
    engine.setChannelCount (4);
    auto& c = *engine.channels[2];
    c.audio.delayLeft[100] = 0.7f;
    c.audio.delayWritePos = 33;
    c.detectorLevel = 0.3f;

    // A request of 0 means one channel for each device input, here 24; any other request, such as
    // 16, is used as it is.
    for (const auto& [requested, expected] : { std::pair { 0, 24 }, std::pair { 16, 16 } })
    {
        // Set directly, not through setChannelCount, so the device start that follows has to pick
        // it up.
        engine.channelCount = requested;
        StartedDevice device (48000.0, 256, 24, 8);
        engine.audioDeviceAboutToStart (&device);
        EXPECT_EQ (engine.activeChannelCount.load(), expected);
        EXPECT_EQ (engine.numInputs.load(), 24);
        EXPECT_EQ (engine.numOutputs.load(), 8);
        EXPECT_EQ (engine.blockSize.load(), 256);
    }
    // Channel 2 is in use in both passes, so the marks written before the loop must have been
    // cleared by a device start.
    EXPECT_EQ (c.audio.delayLeft[100], 0.0f);
    EXPECT_EQ (c.audio.delayWritePos, 0);
    EXPECT_EQ (c.detectorLevel.load(), 0.0f);
}

TEST (EnginePrepare, DeviceStopReleasesEveryChainAndTheNextStartPreparesThem)
{
    AudioEngine engine;
    // Inserted while the chain is prepared at the default 48000 Hz, so the last check proves that
    // the restart gave the plug-in the new rate.
    engine.channels[0]->chain.addInsert (engine_test::testPluginSlot(), -1);

    engine.audioDeviceStopped();
    for (int id : engine.getAllChainIds())
        EXPECT_FALSE (engine.chainFor (id)->isPrepared()) << id;

    StartedDevice device (44100.0, 128, 2, 2);
    engine.audioDeviceAboutToStart (&device);
    for (int id : engine.getAllChainIds())
        EXPECT_TRUE (engine.chainFor (id)->isPrepared()) << id;
    EXPECT_EQ (engine.channels[0]->chain.getSlot (0)->plugin->getSampleRate(), 44100.0);
}

TEST (EnginePrepare, WorkPostedAtDeviceStartDoesNothingOnceTheEngineIsGone)
{
    bool changed = false;
    struct Listener : juce::ChangeListener
    {
        explicit Listener (bool& f) : flag (f) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { flag = true; }
        bool& flag;
    } listener (changed);

    {
        AudioEngine engine;
        engine.addChangeListener (&listener);
        StartedDevice device (48000.0, 256, 4, 4);
        engine.audioDeviceAboutToStart (&device);
        // Removed before the engine is destroyed, so whatever is still queued concerns the engine
        // and not this listener.
        engine.removeChangeListener (&listener);
    }
    // The queued task runs now, against a deleted engine: it must do nothing.
    testing_support::settleMessages (100);
    // Getting this far is the check: the queue has run without touching the deleted engine.
    SUCCEED();

    // The counterpart with a living engine: the same device start does notify the listener, so the
    // first half really had work waiting in the queue.
    AudioEngine engine;
    engine.addChangeListener (&listener);
    StartedDevice device (48000.0, 256, 4, 4);
    engine.audioDeviceAboutToStart (&device);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return changed; }, 2000));
    engine.removeChangeListener (&listener);
}

TEST (EnginePrepare, LatencyIsLinedUpToTheSlowestChannelInUse)
{
    AudioEngine engine;
    engine.channelCount = 3;
    engine.prepare (48000.0, 256, 4, 2);

    auto slot = engine_test::testPluginSlot();
    // Taken before the slot is moved into the chain, which owns the plug-in from then on.
    auto* plugin = slot->plugin.get();
    // Parameters are set as a fraction of their range: 100 / 20000 = 0.005 asks for 100 samples.
    engine_test::setParameter (*plugin, "Latency", 100.0f / 20000.0f);
    engine.channels[1]->chain.addInsert (std::move (slot), -1);
    // The new latency does not show at once, so messages are pumped until the plug-in reports it;
    // updating earlier could still read the old value.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return plugin->getLatencySamples() == 100; }, 2000));

    engine.updateLatencyCompensation();
    EXPECT_EQ (engine.latencyTotal.load(), 100);
    // Each channel is delayed by the total less its own latency: 100 - 0 = 100 for channel 0 and
    // 100 - 100 = 0 for the slow one.
    EXPECT_EQ (engine.channels[0]->latencyDelay.load(), 100);
    EXPECT_EQ (engine.channels[1]->latencyDelay.load(), 0);
    EXPECT_EQ (engine.channels[100]->latencyDelay.load(), 100);  // beyond the channels in use too

    // A bypassed plug-in, or the chain with effects off, adds nothing.
    engine.channels[1]->chain.getSlot (0)->bypassed = true;
    engine.updateLatencyCompensation();
    EXPECT_EQ (engine.latencyTotal.load(), 0);
    // Restored so that the next step has a latency of 100 to report again.
    engine.channels[1]->chain.getSlot (0)->bypassed = false;

    // Off: nothing is delayed but the total is still known.
    engine.latencyCompensation = false;
    engine.updateLatencyCompensation();
    EXPECT_EQ (engine.latencyTotal.load(), 100);
    EXPECT_EQ (engine.channels[0]->latencyDelay.load(), 0);

    // A slow channel that is not in use does not count.
    engine.latencyCompensation = true;
    engine.channelCount = 1;
    // Channel 1, with its 100 samples, now lies beyond the single channel in use. The total falls
    // from 100 to 0 without a separate update, so prepare works it out itself.
    engine.prepare (48000.0, 256, 4, 2);
    EXPECT_EQ (engine.latencyTotal.load(), 0);
}

TEST (EnginePrepare, SoloOnTheHiddenRightHalfOfAPairIsIgnored)
{
    AudioEngine engine;
    EXPECT_FALSE (engine.anyChannelSoloed (8));

    // The solo flag itself stays set on channel 3; it is skipped because of pairedRight, so a solo
    // left on a hidden strip cannot mute the others.
    engine.channels[3]->pairedRight = true;
    engine.channels[3]->solo = true;
    EXPECT_FALSE (engine.anyChannelSoloed (8));

    engine.channels[5]->solo = true;
    EXPECT_TRUE (engine.anyChannelSoloed (8));
    // The argument is a count, so 5 covers channels 0 to 4. Channel 5 falls outside and channel 3
    // is hidden.
    EXPECT_FALSE (engine.anyChannelSoloed (5));  // only the channels in use count
}
