/*
 * Turns a bus's stored input number into one view's words, testing the sends value first, then
 * treating every other negative number as nothing, then naming one input or a pair.
 */
#include "ui/BusHears.h"

#include "engine/AudioEngine.h"
#include "engine/RoutingCodes.h"

namespace cindral
{
juce::String busHears (const AudioEngine& engine, const Bus& bus, const HearsWords& words)
{
    const int input = bus.input.load();
    if (input == storedNumber (BusInput::sends))
        return words.sends;
    if (input < 0)
        return words.nothing;
    auto text = words.input + juce::String (engine.getInputNumber (input));
    if (bus.isMain || bus.stereo.load())
        text << "-" << engine.getInputNumber (input + 1);
    return text;
}
} // namespace cindral
