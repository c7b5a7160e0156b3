#pragma once

#include "desk/DeskDriver.h"

#include <functional>

namespace cindral::wing
{
/** One round of desk discovery, the same for every desk family: sends
    `request` once to each discovery target (the broadcast addresses when
    `options.broadcast`, then the typed IP) on `options.port`, and hands every
    datagram that arrives within `timeoutMs` to `onReply` with the address
    it really came from. Replies of at most `maxReply` bytes are read whole;
    longer ones are cut. Nothing is sent when no socket can be bound.
    `shouldStop`, asked while waiting, ends the round early. */
void runDiscoveryRound (const void* request, int requestSize, int timeoutMs, const juce::String& typedIp,
                        const remote::DiscoveryOptions& options, int maxReply,
                        const std::function<void (const char* data, int size, const juce::String& sender)>& onReply,
                        const std::function<bool()>& shouldStop = {});
} // namespace cindral::wing
