#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class AudioEngine;
class Bus;

/** The words one view uses for what a bus hears. */
struct HearsWords
{
    const char* sends;     ///< the usual: the channels' sends (for Main, the channels sent to it)
    const char* nothing;   ///< silence
    const char* input;     ///< put before the device input's number, or the pair's "k-k+1"
};

/** Each view's words: a bus strip's In button, a bus's menu, the main
    panel's input button and the main bus's menu. */
namespace hearswords
{
inline constexpr HearsWords strip { "Sends", "No in", "In " };
inline constexpr HearsWords busMenu { "the channels' sends", "None", "Input " };
inline constexpr HearsWords mainPanel { "Channels", "None", "In " };
inline constexpr HearsWords mainMenu { "the channels sent to Main", "None", "Inputs " };
} // namespace hearswords

/** What a bus hears (`Bus::input`), in a view's words: its sends, nothing,
    or a device input by its device number, as a pair ("3-4") for a stereo
    bus and for the main bus, which is always stereo. */
juce::String busHears (const AudioEngine& engine, const Bus& bus, const HearsWords& words);
} // namespace cindral
