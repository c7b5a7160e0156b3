#include "recording/WriterPlan.h"

#include <algorithm>

namespace halvo
{
namespace
{
WriterStep::Action nextWriterAction (const WriterView& seen, std::uint64_t& frames)
{
    using Action = WriterStep::Action;
    if (seen.stopRequested && ! seen.audioDone && seen.msSinceBeat > writerplan::stopWatchdogMs)
        return Action::acknowledgeStop;

    // Silence goes in exactly where the audio was dropped, so the frames
    // before a gap are written up to it, however few they are.
    auto toGap = ~std::uint64_t (0);
    if (seen.gapWaiting)
    {
        if (seen.gapPosition == seen.read)
        {
            frames = seen.gapFrames;
            return Action::fillGap;
        }
        toGap = seen.gapPosition - seen.read;
    }

    const auto available = std::min (toGap, seen.write - seen.read);
    const auto batch = std::min (available, writerplan::mostBatch);
    if (available > 0 && (available >= writerplan::leastBatch || batch == toGap || seen.audioDone || seen.stopRequested))
    {
        frames = batch;
        return Action::write;
    }
    if (seen.audioDone && available == 0 && ! seen.gapWaiting)
        return Action::close;
    return Action::wait;
}
} // namespace

WriterStep nextWriterStep (const WriterView& seen)
{
    WriterStep step;
    if (seen.held)
    {
        step.action = WriterStep::Action::hold;
        return step;
    }
    step.action = nextWriterAction (seen, step.frames);

    // A gap filled looks again at once; a take closed needs no more checks.
    if (step.action == WriterStep::Action::fillGap || step.action == WriterStep::Action::close)
        return step;
    step.updateHeaders = seen.msSinceHeaders >= seen.headerSeconds * 1000.0;
    step.checkPlaces = seen.msSincePlaceCheck >= writerplan::placeCheckMs;
    return step;
}
} // namespace halvo
