/*
 * Runs the given work once on its own thread; destruction asks it to stop and waits a bounded
 * time.
 */
#include "desk/DeskJob.h"

namespace cindral::deskpanel
{
DeskJob::DeskJob (Work w) : juce::Thread ("Desk remote"), work (std::move (w)) {}

DeskJob::~DeskJob()
{
    stopThread (stopWaitMs);
}

void DeskJob::start()
{
    startThread();
}

void DeskJob::run()
{
    if (work)
        work ([this] { return threadShouldExit(); });
}
} // namespace cindral::deskpanel
