#pragma once

#include <cstdint>

/*  What the recorder's writer thread does next, apart from doing it: a pure
    function of what the shared counters show at one moment (and how long
    ago the audio side last called, the headers were last updated and the
    files last looked for), so that a table of states reaches every branch.
    Recorder::writerLoop takes the snapshot and carries the step out. */
namespace halvo
{
/** The shared counters as the writer read them, in the order it reads them:
    `audioDone` before the positions, so that once it shows the audio side as
    gone, the positions read after it are final. */
struct WriterView
{
    bool held = false;            ///< a test (or benchmark) holds the writer as a stalled drive would
    bool stopRequested = false;
    bool audioDone = false;       ///< the stop was acknowledged (by the audio side, or on its behalf)
    double msSinceBeat = 0;       ///< since the audio side's heartbeat last moved
    std::uint64_t read = 0, write = 0;  ///< ring positions: frames written to disk, frames captured
    bool gapWaiting = false;      ///< a logged gap not yet filled; its start and length follow
    std::uint64_t gapPosition = 0, gapFrames = 0;
    double msSinceHeaders = 0, msSincePlaceCheck = 0;
    double headerSeconds = 2.0;
};

struct WriterStep
{
    enum class Action
    {
        hold,             ///< held: touch nothing, look again in a moment
        acknowledgeStop,  ///< the audio side stopped calling: acknowledge the stop on its behalf
        fillGap,          ///< write `frames` of silence where sub-blocks were dropped
        write,            ///< write `frames` from the ring
        close,            ///< everything captured is on disk: close the take
        wait              ///< too little to write yet
    };
    Action action = Action::wait;
    std::uint64_t frames = 0;
    bool updateHeaders = false;  ///< patch the sizes in every header (a crash keeps what they say)
    bool checkPlaces = false;    ///< look for files deleted under the take
};

namespace writerplan
{
    /** A stop the audio side has not acknowledged after this long is
        acknowledged on its behalf: the device stopped calling. */
    constexpr double stopWatchdogMs = 300.0;
    /** Fewer frames than this wait for more, unless a gap, a stop or the
        end asks for them now: small writes cost a drive more than they keep. */
    constexpr std::uint64_t leastBatch = 2048;
    /** The most frames one write takes from the ring: the writer's buffer. */
    constexpr std::uint64_t mostBatch = 8192;
    constexpr double placeCheckMs = 500.0;
} // namespace writerplan

/** The writer's next step from what it sees. */
WriterStep nextWriterStep (const WriterView& seen);
} // namespace halvo
