// The mixing callback, driven directly with synthetic device buffers.

#include "engine/AudioEngine.h"
#include "engine/FocusRoles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cindral;

namespace
{
// Checks what the engine's audio callback writes to the device for known inputs, with no real
// sound card involved. Rig owns a prepared engine and a pair of buffers: a test changes settings
// on the engine, run() pushes constant inputs through it in callbacks, and last() reads the level
// an output ended on. Settings fade in over short ramps, so most checks first run for `settle`
// samples and then compare the steady value. Tests that need a tone, an impulse or stale output
// data call the callback themselves with their own buffers.
constexpr double rate = 48000.0;
constexpr int settle = 4800;  // 100 ms: every 20 ms ramp has arrived

/** An engine with a synthetic device: inputs held at chosen levels. */
struct Rig
{
    // The engine has to be prepared for the device before channels are put in use. The main bus
    // goes to outputs 0 and 1 here, so tests that need those outputs for something else set its
    // outputs to -1.
    Rig (int ins, int outs, int channelsInUse, int block = 256) : in (ins, 1), out (outs, 1)
    {
        engine.prepare (rate, block, ins, outs);
        engine.setChannelCount (channelsInUse);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        levels.resize ((size_t) ins, 0.0f);
    }

    /** Runs numSamples in callbacks of `callbackSize`, inputs at their constant levels. */
    void run (int numSamples, int callbackSize = 256)
    {
        // The final callback takes whatever remains: 4800 samples in steps of 256 make 18 full
        // callbacks and one of 192. Since `levels` is indexed by input, a test that assigns a new
        // list must give at least one value per input.
        for (int done = 0; done < numSamples; done += callbackSize)
        {
            const int n = juce::jmin (callbackSize, numSamples - done);
            // The buffers are resized to the exact callback length, so `out` holds just the latest
            // callback when run() returns, not the whole run.
            in.setSize (in.getNumChannels(), n, false, false, true);
            out.setSize (out.getNumChannels(), n, false, false, true);
            for (int c = 0; c < in.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (in.getWritePointer (c), levels[(size_t) c], n);
            out.clear();
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                     out.getArrayOfWritePointers(), out.getNumChannels(), n, {});
        }
    }

    /** The last sample an output received. */
    float last (int output) const { return out.getSample (output, out.getNumSamples() - 1); }

    AudioEngine engine;
    juce::AudioBuffer<float> in, out;
    std::vector<float> levels;
};

constexpr float minus3dB = 0.70710678f;
} // namespace

// Renders the same 3000 samples twice, in callbacks of 1000 and of 100, and expects equal output.
// With blocks prepared at 512, a 1000-sample callback has to be cut into 512 + 488, while 100
// samples fit in one piece. A ramp that restarted or jumped at the cut would make the two renders
// differ.
TEST (Callback, LongBlocksSplitIntoSubBlocksWithContinuousRamps)
{
    auto render = [] (int callbackSize)
    {
        Rig rig (2, 2, 2, 512);
        rig.levels = { 0.5f, 0.25f };
        rig.engine.channels[0]->faderDb = -6.0206f;  // both ramps start together
        rig.engine.channels[1]->pan = -1.0f;
        juce::AudioBuffer<float> whole (2, 3000);
        for (int done = 0; done < 3000; done += callbackSize)
        {
            // Passing n as both the length and the callback size gives exactly one callback, so
            // `rig.out` holds the complete piece to copy to position `done`.
            const int n = juce::jmin (callbackSize, 3000 - done);
            rig.run (n, n);
            for (int c = 0; c < 2; ++c)
                whole.copyFrom (c, done, rig.out, c, 0, n);
        }
        return std::pair { whole, rig.engine.audio.offset };
    };

    const auto [split, lastOffset] = render (1000);
    const auto [reference, unused] = render (100);
    EXPECT_EQ (lastOffset, 512) << "the second sub-block of a 1000-sample callback starts at 512";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_NEAR (split.getSample (c, i), reference.getSample (c, i), 1.0e-6f) << c << " " << i;
    // By sample 2999 the ramps are over. Channel 0 gives 0.5 input x 0.5 fader x 0.7071 centre pan
    // = 0.1768, and channel 1, panned hard left, adds its full 0.25, about 0.4268 in total.
    EXPECT_NEAR (split.getSample (0, 2999), 0.5f * 0.5f * minus3dB + 0.25f, 1.0e-4f);
}

