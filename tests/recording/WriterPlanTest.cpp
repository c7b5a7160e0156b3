// The recorder's writer as a table: what it does next from what the counters
// it shares with the audio side show, before any of it touches a file.

#include "recording/WriterPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

// Named rather than anonymous: the file shares a unity batch with the other
// tables here.
namespace writerplan_test
{
using Step = halvo::WriterStep::Action;
namespace plan = halvo::writerplan;

constexpr std::uint64_t at = 1000000;  // where the writer has got to in a long take

/** A take running: the audio side calling, nothing captured beyond `at`
    unless told, no gap, no check due. */
halvo::WriterView running (std::uint64_t available = 0)
{
    halvo::WriterView seen;
    seen.msSinceBeat = 5;
    seen.read = at;
    seen.write = at + available;
    seen.msSinceHeaders = 100;
    seen.msSincePlaceCheck = 100;
    return seen;
}

halvo::WriterView stopping (std::uint64_t available, double msSinceBeat = 5)
{
    auto seen = running (available);
    seen.stopRequested = true;
    seen.msSinceBeat = msSinceBeat;
    return seen;
}

halvo::WriterView draining (std::uint64_t available)
{
    auto seen = stopping (available);
    seen.audioDone = true;
    return seen;
}

halvo::WriterView withGap (halvo::WriterView seen, std::uint64_t position, std::uint64_t frames)
{
    seen.gapWaiting = true;
    seen.gapPosition = position;
    seen.gapFrames = frames;
    return seen;
}

halvo::WriterView checksDue (halvo::WriterView seen)
{
    seen.msSinceHeaders = seen.headerSeconds * 1000.0;
    seen.msSincePlaceCheck = plan::placeCheckMs;
    return seen;
}
} // namespace writerplan_test

using namespace writerplan_test;

