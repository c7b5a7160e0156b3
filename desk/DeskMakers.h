#pragma once

#include "desk/DeskDriver.h"

// The drivers behind remote::make, each private to its own source file.
namespace cindral::remote
{
/** The WING driver over computer-link group "USB" or "MOD". */
std::unique_ptr<Desk> makeWingDesk (const juce::String& group, const DiscoveryOptions& discovery);

/** The X32/M32 driver. */
std::unique_ptr<Desk> makeX32Desk (const DiscoveryOptions& discovery);
} // namespace cindral::remote