TEST (Callback, PanLawsForMonoAndTwoSidedChannels)
{
    struct Case { bool stereo; int outWidth; float pan, left, right; };
    // A mono channel follows a constant-power curve with the angle (pan + 1) x pi / 4: pan 0.5
    // gives 0.375 pi, so about 0.383 left and 0.924 right. A stereo channel, or a mono one widened
    // to two outputs, is balanced instead: the side panned towards stays at 1 and the other falls
    // linearly, so the centre has no 3 dB drop.
    for (auto c : { Case { false, 0, -1.0f, 1.0f, 0.0f }, Case { false, 0, 0.0f, minus3dB, minus3dB },
                    Case { false, 0, 1.0f, 0.0f, 1.0f }, Case { false, 0, 0.5f, std::cos (0.375f * juce::MathConstants<float>::pi), std::sin (0.375f * juce::MathConstants<float>::pi) },
                    Case { true, 0, 0.5f, 0.5f, 1.0f }, Case { true, 0, -0.5f, 1.0f, 0.5f },
                    Case { false, 2, 0.0f, 1.0f, 1.0f }, Case { false, 2, 1.0f, 0.0f, 1.0f } })
    {
        Rig rig (2, 2, 2);
        rig.levels = { 1.0f, 1.0f };
        juce::String error;
        // Linking makes channel 1 the right half of channel 0, so it must stay audible. In the
        // mono cases it is a separate channel and is muted, or its own 1.0 would be added to the
        // result.
        if (c.stereo)
            rig.engine.setChannelStereo (0, true, error);
        else
            rig.engine.channels[1]->mute = true;
        rig.engine.setChannelOutputWidth (0, outWidthFromNumber (c.outWidth));
        rig.engine.channels[0]->pan = c.pan;
        rig.run (settle);
        EXPECT_NEAR (rig.last (0), c.left, 1.0e-4f) << c.stereo << " " << c.outWidth << " " << c.pan;
        EXPECT_NEAR (rig.last (1), c.right, 1.0e-4f) << c.stereo << " " << c.outWidth << " " << c.pan;
    }
}

// Each input has a distinct level, so a sum on an output tells which channels are in it. Panning
// hard left brings a channel to output 0 at unity gain, which lets the expected values be plain
// sums of those levels.
TEST (Callback, SoloFadesOthersOutOfMainAndGroupsButNotSendsOrDirectOuts)
{
    Rig rig (4, 8, 3);
    rig.levels = { 0.1f, 0.2f, 0.4f, 0.0f };
    auto& e = rig.engine;
    const int wedge = e.addAuxBus ("Wedge", false, true);
    e.auxBus (wedge)->outLeft = 2;
    const int drums = e.addAuxBus ("Drums", true, false);
    e.setBusGroup (drums, true);
    e.channels[0]->sends[(size_t) wedge] = 0.0f;
    // Output 4 carries the direct output and output 2 the wedge, away from the main pair, so each
    // path can be read separately within the same run.
    e.channels[0]->directOut = 4;
    e.channels[2]->group = groupOnAux (drums);
    for (auto& ch : e.channels)
        ch->pan = -1.0f;

    e.channels[1]->solo = true;
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 0.2f, 1.0e-5f) << "only the soloed channel in the main mix and groups";
    EXPECT_NEAR (rig.last (2), 0.1f, 1.0e-5f) << "sends unchanged";
    EXPECT_NEAR (rig.last (4), 0.1f, 1.0e-5f) << "direct output unchanged";

    e.channels[1]->solo = false;
    e.channels[2]->solo = true;
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 0.4f, 1.0e-5f) << "a soloed channel reaches main through its group";

    juce::String error;
    e.channels[2]->solo = false;
    e.setChannelStereo (0, true, error);
    // The solo is set after linking, when channel 1 is already the right half of channel 0. Its
    // 0.2 is missing from the expected sum because the pair is panned hard left, which takes the
    // right side down to nothing.
    e.channels[1]->solo = true;  // left behind on a hidden right half
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 0.1f + 0.4f, 1.0e-5f) << "a solo on a right half does not silence the mix";
}

