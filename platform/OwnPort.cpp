/*
 * Turns address reuse off on a JUCE datagram socket, then binds it.
 */
#include "platform/OwnPort.h"

#include <sys/socket.h>

namespace platform
{
bool bindToOwnPort (juce::DatagramSocket& socket, const juce::String& address)
{
    const int handle = socket.getRawSocketHandle();
    if (handle < 0)
        return false;

    // Has to precede the bind, which picks the port by this flag.
    const int off = 0;
    if (::setsockopt (handle, SOL_SOCKET, SO_REUSEADDR, &off, sizeof (off)) != 0)
        return false;
    return socket.bindToPort (0, address);
}
} // namespace platform
