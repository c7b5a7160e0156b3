#pragma once

#include "engine/EngineIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace cindral
{
/** The eight send levels as stored in sessions and scenes: two decimals
    each, fixed notation, joined by "," with no spaces ("-60.00,-60.00,..."). */
template <typename Level>
juce::String sendsText (const std::array<Level, numAuxBuses>& sends)
{
    juce::StringArray pieces;
    for (const auto& s : sends)
        pieces.add (juce::String ((double) s.load(), 2));
    return pieces.joinIntoString (",");
}
} // namespace cindral
