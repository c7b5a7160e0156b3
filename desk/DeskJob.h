#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cindral::deskpanel
{
/** One piece of desk work on the desk panel's own thread ("Desk remote").
    The work gets a stop check to hand to its desk link, which asks it while
    waiting for answers, so that closing the panel never sits out a desk's
    time-outs; the destructor's bounded wait is only the last resort. */
class DeskJob : private juce::Thread
{
public:
    using Work = std::function<void (const std::function<bool()>& shouldStop)>;

    explicit DeskJob (Work work);

    /** Asks the work to stop and waits up to `waitMs` for it to end. */
    ~DeskJob() override;

    void start();
    bool isRunning() const { return isThreadRunning(); }

    static constexpr int stopWaitMs = 4000;

private:
    void run() override;

    Work work;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeskJob)
};
} // namespace cindral::deskpanel
