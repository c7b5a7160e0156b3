#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** The addresses a phone can type to reach the remote on `port`: every IPv4
    address of the machine once, in the order given, as "http://a.b.c.d:port".
    Loopback (127.x.x.x) and link-local (169.254.x.x) addresses are left out:
    a phone can reach neither, so a machine with only those has none. */
juce::StringArray remoteUrls (const juce::Array<juce::IPAddress>& addresses, int port);
} // namespace cindral
