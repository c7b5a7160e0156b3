/*
 * Turns the machine's addresses into browser URLs, leaving out those a phone can't use.
 */
#include "ui/RemoteAddresses.h"

namespace cindral
{
juce::StringArray remoteUrls (const juce::Array<juce::IPAddress>& addresses, int port)
{
    juce::StringArray urls;
    for (const auto& address : addresses)
    {
        if (address.isIPv6 || address.isNull())
            continue;
        const auto text = address.toString();
        if (text.startsWith ("127.") || text.startsWith ("169.254."))
            continue;
        urls.addIfNotAlreadyThere ("http://" + text + ":" + juce::String (port));
    }
    return urls;
}
} // namespace cindral
