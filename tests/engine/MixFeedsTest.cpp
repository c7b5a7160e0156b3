// The callback's per-channel shortcuts: levels converted only when they move,
// all steady feeds in one pass and kept while nothing moves, and a mono
// channel's unwritten right line.

#include "engine/AudioEngine.h"
#include "engine/MixFeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using namespace cindral;

TEST (MixFeeds, OnePassSumsAsFeedingOneTargetAfterAnotherBitForBit)
{
    using Kind = mixfeeds::Feed::Kind;
    for (int n : { 1, 3, 4, 7, 32, 33, 64 })
    {
        SCOPED_TRACE (n);
        std::vector<float> a ((size_t) n), b ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            a[(size_t) i] = std::sin (0.37f * (float) i) * 0.9f;
            b[(size_t) i] = std::cos (0.11f * (float) i) * 0.7f;
        }

        // Four targets of two sides; the first two feeds share one (a group and a send to it).
        std::vector<std::vector<float>> fused (8, std::vector<float> ((size_t) n, 0.1f)), reference = fused;
        auto feedsInto = [] (std::vector<std::vector<float>>& t)
        {
            return std::vector<mixfeeds::Feed> {
                { Kind::pair, t[0].data(), t[1].data(), 0.3f, 0.7f },
                { Kind::pair, t[0].data(), t[1].data(), 0.123f, 0.456f },
                { Kind::both, t[2].data(), nullptr, 0.25f, 0.5f },
                { Kind::leftOnly, t[3].data(), nullptr, 0.9f, 0.0f },
                { Kind::rightOnly, t[4].data(), nullptr, 0.61f, 0.0f },
                { Kind::pair, t[5].data(), t[6].data(), 1.0f, 1.0e-3f },
            };
        };

        // A one-sided channel hands the same line as both sides.
        for (const bool oneSource : { false, true })
        {
            SCOPED_TRACE (oneSource);
            for (auto* targets : { &fused, &reference })
                for (auto& t : *targets)
                    std::fill (t.begin(), t.end(), 0.1f);
            const float* second = oneSource ? a.data() : b.data();

            const auto feeds = feedsInto (fused);
            mixfeeds::addFeeds (a.data(), second, feeds.data(), (int) feeds.size(), n);

            for (const auto& f : feedsInto (reference))
                for (int i = 0; i < n; ++i)
                    switch (f.kind)
                    {
                        case Kind::pair:      f.left[i] += a[(size_t) i] * f.gainLeft; f.right[i] += second[i] * f.gainRight; break;
                        case Kind::both:      f.left[i] = (f.left[i] + a[(size_t) i] * f.gainLeft) + second[i] * f.gainRight; break;
                        case Kind::leftOnly:  f.left[i] += a[(size_t) i] * f.gainLeft; break;
                        case Kind::rightOnly: f.left[i] += second[i] * f.gainLeft; break;
                    }

            for (size_t t = 0; t < fused.size(); ++t)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (fused[t][(size_t) i], reference[t][(size_t) i]) << "target " << t << " sample " << i;
        }
    }
}

