/*
 * Checks the level meters that run on the audio thread and are read by a view. Each test hands
 * blocks of samples to the meters as a table of slot pointers, then reads back peaks, clip flags
 * and the block count. Taking a peak also resets it, while a clip flag stays until it is cleared,
 * so the order of the reads matters. The last two tests cover a reader racing the audio thread and
 * a recording that passes audio to its meters once armed.
 */
#include "recording/Recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using cindral::RecordMeters;
using cindral::Recording;

namespace
{
/** The 130 slot pointers of a table whose slots hold `frames` samples each;
    the slots listed in `absent` are null, as inputs the device lacks. */
struct Table
{
    // The pointers aim into storage, so whoever replaces or resizes a slot's vector must fetch its
    // pointer again. A copied Table would still point into the first one's samples.
    Table (int frameCount, std::vector<int> absent = {}) : frames (frameCount)
    {
        for (int s = 0; s < RecordMeters::slots; ++s)
        {
            storage[s].assign ((std::size_t) frames, 0.0f);
            pointers[s] = std::find (absent.begin(), absent.end(), s) == absent.end() ? storage[s].data() : nullptr;
        }
    }

    int frames;
    std::vector<float> storage[RecordMeters::slots];
    const float* pointers[RecordMeters::slots] = {};
};
} // namespace

TEST (RecordMeters, PeaksMatchAPlainReferenceAtAnyBlockSize)
{
    for (const int block : { 1, 7, 256, 4095 })
    {
        RecordMeters meters;
        // Seeding with the block size makes every run produce the same samples, so a failure can
        // be repeated.
        std::mt19937 random ((unsigned) block);
        std::uniform_real_distribution<float> level (-0.9f, 0.9f);
        std::vector<double> reference (RecordMeters::slots, 0.0);
        // Slots 5 and 129, the last one, are null. Their storage is filled all the same, but the
        // reference stays 0, which is the peak they must report.
        Table table (block, { 5, 129 });

        const int blocks = 3;
        for (int b = 0; b < blocks; ++b)
        {
            for (int s = 0; s < RecordMeters::slots; ++s)
                for (auto& x : table.storage[s])
                {
                    // Scales each slot differently: slot 0 stays under 0.007 and slot 129 under
                    // about 0.9, so mixed-up slots would show. All of it lies below the clip
                    // level, hence no clip flag is expected.
                    x = level (random) * (float) (s + 1) / (float) RecordMeters::slots;
                    if (table.pointers[s] != nullptr)
                        reference[(std::size_t) s] = std::max (reference[(std::size_t) s], (double) std::fabs (x));
                }
            meters.measure (table.pointers, block);
        }

        EXPECT_EQ (meters.blocks(), (std::uint64_t) blocks);
        for (int s = 0; s < RecordMeters::slots; ++s)
        {
            // Exact equality is fair, since a float converts to double without rounding and both
            // sides pick the same sample.
            ASSERT_EQ ((double) meters.takePeak (s), reference[(std::size_t) s]) << "block " << block << " slot " << s;
            EXPECT_EQ (meters.takePeak (s), 0.0f) << "taking a peak resets it";
            EXPECT_FALSE (meters.clipped (s));
        }
    }
}

TEST (RecordMeters, ClipFlagsLatchAtTheClipLevelUntilCleared)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> samples;
        float peak;
        bool clip;
    };
    // The flag looks at the magnitude and includes the level itself: plus and minus clipLevel both
    // clip, 0.9989 does not.
    const Case cases[] = {
        { { 0.5f, -0.25f }, 0.5f, false },
        { { 0.9989f }, 0.9989f, false },
        { { 0.1f, RecordMeters::clipLevel }, RecordMeters::clipLevel, true },
        { { -RecordMeters::clipLevel }, RecordMeters::clipLevel, true },
        { { -1.5f, 0.2f }, 1.5f, true },
        { { nan, 0.5f, nan }, 0.5f, false },  // a broken sample neither raises the meter nor clips
    };

    RecordMeters meters;
    Table table (1);
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto& slot = table.storage[i];
        slot = c.samples;
        // The assignment above can move the samples to new memory, so the pointer set by the
        // constructor can no longer be used.
        table.pointers[i] = slot.data();
    }
    // Each slot gets its own length: measure one slot at a time.
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        // One frame count holds for the whole table. Passing all slots with a count of 3 would
        // read past the end of the one-sample cases, so the others stay null.
        const float* only[RecordMeters::slots] = {};
        only[i] = table.pointers[i];
        meters.measure (only, (int) cases[i].samples.size());
    }
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (meters.takePeak ((int) i), cases[i].peak) << "case " << i;
        EXPECT_EQ (meters.clipped ((int) i), cases[i].clip) << "case " << i;
    }

    // Slot 2 holds the sample exactly at the clip level.
    meters.takePeak (2);
    EXPECT_TRUE (meters.clipped (2)) << "a clip stays shown after the peak was taken";
    meters.clearClip (2);
    EXPECT_FALSE (meters.clipped (2));
    // Slot numbers just outside the range, -1 and 130, must give the resting values instead of
    // reading beyond the slots.
    EXPECT_FALSE (meters.clipped (-1));
    EXPECT_EQ (meters.takePeak (RecordMeters::slots), 0.0f);
}

TEST (RecordMeters, AViewTakingPeaksWhileTheAudioRunsNeverLosesTheLoudest)
{
    // The audio thread raises while the view exchanges with 0: the loudest
    // sample must show up in exactly one of the view's readings.
    RecordMeters meters;
    constexpr int blocks = 20000;
    std::atomic<bool> done { false };
    float loudestSeen = 0.0f;

    std::thread audio ([&]
    {
        Table table (16);
        for (int b = 0; b < blocks; ++b)
        {
            // Only block 10000 reaches 0.75; the others stay at or below 0.5 * 96 / 97, about
            // 0.495. Losing that single peak therefore cannot be hidden by another block.
            const float level = b == blocks / 2 ? 0.75f : 0.5f * (float) (b % 97) / 97.0f;
            for (auto& x : table.storage[128])
                x = level;
            meters.measure (table.pointers, 16);
        }
        // Set after the last block, so the view keeps taking peaks for as long as blocks arrive.
        done = true;
    });
    while (! done.load())
        loudestSeen = std::max (loudestSeen, meters.takePeak (128));
    audio.join();
    // A block may land between the view's last reading and the end of the loop. This reading,
    // after the join, picks up what is left.
    loudestSeen = std::max (loudestSeen, meters.takePeak (128));

    EXPECT_EQ (loudestSeen, 0.75f);
    EXPECT_EQ (meters.blocks(), (std::uint64_t) blocks);
}

TEST (RecordMeters, TheRecordingMetersWhileArmedOrRecordingOnly)
{
    Recording recording;
    EXPECT_FALSE (recording.wantsAudio()) << "nothing to do for an idle recording";

    recording.setArmed (true);
    EXPECT_TRUE (recording.wantsAudio());
    Table table (64);
    std::fill (table.storage[3].begin(), table.storage[3].end(), 0.25f);
    // Goes through the recording and not straight to the meters, to show that arming alone is
    // enough for levels to appear.
    recording.pushAudio (table.pointers, 64);
    EXPECT_EQ (recording.meters.takePeak (3), 0.25f);
    // Counts calls, not samples: 64 frames in one push are one block.
    EXPECT_EQ (recording.meters.blocks(), 1u);
    EXPECT_EQ (recording.recorder.getStats().framesCaptured, 0u) << "armed is metered, not recorded";

    recording.setArmed (false);
    EXPECT_FALSE (recording.wantsAudio());
}
