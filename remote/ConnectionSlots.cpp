/*
 * Caps live connections per client address: take raises the count under the mutex and returns a
 * Held, whose destructor lowers it through giveBack. Held keeps a reference to its owner, so the
 * ConnectionSlots must outlive every Slot.
 */
#include "remote/ConnectionSlots.h"

namespace cindral
{
ConnectionSlots::Slot ConnectionSlots::take (const juce::String& address)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        auto& count = held[address];
        if (count >= limit)
            return {};
        ++count;
    }
    return std::make_shared<Held> (*this, address);
}

ConnectionSlots::Held::Held (ConnectionSlots& o, juce::String a) : owner (o), address (std::move (a)) {}

ConnectionSlots::Held::~Held()
{
    owner.giveBack (address);
}

int ConnectionSlots::heldBy (const juce::String& address) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Unlike operator[], find adds no entry for an address without slots.
    const auto found = held.find (address);
    return found == held.end() ? 0 : found->second;
}

void ConnectionSlots::giveBack (const juce::String& address)
{
    const std::lock_guard<std::mutex> guard (mutex);
    const auto found = held.find (address);
    // Dropping from 1 to 0 erases the entry.
    if (found != held.end() && --found->second <= 0)
        held.erase (found);
}
} // namespace cindral