// The bus fader serves as a marker: -6.0206 dB halves the signal, so 0.5 on output 0 means the
// channel went through the bus and 1.0 means it went straight to main. Only an active stereo bus
// that is set as a group may take the channel; otherwise it must not be lost.
TEST (Callback, GroupRoutingFallsBackToMain)
{
    enum Bus { inactive, plain, monoGroup, group };
    struct Case { Bus bus; float expected; };
    for (auto c : { Case { inactive, 1.0f }, Case { plain, 1.0f }, Case { monoGroup, 1.0f }, Case { group, 0.5f } })
    {
        Rig rig (1, 2, 1);
        rig.levels = { 1.0f };
        auto& e = rig.engine;
        e.channels[0]->pan = -1.0f;
        e.channels[0]->group = groupOnAux (2);
        e.auxBus (2)->faderDb = -6.0206f;
        if (c.bus != inactive)
        {
            e.auxBus (2)->active = true;
            // At -2 the bus carries what the channels route to it, whereas -1 would make it
            // silent. Its own outputs are switched off so that the signal can reach output 0 by
            // way of the main bus alone.
            e.auxBus (2)->input = -2;
            e.auxBus (2)->outLeft = e.auxBus (2)->outRight = -1;
        }
        if (c.bus == monoGroup || c.bus == group)
            e.setBusGroup (2, true);
        // The width is changed after the bus has been made a group, which leaves a group that is
        // mono, the state this case is about.
        if (c.bus == monoGroup)
            e.auxBus (2)->stereo = false;
        rig.run (settle);
        EXPECT_NEAR (rig.last (0), c.expected, 1.0e-4f) << c.bus;
    }
}

TEST (Callback, PreFaderSendIgnoresTheFaderAndMuteSilencesIt)
{
    Rig rig (1, 4, 1);
    rig.levels = { 0.5f };
    auto& e = rig.engine;
    const int pre = e.addAuxBus ("Wedge", false, true);
    const int post = e.addAuxBus ("Stream", false, false);
    e.auxBus (pre)->outLeft = 2;
    e.auxBus (post)->outLeft = 3;
    e.channels[0]->sends[(size_t) pre] = 0.0f;
    e.channels[0]->sends[(size_t) post] = 0.0f;
    // The bottom of the fader counts as fully off: the checks below want exactly 0 from the
    // post-fader send and the main mix, not the 0.001 that -60 dB would give as a plain gain.
    e.channels[0]->faderDb = -60.0f;

    rig.run (settle);
    EXPECT_NEAR (rig.last (2), 0.5f, 1.0e-5f);
    EXPECT_EQ (rig.last (3), 0.0f);
    EXPECT_EQ (rig.last (0), 0.0f);

    e.channels[0]->mute = true;
    rig.run (settle);
    EXPECT_EQ (rig.last (2), 0.0f);
}

TEST (Callback, DirectOutputPairsAtTheTopOfTheRange)
{
    struct Case { int outputs, directOut; std::vector<int> sounding; };
    // A stereo direct output uses the even-odd pair that contains the chosen output, so 5 sounds
    // on 4 and 5. With 127 outputs, 126 has no partner and sounds alone. Output 8 of 8 does not
    // exist, and nothing may sound, neither a neighbour nor a wrapped index.
    for (const auto& c : { Case { 8, 5, { 4, 5 } }, Case { 128, 127, { 126, 127 } }, Case { 127, 126, { 126 } },
                           Case { 8, 8, {} } })
    {
        Rig rig (1, c.outputs, 1);
        // With the main bus disconnected, any sound found in the loop below comes from the direct
        // output.
        rig.engine.mainBus.outLeft = rig.engine.mainBus.outRight = -1;
        rig.levels = { 0.25f };
        rig.engine.setChannelOutputWidth (0, OutWidth::stereo);
        rig.engine.channels[0]->directOut = c.directOut;
        rig.run (settle);
        for (int o = 0; o < c.outputs; ++o)
        {
            const bool expected = std::find (c.sounding.begin(), c.sounding.end(), o) != c.sounding.end();
            EXPECT_NEAR (rig.last (o), expected ? 0.25f : 0.0f, 1.0e-5f) << c.outputs << " outputs, direct " << c.directOut << ", output " << o;
        }
    }
}

