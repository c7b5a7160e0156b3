#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace halvo::telemetry
{
/** Looks every hour whether an upload is due and, at most once a day and only
    while the application is not busy, uploads one batch on its own thread.

    One instance per process (get()). The application sets appId and busy,
    then starts the timer with 120000 ms; at shutdown it calls stop(). */
class Sender : public juce::Timer,
               public juce::Thread
{
public:
    static Sender& get();

    ~Sender() override;

    /** The product whose queue and reports are sent; empty: nothing is sent. */
    juce::String appId;

    /** Asked on the message thread before an upload starts: true means now is
        a bad moment for network work (signal on a channel, a fade running). */
    std::function<bool()> busy;

    /** Stops looking and ends an upload in flight, waiting up to waitMs for the
        thread. The upload is cancelled rather than killed, so no lock stays held. */
    void stop (int waitMs = 6000);

    void timerCallback() override;
    void run() override;

    /** Intervals of the timer, in milliseconds. */
    static constexpr int firstLookMs = 120000;
    static constexpr int lookAgainMs = 3600000;
    static constexpr int busyRetryMs = 600000;

private:
    Sender();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sender)
};
} // namespace halvo::telemetry
