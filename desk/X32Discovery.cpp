#include "desk/X32Discovery.h"

#include "desk/OscCodec.h"
#include "desk/WingDiscovery.h"

#include <cmath>

namespace cindral::x32
{
namespace
{
constexpr int maxReply = 1024;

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
    console = {};
    console.ip = sender;
    console.name = textOf (reply.args[1]);
    console.model = model;
    console.firmware = reply.args.size() > 3 ? textOf (reply.args[3]) : juce::String();
    console.serial = model + "-" + console.name;
    if (claimed.isNotEmpty() && claimed != "0.0.0.0" && claimed != sender)
        console.reportedIp = claimed;
    return true;
}

std::vector<wing::Console> discoverDesks (int timeoutMs, const juce::String& typedIp, const remote::DiscoveryOptions& options)
{
    std::vector<wing::Console> found;

    juce::DatagramSocket socket (options.broadcast);
    if (! socket.bindToPort (0))
        return found;

    const auto request = wing::osc::encode ({ "/xinfo", {} });
    const auto targets = wing::discoveryTargets (options.broadcast ? wing::broadcastAddresses() : juce::StringArray(), typedIp);
    for (const auto& target : targets)
        socket.write (target, options.port, request.getData(), (int) request.getSize());

    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    char buffer[maxReply];
    for (;;)
    {
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            break;
        const int ready = socket.waitUntilReady (true, juce::jmax (1, (int) std::ceil (left)));
        if (ready < 0)
            juce::Thread::sleep (1);
        if (ready != 1)
            continue;

        juce::String sender;
        int senderPort = 0;
        const int got = socket.read (buffer, maxReply, false, sender, senderPort);
        wing::osc::Message reply;
        if (got <= 0 || ! wing::osc::decode (buffer, (size_t) got, reply))
            continue;

        wing::Console console;
        if (! parseXinfoReply (reply, sender, console))
            continue;

        const bool known = std::any_of (found.begin(), found.end(), [&] (const wing::Console& c) { return c.ip == console.ip; });
        if (! known)
            found.push_back (console);
    }
    return found;
}
} // namespace cindral::x32
