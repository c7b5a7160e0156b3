#pragma once

#include "desk/DeskDriver.h"

namespace cindral::x32
{
/** Reads one "/xinfo" reply (ip, name, model, optional firmware) that came
    from `sender`. False unless it is an X32's or M32's. The desk is always
    reached at the sender's address; the address written in the reply is
    only kept in `reportedIp` when it differs. The reply carries no serial,
    so model and name stand in for one. */
bool parseXinfoReply (const wing::osc::Message& reply, const juce::String& sender, wing::Console& console);

/** Asks for X32 and M32 desks with "/xinfo" and collects the replies for the
    whole of `timeoutMs`, each sender address once, in the order they came. */
std::vector<wing::Console> discoverDesks (int timeoutMs, const juce::String& typedIp, const remote::DiscoveryOptions& options,
                                         const std::function<bool()>& shouldStop = {});
} // namespace cindral::x32
