// A bus driven directly, with synthetic sums in its buffer and its own device outputs.

#include "engine/AudioEngine.h"
#include "engine/Bus.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
/** No sandboxed plug-in runs on these buses: nothing waits for this deadline. */
const cindral::SandboxWaits noSandboxWait {};

/** Eight device outputs of one block, and a main mix to add groups into. */
struct Outputs
{
    // A new AudioBuffer's samples are not initialised, so both buffers are cleared; otherwise an
    // output the bus never wrote could look written.
    explicit Outputs (int n) : device (8, n), main (2, n)
    {
        device.clear();
        main.clear();
    }

    float* const* pointers() { return device.getArrayOfWritePointers(); }
    // Measures the whole block, so a signal anywhere in it makes the level rise above 0.
    float rms (int output) const { return device.getRMSLevel (output, 0, device.getNumSamples()); }

    juce::AudioBuffer<float> device, main;
};

// A constant level makes each output sample show the gain applied to it, and the peak equal the
// level. The writes go through raw pointers, so n must fit the bus's buffer; the tests prepare the
// bus first.
void fill (Bus& bus, int n, float left, float right)
{
    juce::FloatVectorOperations::fill (bus.buffer.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (bus.buffer.getWritePointer (1), right, n);
}
} // namespace

TEST (Buses, TheEnginesMainBusIsActiveStereoOnOutputsOneAndTwo)
{
    AudioEngine engine;
    const auto& main = engine.mainBus;
    EXPECT_TRUE (main.isMain);
    EXPECT_TRUE (main.active.load());
    EXPECT_TRUE (main.stereo.load());
    EXPECT_EQ (main.name, "Main L/R");
    EXPECT_EQ (main.outLeft.load(), 0);
    EXPECT_EQ (main.outRight.load(), 1);
    EXPECT_EQ (main.input.load(), -2);
    EXPECT_EQ (main.chain.busChannels.load(), 2);
    // Comparing addresses shows that masterDb is the main bus's fader itself, not a copy that
    // could drift from it.
    EXPECT_EQ (&engine.masterDb, &engine.mainBus.faderDb);

    // The aux buses exist from the start but are inactive, with their chains already set to two
    // channels.
    for (auto& aux : engine.auxBuses)
    {
        EXPECT_FALSE (aux->active.load());
        EXPECT_EQ (aux->name, "Bus");
        EXPECT_EQ (aux->chain.busChannels.load(), 2);
    }
}

TEST (Buses, OutputsAreWrittenOnlyWhereTheyExist)
{
    // The last field lists the device outputs that should carry signal. With eight outputs the
    // valid indexes are 0 to 7, so 8 and -1 must both be skipped without losing the other side.
    struct Case { bool stereo; int outLeft, outRight; std::vector<int> written; };
    const Case cases[] {
        { false, 4, 5, { 4 } },          // a mono bus uses only its left output
        { true, -1, 3, { 3 } },          // a stereo bus without a left output
        { true, 6, 7, { 6, 7 } },
        { true, 7, 8, { 7 } },           // past the device's outputs
    };

    for (const auto& c : cases)
    {
        Bus bus (false);
        bus.prepare (48000.0, 64);
        bus.stereo = c.stereo;
        bus.outLeft = c.outLeft;
        bus.outRight = c.outRight;
        fill (bus, 64, 0.5f, 0.25f);

        Outputs out (64);
        // The arguments used here are the sample count, the device outputs and their number, the
        // offset into them, the main mix pointers, null when there is none, and near the end the
        // sub-block number.
        bus.finish (64, out.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, 1, noSandboxWait);
        for (int o = 0; o < 8; ++o)
        {
            const bool expected = std::find (c.written.begin(), c.written.end(), o) != c.written.end();
            EXPECT_EQ (out.rms (o) > 0.0f, expected) << "output " << o << " of " << c.outLeft << "/" << c.outRight;
        }
        // A mono bus carries its one signal on both sides.
        if (! c.stereo)
        {
            // The right side was filled with 0.25, so a peak of 0.5 there shows that the left
            // signal is the one used.
            EXPECT_EQ (bus.peakRight.load(), 0.5f);
        }
    }
}

TEST (Buses, MuteFadesOverTwentyMillisecondsAndBack)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        // Twenty milliseconds are 0.02 * 48000 = 960 samples, or 0.02 * 44100 = 882.
        const int ramp = rate == 48000.0 ? 960 : 882;
        Bus bus (false);
        bus.prepare (rate, 2048);
        // Set after prepare, so that the block starts at full gain and the fade itself can be
        // seen.
        bus.mute = true;
        fill (bus, 2048, 1.0f, 1.0f);

        Outputs out (2048);
        bus.finish (2048, out.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, 1, noSandboxWait);
        const float* left = out.device.getReadPointer (0);
        // The input is 1.0, so samples are the gain: about 0.5 halfway, still above 0 two samples
        // before the end, and exactly 0 from the end on.
        EXPECT_GT (left[ramp / 2], 0.4f) << rate;
        EXPECT_LT (left[ramp / 2], 0.6f) << rate;
        EXPECT_GT (left[ramp - 2], 0.0f) << rate;
        EXPECT_EQ (left[ramp], 0.0f) << rate;
        EXPECT_EQ (left[2047], 0.0f) << rate;

        // Meters are taken by exchange; the next muted block reads silence.
        bus.peakLeft.exchange (0.0f);
        fill (bus, 2048, 1.0f, 1.0f);
        Outputs silent (2048);
        bus.finish (2048, silent.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, 2, noSandboxWait);
        EXPECT_EQ (bus.peakLeft.load(), 0.0f);

        bus.mute = false;
        fill (bus, 2048, 1.0f, 1.0f);
        Outputs back (2048);
        bus.finish (2048, back.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, 3, noSandboxWait);
        // A quarter of the way back the gain is about 0.25, which a jump to full level would
        // exceed. At the end of the ramp it must be exactly 1.
        EXPECT_LT (back.device.getSample (0, ramp / 4), 0.3f);
        EXPECT_EQ (back.device.getSample (0, ramp), 1.0f);
    }
}

