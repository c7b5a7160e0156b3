/*
 * Sends one request to each target from a single socket, then waits on that same socket and hands
 * over replies until the deadline. It blocks the calling thread, and the callback runs on that
 * thread. Duplicate or foreign datagrams are not filtered here; the callback sees them all.
 */
#include "desk/DiscoveryRound.h"

#include "desk/WingDiscovery.h"
#include "platform/OwnPort.h"

#include <cmath>
#include <vector>

namespace cindral::wing
{
void runDiscoveryRound (const void* request, int requestSize, int timeoutMs, const juce::String& typedIp,
                        const remote::DiscoveryOptions& options, int maxReply,
                        const std::function<void (const char*, int, const juce::String&)>& onReply,
                        const std::function<bool()>& shouldStop)
{
    juce::DatagramSocket socket (options.broadcast);
    if (! platform::bindToOwnPort (socket))
        return;

    const auto targets = discoveryTargets (options.broadcast ? broadcastAddresses() : juce::StringArray(), typedIp);
    for (const auto& target : targets)
        socket.write (target, options.port, request, requestSize);

    // One byte more than the longest reply, so a text reply always ends in a zero.
    std::vector<char> buffer ((size_t) maxReply + 1, 0);
    // Fixed once, after the sends: replies that keep coming don't extend the round.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0 || (shouldStop && shouldStop()))
            break;
        // With a stop check, in short waits, so that a stop is seen promptly.
        int waitMs = juce::jmax (1, (int) std::ceil (left));
        if (shouldStop)
            waitMs = juce::jmin (waitMs, 20);
        const int ready = socket.waitUntilReady (true, waitMs);
        // A failed wait can return at once, so the pause keeps the loop from spinning until the
        // deadline.
        if (ready < 0)
            juce::Thread::sleep (1);
        if (ready != 1)
            continue;

        juce::String sender;
        int senderPort = 0;
        // Only the first `got` bytes belong to this reply; bytes of an earlier, longer one may
        // follow them.
        const int got = socket.read (buffer.data(), maxReply, false, sender, senderPort);
        if (got > 0)
            onReply (buffer.data(), got, sender);
    }
}
} // namespace cindral::wing
