#pragma once

#include <juce_events/juce_events.h>

#include <utility>

namespace testing_support
{
/** Counts the change messages a broadcaster sends. They arrive
    asynchronously, so each read delivers the pending one first. */
class ChangeCounter : private juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    /** How many have arrived so far. */
    int delivered()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    /** How many have arrived since the last take(). */
    int take()
    {
        delivered();
        return std::exchange (count, 0);
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE (ChangeCounter)
};
} // namespace testing_support
