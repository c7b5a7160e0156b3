#pragma once

#include "ui/main/RoutingMode.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The values of the top bar's status line, as pure functions of what the
    timer reads, so that each can be checked on its own. */
namespace cindral::status
{
/** Hours, minutes and seconds, each at least two digits, joined by ":";
    hours are not limited ("100:00:00"). */
juce::String uptimeText (juce::uint32 elapsedMs);

/** The round trip in milliseconds: the device's input and output latency,
    plus the compensation when it is on; 0 when the rate is not above zero. */
double latencyMs (int deviceInput, int deviceOutput, int compensation, bool compensationOn, double sampleRate);

/** How the channels are routed, as the status line names it. */
struct Routing
{
    juce::String text;
    bool oneToOne = false;
};
Routing routingOf (const std::vector<ChannelRouting>& channels, int mainInput);

/** Whether the faulted-plug-in count rose since the last status refresh,
    whose count `last` holds; stores `count` there, so that a fall and a new
    rise report again. */
bool faultsRose (int count, int& last) noexcept;

/** The top bar's tooltip: device, rate and block, and a line about a plug-in
    that holds every channel back by 10 ms or more. */
juce::String tooltip (const juce::String& deviceName, double sampleRate, int blockSize,
                      bool compensationOn, int compensationSamples);
} // namespace cindral::status