TEST (Callback, CrowdMicsDipWhileTheKeyIsOpenByMode)
{
    Rig rig (2, 2, 2);
    auto& e = rig.engine;
    e.channels[0]->focus = focus::Role::crowd;
    e.channels[0]->pan = -1.0f;
    e.channels[1]->crowdKey = CrowdKey::yes;
    // The key channel stays out of the main mix, so output 0 measures the crowd mic's gain alone.
    // The short attack and release and the zero hold let the dip finish within one `settle`.
    e.channels[1]->toMain = false;
    e.channels[1]->pan = 1.0f;
    e.crowdAttackMs = 5.0f;
    e.crowdReleaseMs = 5.0f;
    e.crowdHoldMs = 0.0f;
    // The roles were written directly to the channels; the engine picks them up through this call,
    // so it comes after the focus assignments.
    e.updateFocusRoles();
    rig.levels = { 1.0f, 0.0f };
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 1.0f, 1.0e-4f) << "no speech: the crowd mic is up";

    // A speaker's 1 kHz tone passes the key filters and opens the key.
    auto speak = [&] (int samples)
    {
        for (int done = 0; done < samples; done += 256)
        {
            juce::AudioBuffer<float> in (2, 256), out (2, 256);
            for (int i = 0; i < 256; ++i)
            {
                in.setSample (0, i, 1.0f);
                in.setSample (1, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) (done + i) / 48000.0f));
            }
            e.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 256, {});
            // Copying the callback's result into the rig lets last() work after this tone as it
            // does after run(). The phase uses `done + i`, so the sine continues without a click
            // between callbacks.
            rig.out.makeCopyOf (out);
        }
    };
    speak (settle);
    EXPECT_TRUE (e.crowdKeyOpen);
    EXPECT_NEAR (rig.last (0), juce::Decibels::decibelsToGain (-10.0f), 1.0e-3f) << "dipped by the crowd depth";

    e.crowdMode = 1;
    // run() feeds silence to the key channel, and the 5 ms release would have raised the crowd
    // long before 100 ms were over. The level staying down is therefore the mode's doing.
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), juce::Decibels::decibelsToGain (-10.0f), 1.0e-3f) << "hold freezes the dip";

    e.crowdMode = 2;
    speak (settle);
    EXPECT_NEAR (rig.last (0), 1.0f, 1.0e-3f) << "up brings it back even while the key is open";
}

TEST (Callback, ABadInputSampleRestartsTheCrowdDetectorInsteadOfDeafeningIt)
{
    // One sample that is not finite (or large enough to overflow the filters)
    // once left the detector's state poisoned, and the crowd never dipped again.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0e38f };
    for (float sample : bad)
    {
        Rig rig (1, 1, 1);
        auto& e = rig.engine;
        auto& speaker = *e.channels[0];
        speaker.crowdKey = CrowdKey::yes;
        e.crowdHoldMs = 0.0f;

        auto feed = [&] (bool withBadSample)
        {
            juce::AudioBuffer<float> in (1, 256), out (1, 256);
            for (int done = 0; done < settle; done += 256)
            {
                for (int i = 0; i < 256; ++i)
                    in.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) (done + i) / 48000.0f));
                // The block is refilled with the tone each time round, so exactly one sample of
                // the whole feed is bad. The second feed is normal speech level and must be
                // detected again.
                if (withBadSample && done == 0)
                    in.setSample (0, 17, sample);
                e.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), 1, 256, {});
            }
        };

        feed (true);
        feed (false);
        EXPECT_TRUE (std::isfinite (speaker.audio.highPass.s1) && std::isfinite (speaker.audio.lowPass.s1)) << sample;
        EXPECT_GT (speaker.detectorLevel.load(), 0.1f) << sample;
        EXPECT_TRUE (e.crowdKeyOpen.load()) << sample;
    }
}