TEST (MixFeeds, KeptFeedsRunAgainOnlyWhenEveryWordOfTheKeyHasTheSameBits)
{
    // A float, a 64-bit value across two words, then two 32-bit words.
    using Steady = mixfeeds::SteadyFeeds<1, 5>;
    struct Values
    {
        float gain = 0.5f;
        std::uint64_t target = 0x0000'7f00'1234'5678ull;
        std::uint32_t layout = 3;
        float send = -10.0f;
    };
    auto check = [] (const Steady& kept, const Values& v, int wordsPut = 5)
    {
        Steady::Check c (kept);
        c.put (v.gain);
        c.put (v.target);
        if (wordsPut > 3)
            c.put (v.layout);
        if (wordsPut > 4)
            c.put (v.send);
        return c;
    };
    auto keptFrom = [&] (const Values& v)
    {
        Steady kept;
        kept.keep (check (kept, v).key, kept.feeds, 0);
        return kept;
    };

    const Values base;
    Values nan = base;
    nan.gain = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        Values kept, now;
        int wordsPut;
        bool matches;
    } cases[] {
        { "the same values", base, base, 5, true },
        { "a NaN kept and met again (bits, not float equality)", nan, nan, 5, true },
        { "0 after -0", Values { -0.0f }, Values { 0.0f }, 5, false },
        { "the 64-bit value's upper half", base, Values { 0.5f, 0x0000'7f01'1234'5678ull }, 5, false },
        { "the 64-bit value's lower half", base, Values { 0.5f, 0x0000'7f00'1234'5679ull }, 5, false },
        { "the last word", base, Values { 0.5f, base.target, 3, -10.5f }, 5, false },
        { "a key not put whole", base, base, 4, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Steady kept = keptFrom (c.kept);
        EXPECT_EQ (check (kept, c.now, c.wordsPut).matches(), c.matches);
    }

    // Feeds that were never kept, or were dropped, are not run again for any key.
    const Steady none {};
    EXPECT_FALSE (check (none, Values { 0.0f, 0, 0, 0.0f }).matches());
}

TEST (MixFeeds, ALevelIsConvertedOnlyWhenItMoves)
{
    mixfeeds::LevelCache cache;
    int conversions = 0;
    auto convert = [&] (float db) { ++conversions; return db > -100.0f && std::isfinite (db) ? std::pow (10.0f, db / 20.0f) : 0.0f; };

    const struct { float db; int conversionsAfter; } steps[] {
        { 0.0f, 1 },      // a fresh cache converts
        { 0.0f, 1 },
        { -0.0f, 1 },     // equal to 0: the same gain
        { -6.0f, 2 },
        { -6.0f, 2 },
        { std::numeric_limits<float>::quiet_NaN(), 3 },
        { std::numeric_limits<float>::quiet_NaN(), 4 },   // never equal: silence each time, never a stale gain
        { -6.0f, 5 },
    };
    for (const auto& s : steps)
    {
        const float gain = cache (s.db, convert);
        EXPECT_EQ (conversions, s.conversionsAfter) << s.db;
        EXPECT_EQ (gain, convert (s.db)) << s.db;
        --conversions;
    }
}

namespace
{
/** Channel 0 (mono, device input 0) with a latency delay, its output width
    switched per block, main on outputs 0 and 1 with the pan centred. */
struct DelayRig
{
    explicit DelayRig (int delay) : in (1, block), out (2, block)
    {
        engine.prepare (48000.0, block, 1, 2);
        engine.setChannelCount (1);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        engine.channels[0]->latencyDelay = delay;
    }

    /** One block whose input counts up from `first`; returns the right side of main. */
    std::vector<float> run (int width, float first)
    {
        engine.setChannelOutputWidth (0, outWidthFromNumber (width));
        engine.channels[0]->latencyDelay = delayAfterChanges;
        for (int i = 0; i < block; ++i)
            in.setSample (0, i, first + (float) i);
        out.clear();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), 2, block, {});
        return { out.getReadPointer (1), out.getReadPointer (1) + block };
    }

    static constexpr int block = 32;
    int delayAfterChanges = 0;
    AudioEngine engine;
    juce::AudioBuffer<float> in, out;
};
} // namespace

TEST (MixFeeds, AMonoChannelsRightLineReadsAsSilenceOnceItHasTwoSides)
{
    // Width 1 (mono) for a while, then 2 (its one input on both sides): the
    // right side's first `delay` samples were never written, and sound as
    // silence; after them, the right side is the input delayed exactly.
    for (int delay : { 5, 32, 45, 100 })
    {
        SCOPED_TRACE (delay);
        DelayRig rig (delay);
        rig.delayAfterChanges = delay;
        float next = 1.0f;
        for (int k = 0; k < 8; ++k, next += DelayRig::block)
            rig.run (1, next);

        // Ramps settle across 20 ms; the check is on silence versus signal.
        std::vector<float> right;
        for (int k = 0; k < 8; ++k, next += DelayRig::block)
        {
            const auto r = rig.run (2, next);
            right.insert (right.end(), r.begin(), r.end());
        }
        for (int i = 0; i < (int) right.size(); ++i)
        {
            if (i < delay)
                EXPECT_EQ (right[(size_t) i], 0.0f) << "sample " << i << " was never played on the right";
            else
                EXPECT_GT (right[(size_t) i], 0.0f) << "sample " << i;
        }
    }
}

namespace
{
/** Channel 0 (mono, device input 0) off the main mix, with a stereo direct
    output on device outputs 2 and 3 taken after its fader at 0 dB: once that
    output's ramp has settled at 1, output 3 carries exactly what the latency
    line gives the right side whenever the channel has two sides. */
struct DirectRig
{
    explicit DirectRig (int d) : delay (d), in (1, block), out (outs, block)
    {
        engine.prepare (48000.0, block, 1, outs);
        engine.setChannelCount (1);
        auto& ch = *engine.channels[0];
        ch.toMain = false;
        ch.faderDb = 0.0f;
        ch.directOut = 2;
    }

    /** One block at the width, its input counting on; the right side it gave. */
    std::vector<float> run (int width)
    {
        engine.setChannelOutputWidth (0, outWidthFromNumber (width));
        engine.channels[0]->latencyDelay = delay;
        for (int i = 0; i < block; ++i)
            in.setSample (0, i, (float) ++counter);
        out.clear();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1, out.getArrayOfWritePointers(), outs, block, {});
        return { out.getReadPointer (3), out.getReadPointer (3) + block };
    }

    static constexpr int block = 32, outs = 4;
    const int delay;
    int counter = 0;
    AudioEngine engine;
    juce::AudioBuffer<float> in, out;
};

/** The latency line as first written: every sample goes into both lines,
    silence on the right while the channel is one-sided. */
struct PlainLatencyLine
{
    std::vector<float> leftLine = std::vector<float> ((size_t) Channel::delayLineLength),
                       rightLine = std::vector<float> ((size_t) Channel::delayLineLength);
    int p = 0;

    /** The right side after the line, for a channel whose right side is its left (width 2, one input). */
    float right (float sample, bool twoSided, int d)
    {
        constexpr int size = Channel::delayLineLength;
        leftLine[(size_t) p] = sample;
        rightLine[(size_t) p] = twoSided ? sample : 0.0f;
        const float out = d > 0 ? rightLine[(size_t) ((size - d + p) % size)] : sample;
        p = (p + 1) % size;
        return out;
    }
};
} // namespace

TEST (MixFeeds, TheRightSideAfterOneSidedStretchesIsThePlainLinesBitForBit)
{
    // Blocks of 32 at width 1 (one-sided) and 2 (two-sided) after a settling
    // run at width 2; every two-sided block's right side must be what the
    // plain line gives: the audio from before a stretch, delayed, and silence
    // for the stretch itself.
    struct Stretch { int width, blocks; };
    const struct
    {
        const char* what;
        int delay;
        std::vector<Stretch> stretches;
    } cases[] {
        { "a stretch shorter than the delay", 100, { { 1, 1 }, { 2, 8 } } },
        { "a stretch within one block of the delay", 45, { { 1, 1 }, { 2, 4 } } },
        { "a stretch longer than the delay", 45, { { 1, 3 }, { 2, 4 } } },
        { "stretches one after another", 300, { { 1, 2 }, { 2, 3 }, { 1, 1 }, { 2, 1 }, { 1, 4 }, { 2, 20 } } },
        { "no delay", 0, { { 1, 2 }, { 2, 3 } } },
        { "the longest delay", Channel::maxLatencyDelay, { { 1, 40 }, { 2, 560 } } },
        { "a stretch longer than the line", 300, { { 1, 520 }, { 2, 20 } } },
        { "a stretch ending across the line's end", 7000, { { 2, 400 }, { 1, 100 }, { 2, 260 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DirectRig rig (c.delay);
        PlainLatencyLine plain;
        constexpr int settleBlocks = 40;   // the direct output's 20 ms ramp
        int compared = 0, differing = 0, block = 0;
        std::vector<Stretch> blocks { { 2, settleBlocks } };
        blocks.insert (blocks.end(), c.stretches.begin(), c.stretches.end());
        for (const auto& stretch : blocks)
            for (int k = 0; k < stretch.blocks; ++k, ++block)
            {
                const int first = rig.counter + 1;
                const auto right = rig.run (stretch.width);
                for (int i = 0; i < DirectRig::block; ++i)
                {
                    const float expected = plain.right ((float) (first + i), stretch.width == 2, c.delay);
                    if (stretch.width == 2 && block >= settleBlocks)
                    {
                        ++compared;
                        if (right[(size_t) i] != expected && differing++ == 0)
                            ADD_FAILURE() << "block " << block << " sample " << i << ": " << right[(size_t) i]
                                          << " where the plain line gives " << expected;
                    }
                }
            }
        EXPECT_EQ (differing, 0) << "of " << compared;
    }
}

namespace
{
/** Two mono channels and one pair into the main mix and four buses (stereo
    pre-fader, stereo post-fader, mono pre-fader, a stereo group), every
    output on its own device outputs; each block plays the same input again. */
struct MoveRig
{
    MoveRig() : in (4, block), out (outs, block)
    {
        engine.prepare (48000.0, block, 4, outs);
        engine.setChannelCount (4);
        juce::String error;
        engine.setChannelStereo (2, true, error);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        stereoPre = engine.addAuxBus ("Pre", true, true);
        stereoPost = engine.addAuxBus ("Post", true, false);
        monoPre = engine.addAuxBus ("Mono", false, true);
        group = engine.addAuxBus ("Group", true, false);
        engine.setBusGroup (group, true);
        int o = 2;
        for (int b : { stereoPre, stereoPost, monoPre, group })
        {
            engine.auxBuses[(size_t) b]->outLeft = o++;
            engine.auxBuses[(size_t) b]->outRight = o++;
        }
        for (int c = 0; c < 3; ++c)
        {
            auto& ch = *engine.channels[(size_t) c];
            ch.sends[(size_t) stereoPre] = -6.0f - (float) c;
            ch.sends[(size_t) stereoPost] = -10.0f;
            ch.sends[(size_t) monoPre] = -3.0f;
            ch.faderDb = -2.0f;
            ch.pan = 0.25f;
        }
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample (c, i, 0.5f * std::sin (0.3f * (float) (i + 7 * c)));
    }

    void run (int blocks)
    {
        for (int k = 0; k < blocks; ++k)
        {
            out.clear();
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 4, out.getArrayOfWritePointers(),
                                                     outs, block, {});
        }
    }

    static constexpr int block = 32, outs = 10;
    AudioEngine engine;
    int stereoPre = -1, stereoPost = -1, monoPre = -1, group = -1;
    juce::AudioBuffer<float> in, out;
};
} // namespace

TEST (MixFeeds, AfterAnyMoveSettlesTheMixIsWhatItWouldBeHadItAlwaysBeenSo)
{
    // A channel keeps its feeds from block to block while nothing they come
    // from moves. Each move below, made while playing (one step, or steps
    // one after another), must end in the same mix, bit for bit, as an engine
    // that had the final settings from its start, once the ramps settle.
    using Move = std::function<void (MoveRig&)>;
    const struct
    {
        const char* what;
        std::vector<Move> steps;
    } cases[] {
        { "send level", { [] (MoveRig& r) { r.engine.channels[0]->sends[(size_t) r.stereoPre] = -15.0f; } } },
        { "send off and back",
          { [] (MoveRig& r) { r.engine.channels[0]->sends[(size_t) r.stereoPre] = -60.0f; },
            [] (MoveRig& r) { r.engine.channels[0]->sends[(size_t) r.stereoPre] = -6.0f; } } },
        { "send to a mono bus", { [] (MoveRig& r) { r.engine.channels[2]->sends[(size_t) r.monoPre] = -20.0f; } } },
        { "fader (post-fader send too)", { [] (MoveRig& r) { r.engine.channels[0]->faderDb = -9.0f; } } },
        { "fader there and back",
          { [] (MoveRig& r) { r.engine.channels[1]->faderDb = -30.0f; },
            [] (MoveRig& r) { r.engine.channels[1]->faderDb = -2.0f; } } },
        { "fader of a channel off the main mix",
          { [] (MoveRig& r) { r.engine.channels[0]->toMain = false; },
            [] (MoveRig& r) { r.engine.channels[0]->faderDb = -9.0f; } } },
        { "pan of a mono channel", { [] (MoveRig& r) { r.engine.channels[0]->pan = -0.7f; } } },
        { "pan of the pair", { [] (MoveRig& r) { r.engine.channels[2]->pan = 0.6f; } } },
        { "mute", { [] (MoveRig& r) { r.engine.channels[1]->mute = true; } } },
        { "mute and unmute",
          { [] (MoveRig& r) { r.engine.channels[1]->mute = true; },
            [] (MoveRig& r) { r.engine.channels[1]->mute = false; } } },
        { "solo of another channel", { [] (MoveRig& r) { r.engine.channels[1]->solo = true; } } },
        { "off the main mix", { [] (MoveRig& r) { r.engine.channels[0]->toMain = false; } } },
        { "into the group", { [] (MoveRig& r) { r.engine.channels[0]->group = groupOnAux (r.group); } } },
        { "a bus made post-fader", { [] (MoveRig& r) { r.engine.auxBuses[(size_t) r.stereoPre]->preFader = false; } } },
        { "a bus made mono", { [] (MoveRig& r) { r.engine.auxBuses[(size_t) r.stereoPre]->stereo = false; } } },
        { "a bus taken out", { [] (MoveRig& r) { r.engine.removeAuxBus (r.stereoPost); } } },
        { "a mono channel turned stereo out",
          { [] (MoveRig& r) { r.engine.setChannelOutputWidth (1, OutWidth::stereo); } } },
        // The stretch (64 blocks of 32) is shorter than the delay: the right
        // side then reads what it played before the stretch.
        { "a one-sided stretch shorter than the latency delay",
          { [] (MoveRig& r) { r.engine.setChannelOutputWidth (1, OutWidth::stereo); r.engine.channels[1]->latencyDelay = 6000; },
            [] (MoveRig& r) { r.engine.setChannelOutputWidth (1, OutWidth::mono); r.engine.channels[1]->latencyDelay = 6000; },
            [] (MoveRig& r) { r.engine.setChannelOutputWidth (1, OutWidth::stereo); r.engine.channels[1]->latencyDelay = 6000; } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        constexpr int settle = 64;   // blocks of 32: three times the 20 ms ramp

        MoveRig moved;
        moved.run (settle);
        for (const auto& step : c.steps)
        {
            step (moved);
            moved.run (settle);
        }

        MoveRig fresh;
        for (const auto& step : c.steps)
            step (fresh);
        fresh.run ((int) (c.steps.size() + 1) * settle);

        bool anySound = false;
        int differing = 0;
        for (int o = 0; o < MoveRig::outs; ++o)
            for (int i = 0; i < MoveRig::block; ++i)
            {
                differing += moved.out.getSample (o, i) != fresh.out.getSample (o, i) ? 1 : 0;
                anySound = anySound || moved.out.getSample (o, i) != 0.0f;
            }
        EXPECT_EQ (differing, 0);
        EXPECT_TRUE (anySound);
    }
}
