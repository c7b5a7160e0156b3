#pragma once

#include "desk/DeskDriver.h"

namespace cindral::wing
{
/** Every address to ask, once each, in order: the given broadcast
    addresses, then the typed IP (trimmed) when there is one. */
juce::StringArray discoveryTargets (const juce::StringArray& broadcastAddresses, const juce::String& typedIp);

/** 255.255.255.255, then the broadcast address of each interface of this
    computer (loopback left out). */
juce::StringArray broadcastAddresses();

/** Reads one discovery reply ("WING,ip,name,model,serial,firmware") that came
    from `sender`. False when it is not a WING's reply. The console is always
    reached at the sender's address: the address inside the reply is only
    kept in `reportedIp` when it differs. */
bool parseDiscoveryReply (const char* data, int size, const juce::String& sender, Console& console);

/** Asks for WINGs and collects the replies for the whole of `timeoutMs`,
    listing each sender address and serial once, in the order they came. */
std::vector<Console> discoverWings (int timeoutMs, const juce::String& typedIp, const remote::DiscoveryOptions& options,
                                    const std::function<bool()>& shouldStop = {});
} // namespace cindral::wing