TEST (Callback, VocalFocusDipsWithinItsLimits)
{
    struct Case { float leadDb, expectedDb; bool leadToMain; };
    // The voice is lowered by the lead wanted over it, as both inputs are equally loud: 6 dB gives
    // -6. The dip stops at -30 even when 40 is asked for, a negative lead never boosts the voice,
    // and a lead that is not in the main mix causes no dip.
    for (auto c : { Case { 6.0f, -6.0f, true }, Case { 40.0f, -30.0f, true }, Case { -5.0f, 0.0f, true },
                    Case { 6.0f, 0.0f, false } })
    {
        Rig rig (2, 2, 2);
        auto& e = rig.engine;
        e.channels[0]->focus = focus::Role::lead;
        e.channels[0]->pan = 1.0f;
        e.channels[0]->toMain = c.leadToMain;
        e.channels[1]->focus = focus::Role::voice;
        e.channels[1]->pan = -1.0f;
        e.focusLeadDb = c.leadDb;
        e.updateFocusRoles();
        rig.levels = { 0.5f, 0.5f };
        // The focus gain moves more slowly than the 20 ms ramps, so this waits 400 ms. The lead is
        // panned right, which leaves the voice alone on output 0.
        rig.run (4 * settle);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rig.last (0) / 0.5f, -100.0f), c.expectedDb, 0.05f)
            << c.leadDb << " " << c.leadToMain;
    }
}

TEST (Callback, LatencyDelayIsExact)
{
    for (int delay : { 16384, 0 })
    {
        Rig rig (1, 2, 1);
        rig.engine.channels[0]->pan = -1.0f;
        rig.engine.channels[0]->latencyDelay = delay;
        rig.run (settle);  // fades the feed in on silence

        // The block must reach past the longest delay: the impulse at 100 comes out at 16484,
        // inside 16896 samples. Hard left pan has a gain of exactly 1, so the comparison can be
        // exact, and any smearing over neighbouring samples would fail.
        const int total = 16384 + 512;
        juce::AudioBuffer<float> in (1, total), out (2, total);
        in.clear();
        in.setSample (0, 100, 1.0f);
        rig.engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), 2, total, {});
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (out.getSample (0, i), i == 100 + delay ? 1.0f : 0.0f) << delay << " at " << i;
    }
}

TEST (Callback, ChannelsAddedWhileRunningGetWorkingLatencyLines)
{
    // Only channels in use own latency lines (the device's three inputs at
    // prepare); one added between callbacks gets them before the callback
    // reaches it, and its delay is exact.
    Rig rig (3, 2, 1);
    rig.run (settle);
    // A line has 16385 places, the longest delay of 16384 plus the current sample. Three channels
    // have one although a single channel is in use, because lines made at prepare are kept when
    // the count is lower.
    for (int c = 0; c < 128; ++c)
        ASSERT_EQ (rig.engine.channels[(size_t) c]->audio.delayLeft.size(), c < 3 ? 16385u : 0u) << c;

    rig.engine.setChannelCount (5);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ (rig.engine.channels[(size_t) c]->audio.delayRight.size(), c < 5 ? 16385u : 0u) << c;

    const int delay = 1000;
    rig.engine.channels[2]->mute = true;       // input 2 reaches the new channel only
    rig.engine.channels[4]->input = 2;
    rig.engine.channels[4]->pan = -1.0f;
    rig.engine.channels[4]->latencyDelay = delay;
    rig.run (settle);  // fades the new channel's feed in on silence

    const int total = 4096;
    juce::AudioBuffer<float> in (3, total), out (2, total);
    in.clear();
    in.setSample (2, 100, 1.0f);
    rig.engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 3, out.getArrayOfWritePointers(), 2, total, {});
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (out.getSample (0, i), i == 100 + delay ? 1.0f : 0.0f) << "at " << i;

    // Fewer channels keep their lines: a count raised again finds them.
    rig.engine.setChannelCount (1);
    EXPECT_EQ (rig.engine.channels[4]->audio.delayLeft.size(), 16385u);
}

TEST (Callback, HeldOutputsAreSilentWhileMetersGoOn)
{
    Rig rig (1, 2, 1);
    rig.levels = { 0.5f };
    rig.engine.outputsHeld = true;
    rig.run (settle);
    EXPECT_EQ (rig.out.getMagnitude (0, rig.out.getNumSamples()), 0.0f);
    EXPECT_NEAR (rig.engine.channels[0]->peak.load(), 0.5f, 1.0e-6f);
    // The centre pan brings the 0.5 input to about 0.354 on the main bus, so a reading above 0.3
    // shows the mix is still computed behind the silent outputs.
    EXPECT_GT (rig.engine.mainBus.peakLeft.load(), 0.3f);

    rig.engine.outputsHeld = false;
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 0.5f * minus3dB, 1.0e-5f);
}

