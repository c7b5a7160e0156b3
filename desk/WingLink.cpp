#include "desk/WingLink.h"

#include "desk/OscCodec.h"
#include "platform/OwnPort.h"

#include <cmath>

namespace cindral::wing
{
namespace
{
constexpr int maxDatagram = 2048;

/** The longest single wait on the socket: how late a stop can be noticed. */
constexpr int stopSliceMs = 20;
}

Link::Link (const juce::String& ip, int deskPort)
    : host (ip.trim()), port (deskPort)
{
    if (host.isNotEmpty())
        open = platform::bindToOwnPort (socket);
}

bool Link::send (const juce::MemoryBlock& packet)
{
    return socket.write (host, port, packet.getData(), (int) packet.getSize()) == (int) packet.getSize();
}

bool Link::awaitReply (const juce::String& address, osc::Message& reply, int timeoutMs)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    char buffer[maxDatagram];

    for (;;)
    {
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0 || stopped())
            return false;

        int waitMs = juce::jmax (1, (int) std::ceil (left));
        if (shouldStop)
            waitMs = juce::jmin (waitMs, stopSliceMs);

        const int ready = socket.waitUntilReady (true, waitMs);
        if (ready < 0)
            juce::Thread::sleep (1); // a socket error must not turn the wait into a spin
        if (ready != 1)
            continue;

        juce::String sender;
        int senderPort = 0;
        const int got = socket.read (buffer, maxDatagram, false, sender, senderPort);
        // The reply must come from the very port the question went to: any
        // other program on the desk's machine, or a host that forges the
        // desk's address, would otherwise win the race with its own values.
        if (got <= 0 || sender != host || senderPort != port)
            continue;

        if (osc::decode (buffer, (size_t) got, reply) && reply.address == address)
            return true;
    }
}

bool Link::query (const juce::String& address, osc::Message& reply, int timeoutMs)
{
    if (! open)
        return false;

    osc::Message question;
    question.address = address;
    const auto packet = osc::encode (question);

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (stopped() || ! send (packet))
            return false;
        if (awaitReply (address, reply, timeoutMs))
            return true;
    }
    return false;
}

void Link::set (const juce::String& address, const osc::Arg& value)
{
    if (! open)
        return;

    osc::Message message;
    message.address = address;
    message.args.push_back (value);
    send (osc::encode (message));
}
} // namespace cindral::wing
