/*
 * Finds X32 and M32 desks by sending one "/xinfo" request and sorting the replies. The shared
 * discovery round does the network work and hands each datagram to a callback, which decodes it,
 * lets parseXinfoReply check and translate it, and keeps the first reply from each address.
 */
#include "desk/X32Discovery.h"

#include "desk/OscCodec.h"
#include "desk/DiscoveryRound.h"

#include <algorithm>

namespace cindral::x32
{
namespace
{
constexpr int maxReply = 1024;

// An argument of another type becomes empty text, so a reply whose model is not a string fails the
// model check.
juce::String textOf (const wing::osc::Arg& arg)
{
    return arg.type == 's' ? arg.s : juce::String();
}
} // namespace

bool parseXinfoReply (const wing::osc::Message& reply, const juce::String& sender, wing::Console& console)
{
    if (reply.address != "/xinfo" || reply.args.size() < 3)
        return false;

    const auto model = textOf (reply.args[2]);
    if (! model.containsIgnoreCase ("X32") && ! model.containsIgnoreCase ("M32"))
        return false;

    const auto claimed = textOf (reply.args[0]);
    // Cleared after the checks, so a refused reply leaves the caller's console as it was.
    console = {};
    console.ip = sender;
    console.name = textOf (reply.args[1]);
    console.model = model;
    console.firmware = reply.args.size() > 3 ? textOf (reply.args[3]) : juce::String();
    // The desk reports no serial number. Its name is no identity: two desks
    // may share one, and a renamed desk is still the desk that was set up.
    // The address it answers from is unique on the network and survives a rename.
    console.serial = model + "@" + sender;
    // The model-and-name form, kept beside the address-based serial: an X32 named Stage gives
    // "X32-Stage".
    console.formerSerial = model + "-" + console.name;
    // An empty or all-zero address says nothing useful, and one equal to the sender's adds
    // nothing, so neither is recorded.
    if (claimed.isNotEmpty() && claimed != "0.0.0.0" && claimed != sender)
        console.reportedIp = claimed;
    return true;
}

std::vector<wing::Console> discoverDesks (int timeoutMs, const juce::String& typedIp, const remote::DiscoveryOptions& options,
                                         const std::function<bool()>& shouldStop)
{
    std::vector<wing::Console> found;
    const auto request = wing::osc::encode ({ "/xinfo", {} });
    // The callback fills `found` by reference, so the round has to finish its callbacks before it
    // returns.
    wing::runDiscoveryRound (request.getData(), (int) request.getSize(), timeoutMs, typedIp, options, maxReply,
                             [&] (const char* data, int size, const juce::String& sender)
                             {
                                 wing::osc::Message reply;
                                 wing::Console console;
                                 // Decoding has to succeed before parsing, and anything that fails
                                 // either step is dropped without ending the search.
                                 if (! wing::osc::decode (data, (size_t) size, reply) || ! parseXinfoReply (reply, sender, console))
                                     return;

                                 // Compares addresses, not names, so two desks with the same name
                                 // are both listed while a repeated reply is not.
                                 const bool known = std::any_of (found.begin(), found.end(), [&] (const wing::Console& c) { return c.ip == console.ip; });
                                 if (! known)
                                     found.push_back (console);
                             },
                             shouldStop);
    return found;
}
} // namespace cindral::x32