TEST (Callback, BusInputsOverrideTheSends)
{
    Rig rig (8, 4, 1);
    rig.levels = { 0.5f, 0, 0, 0, 0, 0, 0.125f, 0.25f };
    auto& e = rig.engine;
    e.mainBus.outLeft = e.mainBus.outRight = -1;
    const int mix = e.addAuxBus ("Stream", true, true);
    e.auxBus (mix)->outLeft = 0;
    e.auxBus (mix)->outRight = 1;
    e.channels[0]->sends[(size_t) mix] = 0.0f;

    e.auxBus (mix)->input = -1;
    rig.run (settle);
    EXPECT_EQ (rig.last (0), 0.0f) << "input -1: silent although a channel sends to it";

    e.auxBus (mix)->input = 6;
    rig.run (settle);
    EXPECT_EQ (rig.last (0), 0.125f);
    EXPECT_EQ (rig.last (1), 0.25f);

    // Input 7 is the last of eight, so the right side has no input 8 to read. Both sides then take
    // 0.25 from input 7.
    e.auxBus (mix)->input = 7;
    rig.run (settle);
    EXPECT_EQ (rig.last (1), 0.25f) << "past the last input the left input is used again";
}

TEST (Callback, NonFiniteSettingsNeverReachTheOutputs)
{
    Rig rig (1, 4, 1);
    rig.levels = { 0.5f };
    auto& e = rig.engine;
    const int wedge = e.addAuxBus ("Wedge", false, true);
    e.auxBus (wedge)->outLeft = 2;
    e.channels[0]->sends[(size_t) wedge] = 0.0f;
    rig.run (settle);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto& ch = *e.channels[0];
    // Assignment, exchange and store are each tried, since a setting has to refuse a non-finite
    // value whichever way it is written.
    ch.pan = nan;
    ch.faderDb.exchange (inf);
    ch.trimDb.store (nan);
    e.masterDb = nan;
    e.auxBus (wedge)->faderDb = nan;
    e.focusLeadDb = nan;
    rig.run (settle);
    EXPECT_EQ (ch.pan.load(), 0.0f) << "the last good value stays";
    EXPECT_EQ (ch.faderDb.load(), 0.0f);
    EXPECT_NEAR (rig.last (0), 0.5f * minus3dB, 1.0e-5f);
    EXPECT_NEAR (rig.last (2), 0.5f, 1.0e-5f);

    // Writers holding a plain atomic reference get past that check; the mix
    // still turns what they wrote into a centred pan or silence.
    std::atomic<float>& pan = ch.pan;
    std::atomic<float>& fader = e.mainBus.faderDb;
    pan.store (nan);
    ch.sends[(size_t) wedge] = inf;
    rig.run (settle);
    EXPECT_NEAR (rig.last (0), 0.5f * minus3dB, 1.0e-5f);
    EXPECT_NEAR (rig.last (1), 0.5f * minus3dB, 1.0e-5f);
    EXPECT_EQ (rig.last (2), 0.0f);

    fader.store (nan);
    rig.run (settle);
    EXPECT_EQ (rig.last (0), 0.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE (std::isfinite (rig.out.getMagnitude (c, 0, rig.out.getNumSamples()))) << c;
}

TEST (Callback, OutputsBeyondTheEnginesAreCleared)
{
    Rig rig (1, 130, 1);
    juce::AudioBuffer<float> in (1, 64), out (130, 64);
    in.clear();
    // The outputs start with old data, which run() could not show because it clears them first.
    // The input is silent, so anything left over is data the engine failed to overwrite.
    for (int c = 0; c < 130; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.9f, 64);
    rig.engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), 130, 64, {});
    for (int c = 0; c < 130; ++c)
        EXPECT_EQ (out.getMagnitude (c, 0, 64), 0.0f) << c;

    // A zero-length block only clears, and null pointers are skipped.
    float* none[] { nullptr, nullptr };
    rig.engine.audioDeviceIOCallbackWithContext (nullptr, 0, none, 2, 0, {});
}