TEST (Buses, PrepareSetsTheFaderGainAtOnce)
{
    Bus bus (false);
    bus.faderDb = -6.0f;
    bus.prepare (48000.0, 128);
    // -6 dB is 10^(-6/20), about 0.5012. It must be there without smoothing, or a bus would start
    // with an audible fade.
    EXPECT_NEAR (bus.audio.faderGain.getCurrentValue(), 0.5012f, 1.0e-4f);
    EXPECT_FALSE (bus.audio.faderGain.isSmoothing());

    // As a plain conversion -59.95 dB would give about 0.001, but this close to the bottom of the
    // fader the gain is exactly 0.
    bus.faderDb = -59.95f;
    // A zero rate and block size fall back to 48000 and 1, so the buffers still hold at least one
    // sample.
    bus.prepare (0.0, 0);
    EXPECT_EQ (bus.audio.faderGain.getCurrentValue(), 0.0f);
    EXPECT_EQ (bus.sampleRate, 48000.0);
    EXPECT_EQ (bus.blockSize, 1);
    EXPECT_EQ (bus.audio.keyCopy.getNumSamples(), 1);
}

TEST (Buses, OnlyAGroupFeedsTheMainMixAfterItsFader)
{
    for (const bool isGroup : { true, false })
    {
        Bus bus (false);
        // Set before prepare, so the gain is already settled in the first block and sample 10 can
        // be checked against it.
        bus.faderDb = -6.0f;
        bus.prepare (48000.0, 64);
        bus.group = isGroup;
        // With no device outputs, the main mix is the only place the signal can go.
        bus.outLeft = -1;
        bus.outRight = -1;
        fill (bus, 64, 0.5f, 0.25f);

        Outputs out (64);
        auto* const* main = out.main.getArrayOfWritePointers();
        bus.finish (64, out.pointers(), 8, 0, main[0], main[1], nullptr, -1, 1, noSandboxWait);
        // A group adds 0.5 * 0.5012, about 0.2506, on the left; a bus that isn't a group leaves
        // the mix at 0.
        EXPECT_NEAR (out.main.getSample (0, 10), isGroup ? 0.5f * 0.5012f : 0.0f, 1.0e-4f);
        EXPECT_NEAR (out.main.getSample (1, 10), isGroup ? 0.25f * 0.5012f : 0.0f, 1.0e-4f);
        // With no output at all the bus still meters.
        EXPECT_NEAR (bus.peakLeft.load(), 0.5f * 0.5012f, 1.0e-4f);
    }
}

TEST (Buses, KeyCopyIsTheInputBeforeTheFaderAndStampedWithTheSubBlock)
{
    Bus bus (false);
    bus.prepare (48000.0, 64);
    bus.faderDb = -60.0f;
    bus.keyed = true;
    fill (bus, 64, 0.5f, 0.25f);

    Outputs out (64);
    bus.finish (64, out.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, 42, noSandboxWait);
    EXPECT_EQ (bus.audio.keyStamp, 42u);
    // The fader is heading for -60 dB, yet the copy must equal the input exactly, which shows it
    // is taken before the fader.
    EXPECT_EQ (bus.audio.keyCopy.getSample (0, 3), 0.5f);
    EXPECT_EQ (bus.audio.keyCopy.getSample (1, 3), 0.25f);

    // The copy runs on for 50 ms after the key is dropped, then stops.
    bus.keyed = false;
    // 50 ms at 48000 is 2400 samples, or 37 whole blocks of 64. The loop runs blocks 43 to 81, a
    // little longer than that.
    for (unsigned int block = 43; block < 43 + 2400 / 64 + 2; ++block)
        bus.finish (64, out.pointers(), 8, 0, nullptr, nullptr, nullptr, -1, block, noSandboxWait);
    // The last stamp must lie between 78 and 80. Block 81 was processed too, so a stamp below it
    // proves that copying stopped, with some room for rounding to whole blocks.
    EXPECT_LT (bus.audio.keyStamp, 43u + 2400 / 64 + 1);
    EXPECT_GE (bus.audio.keyStamp, 43u + 2400 / 64 - 2);
}

TEST (Buses, OutputsAreWrittenAtTheSubBlockOffset)
{
    Bus bus (false);
    bus.prepare (48000.0, 64);
    // Fixes the gain at 1, so that the written samples are exactly 0.5.
    bus.audio.faderGain.setCurrentAndTargetValue (1.0f);
    fill (bus, 32, 0.5f, 0.5f);

    Outputs out (128);
    // 32 samples at offset 64 cover 64 to 95; the neighbours 63 and 96 must stay at 0.
    bus.finish (32, out.pointers(), 8, 64, nullptr, nullptr, nullptr, -1, 1, noSandboxWait);
    EXPECT_EQ (out.device.getSample (0, 63), 0.0f);
    EXPECT_EQ (out.device.getSample (0, 64), 0.5f);
    EXPECT_EQ (out.device.getSample (0, 95), 0.5f);
    EXPECT_EQ (out.device.getSample (0, 96), 0.0f);
}
