/*
 * Finds WINGs on the network and turns their replies into Console entries. discoverWings hands a
 * request and a callback to runDiscoveryRound; the callback parses each datagram with
 * parseDiscoveryReply and drops repeats. discoveryTargets and broadcastAddresses work out which
 * addresses to ask.
 */
#include "desk/WingDiscovery.h"

#include "desk/DiscoveryRound.h"
#include "reading/Utf8.h"

#include <algorithm>

namespace cindral::wing
{
namespace
{
constexpr int maxReply = 511;

bool isIPv4 (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    if (parts.size() != 4)
        return false;
    // The length limit comes before the conversion, so a long run of digits is refused without
    // being converted. An empty part, as in two dots in a row, fails too, while leading zeros
    // pass.
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}
} // namespace

juce::StringArray discoveryTargets (const juce::StringArray& broadcasts, const juce::String& typedIp)
{
    juce::StringArray targets;
    for (const auto& address : broadcasts)
        targets.addIfNotAlreadyThere (address);
    if (typedIp.trim().isNotEmpty())
        targets.addIfNotAlreadyThere (typedIp.trim());
    return targets;
}

juce::StringArray broadcastAddresses()
{
    juce::StringArray addresses { "255.255.255.255" };
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
    {
        if (address == juce::IPAddress::local())
            continue;
        // Interfaces without a broadcast address are skipped, and several on the same subnet add
        // it only once.
        const auto broadcast = juce::IPAddress::getInterfaceBroadcastAddress (address);
        if (! broadcast.isNull())
            addresses.addIfNotAlreadyThere (broadcast.toString());
    }
    return addresses;
}

bool parseDiscoveryReply (const char* data, int size, const juce::String& sender, Console& console)
{
    // The datagram need not end in a zero byte, so `size` bounds the search.
    int length = 0;
    while (length < size && data[length] != 0)
        ++length;

    // A reply that is not clean UTF-8 is no WING's: its name and serial would
    // reach the panel, the settings and the memory keys as broken text.
    if (! reading::isCleanUtf8 (data, (size_t) length))
        return false;

    const auto text = juce::String::fromUTF8 (data, length).trim();
    juce::StringArray fields;
    fields.addTokens (text, ",", "");
    if (fields.size() < 2 || fields[0].trim() != "WING")
        return false;

    const auto claimed = fields[1].trim();
    if (! isIPv4 (claimed) && claimed != "0.0.0.0")
        return false;

    // Up to here a refused reply has left `console` untouched. Reading past the end of a
    // StringArray gives an empty string, so a reply with only two fields still makes a console,
    // with blank name, model, serial and firmware.
    console = {};
    console.ip = sender;
    console.name = fields[2].trim();
    console.model = fields[3].trim();
    console.serial = fields[4].trim();
    console.firmware = fields[5].trim();
    if (claimed != "0.0.0.0" && claimed != sender)
        console.reportedIp = claimed;
    return true;
}

std::vector<Console> discoverWings (int timeoutMs, const juce::String& typedIp, const remote::DiscoveryOptions& options,
                                    const std::function<bool()>& shouldStop)
{
    std::vector<Console> found;
    // A char array rather than a string literal, so sizeof gives 5 bytes with no closing zero.
    static const char request[] = { 'W', 'I', 'N', 'G', '?' };
    runDiscoveryRound (request, (int) sizeof (request), timeoutMs, typedIp, options, maxReply,
                       [&] (const char* data, int size, const juce::String& sender)
                       {
                           Console console;
                           if (! parseDiscoveryReply (data, size, sender, console))
                               return;

                           // Both address and serial must match. A desk that answers several
                           // broadcasts is listed once, while desks with blank serials at
                           // different addresses all stay.
                           const bool known = std::any_of (found.begin(), found.end(), [&] (const Console& c) {
                               return c.ip == console.ip && c.serial == console.serial;
                           });
                           if (! known)
                               found.push_back (console);
                       },
                       shouldStop);
    return found;
}
} // namespace cindral::wing
