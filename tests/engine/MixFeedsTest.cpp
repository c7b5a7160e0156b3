// The callback's per-channel shortcuts: levels converted only when they move,
// all steady feeds in one pass, and a mono channel's unwritten right line.

#include "engine/AudioEngine.h"
#include "engine/MixFeeds.h"

#include <gtest/gtest.h>

#include <cmath>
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

        const auto feeds = feedsInto (fused);
        mixfeeds::addFeeds (a.data(), b.data(), feeds.data(), (int) feeds.size(), n);

        for (const auto& f : feedsInto (reference))
            for (int i = 0; i < n; ++i)
                switch (f.kind)
                {
                    case Kind::pair:      f.left[i] += a[(size_t) i] * f.gainLeft; f.right[i] += b[(size_t) i] * f.gainRight; break;
                    case Kind::both:      f.left[i] = (f.left[i] + a[(size_t) i] * f.gainLeft) + b[(size_t) i] * f.gainRight; break;
                    case Kind::leftOnly:  f.left[i] += a[(size_t) i] * f.gainLeft; break;
                    case Kind::rightOnly: f.left[i] += b[(size_t) i] * f.gainLeft; break;
                }

        for (size_t t = 0; t < fused.size(); ++t)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (fused[t][(size_t) i], reference[t][(size_t) i]) << "target " << t << " sample " << i;
    }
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
