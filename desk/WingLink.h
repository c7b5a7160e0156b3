#pragma once

#include "desk/OscMessage.h"

#include <functional>

namespace cindral::wing
{
/** One UDP conversation with one desk, for the length of one job (a read,
    an apply, a switch).

    Desks answer a message without arguments with the value at that address
    and take a message with one argument as a set, answering nothing; so
    `query` waits for the matching answer and `set` waits for nothing.
    A link is fixed when it is made: with no IP text, or when the local
    socket cannot be bound, it stays closed and never touches the network.
*/
class Link
{
public:
    /** Opens a socket on a system-chosen local port for the desk at `ip`:`deskPort`. */
    Link (const juce::String& ip, int deskPort);

    /** Asks the desk for the value at `address`. True only when a reply from
        the desk's own address and port, to exactly that address, arrived; a late
        answer to an earlier question, a stranger's datagram or a malformed
        packet never ends the wait. Unanswered, the question is sent once
        more, so a silent desk costs about twice `timeoutMs`. */
    bool query (const juce::String& address, osc::Message& reply, int timeoutMs);

    /** Sends `address` = `value` once; callers that need certainty read it back. */
    void set (const juce::String& address, const osc::Arg& value);

    /** The job's stop check, asked while a question waits for its answer:
        once it says true, `query` gives up at once (false) and asks nothing
        more, so a job whose window is closing is not held up by a silent
        desk's time-outs. Set by the thread that uses the link; may be empty. */
    std::function<bool()> shouldStop;

    /** True once `shouldStop` has said so. */
    bool stopped() const { return shouldStop && shouldStop(); }

    /** The problem line or error of work that `shouldStop` ended early. */
    static juce::String stoppedText() { return "Stopped before the desk finished answering"; }

    const juce::String host;
    const int port;
    juce::DatagramSocket socket { false };
    bool open = false;

private:
    bool send (const juce::MemoryBlock& packet);
    bool awaitReply (const juce::String& address, osc::Message& reply, int timeoutMs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Link)
};
} // namespace cindral::wing
