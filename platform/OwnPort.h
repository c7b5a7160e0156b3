#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Binds `socket` to a port the system chooses and no other socket holds;
    `address` empty binds every interface. True when bound.

    JUCE marks every datagram socket it makes reusable, and Linux may then
    hand a socket bound to port 0 a port another reusable socket already
    holds, in this program or any other: the newer of the two takes all the
    datagrams, and a desk's answers go to a stranger. A port of one's own
    is asked for without that mark. */
bool bindToOwnPort (juce::DatagramSocket& socket, const juce::String& address = {});
} // namespace platform