TEST (WriterPlan, TheNextStepFollowsWhatTheSharedCountersShow)
{
    struct Case
    {
        const char* what;
        halvo::WriterView seen;
        Step action;
        std::uint64_t frames;
    };
    auto held = checksDue (stopping (5 * plan::mostBatch, 60000));
    held.held = true;
    const Case cases[] = {
        { "holding touches nothing, whatever waits and is due", held, Step::hold, 0 },
        { "nothing captured yet", running(), Step::wait, 0 },
        { "less than a batch waits for more", running (plan::leastBatch - 1), Step::wait, 0 },
        { "a batch's worth is written", running (plan::leastBatch), Step::write, plan::leastBatch },
        { "more than the buffer takes: a full batch", running (5 * plan::mostBatch), Step::write, plan::mostBatch },
        { "a device that stopped calling without a stop asked is only waited for", [] { auto s = running (10); s.msSinceBeat = 60000; return s; }(), Step::wait, 0 },

        { "stopping: the little there is goes now", stopping (10), Step::write, 10 },
        { "stopping with the ring empty waits for the audio side", stopping (0), Step::wait, 0 },
        { "a stop not acknowledged in time is acknowledged for the audio side", stopping (plan::leastBatch, plan::stopWatchdogMs + 1), Step::acknowledgeStop, 0 },
        { "a stop at exactly the watchdog's time still waits", stopping (0, plan::stopWatchdogMs), Step::wait, 0 },
        { "a stop already acknowledged is not acknowledged again", [] { auto s = draining (0); s.msSinceBeat = 60000; return s; }(), Step::close, 0 },

        { "a gap where the writer stands is filled", withGap (running (50), at, 777), Step::fillGap, 777 },
        { "frames before a gap go up to it, however few", withGap (running (5000), at + 10, 64), Step::write, 10 },
        { "a gap further than a batch: a full batch first", withGap (running (30000), at + 20000, 64), Step::write, plan::mostBatch },
        { "a gap logged at the stop, after the last frames", withGap (stopping (100), at + 100, 64), Step::write, 100 },

        { "draining: the rest goes below a batch", draining (100), Step::write, 100 },
        { "drained but a gap owed: filled before the close", withGap (draining (0), at, 480), Step::fillGap, 480 },
        { "drained, nothing owed: the take closes", draining (0), Step::close, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto step = halvo::nextWriterStep (c.seen);
        EXPECT_EQ (step.action, c.action);
        EXPECT_EQ (step.frames, c.frames);
    }
}

TEST (WriterPlan, HeadersAndAGoneLocationAreCheckedWhileTheWriterWorksOrWaits)
{
    struct Case
    {
        const char* what;
        halvo::WriterView seen;
        bool headers, places;
    };
    auto headersOnly = running();
    headersOnly.headerSeconds = 0.5;
    headersOnly.msSinceHeaders = 500;
    auto placesOnly = running (plan::leastBatch);
    placesOnly.msSincePlaceCheck = plan::placeCheckMs;
    auto neither = checksDue (running (plan::leastBatch));
    neither.msSinceHeaders -= 1;
    neither.msSincePlaceCheck -= 1;
    const Case cases[] = {
        { "waiting", checksDue (running()), true, true },
        { "writing", checksDue (running (plan::mostBatch)), true, true },
        { "acknowledging a silent stop", checksDue (stopping (0, 60000)), true, true },
        { "the headers' own interval", headersOnly, true, false },
        { "a location looked for every half second", placesOnly, false, true },
        { "just before either is due", neither, false, false },
        // A gap filled looks again at once, and a closed take has no files left.
        { "filling a gap", checksDue (withGap (running (10), at, 10)), false, false },
        { "closing", checksDue (draining (0)), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto step = halvo::nextWriterStep (c.seen);
        EXPECT_EQ (step.updateHeaders, c.headers);
        EXPECT_EQ (step.checkPlaces, c.places);
    }
}

TEST (WriterPlan, NoStepCrossesAGapOrLeavesCapturedAudioBehind)
{
    // Every combination of where a take stands: a write never takes more
    // than was captured or runs over a gap; silence goes in only where the
    // writer stands; once the audio side is gone nothing captured waits, and
    // the take closes only with everything written.
    const std::uint64_t amounts[] = { 0, 1, plan::leastBatch - 1, plan::leastBatch, plan::mostBatch, plan::mostBatch + 1, 100000 };
    for (const int phase : { 0, 1, 2 })
        for (const auto available : amounts)
            for (const int gapAt : { -1, 0, 1, 2, 3 })
            {
                auto seen = phase == 0 ? running (available) : phase == 1 ? stopping (available) : draining (available);
                // A gap at the writer, one frame on, where the capture ends, half-way; or none (-1).
                const std::uint64_t gapOffsets[] = { 0, 1, available, available / 2 };
                if (gapAt >= 0)
                {
                    if (gapOffsets[gapAt] > available)
                        continue;
                    seen = withGap (seen, at + gapOffsets[gapAt], 32);
                }
                SCOPED_TRACE (testing::Message() << "phase " << phase << ", " << available << " frames, gap " << gapAt);

                const auto step = halvo::nextWriterStep (seen);
                const auto toGap = seen.gapWaiting ? seen.gapPosition - seen.read : ~std::uint64_t (0);
                switch (step.action)
                {
                    case Step::write:
                        EXPECT_GT (step.frames, 0u);
                        EXPECT_LE (step.frames, std::min ({ available, toGap, plan::mostBatch }));
                        break;
                    case Step::fillGap:
                        EXPECT_EQ (toGap, 0u);
                        EXPECT_EQ (step.frames, seen.gapFrames);
                        break;
                    case Step::close:
                        EXPECT_TRUE (seen.audioDone);
                        EXPECT_EQ (available, 0u);
                        EXPECT_FALSE (seen.gapWaiting);
                        break;
                    case Step::wait:
                        EXPECT_NE (phase, 2) << "a drained take never waits";
                        if (phase == 1)
                            EXPECT_EQ (std::min (available, toGap), 0u) << "a stop writes what it has";
                        break;
                    default:
                        ADD_FAILURE() << "unexpected step " << (int) step.action;
                }
            }
}
