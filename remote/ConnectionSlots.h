#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

namespace cindral
{
/** How many connections each client address holds at once (queued or being
    handled). The remote listens on a venue network that anyone can join: a
    cap on the whole server alone lets one address that opens idle
    connections, and re-opens them as they time out, keep every slot and
    leave the phones unanswered.

    Thread-safe: the accept thread takes slots, pool threads give them back. */
class ConnectionSlots
{
public:
    explicit ConnectionSlots (int perAddress) : limit (perAddress) {}

    /** One slot held by an address, given back when it is destroyed. */
    class Held
    {
    public:
        Held (ConnectionSlots& owner, juce::String address);
        ~Held();

    private:
        ConnectionSlots& owner;
        const juce::String address;

        JUCE_DECLARE_NON_COPYABLE (Held)
    };

    /** Shared, so that a slot rides along with the job that handles the
        connection: a job dropped unrun (the server stopping) gives it back too. */
    using Slot = std::shared_ptr<Held>;

    /** A slot for the address, or none when it already holds its share. */
    Slot take (const juce::String& address);

    /** Slots the address holds now. */
    int heldBy (const juce::String& address) const;

private:
    void giveBack (const juce::String& address);

    const int limit;
    mutable std::mutex mutex;
    std::map<juce::String, int> held;   // only addresses that hold a slot, so it never outgrows the server's cap

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionSlots)
};
} // namespace cindral
