/*
 * Words the remove button and the status line from the engine's current state, and works out how
 * the level dots rise and fall.
 */
#include "ui/setup/AudioIOText.h"

#include "engine/AudioEngine.h"
#include "ui/setup/RoutingRules.h"

namespace cindral::audioio
{
juce::String removeText (const AudioEngine& engine, const std::set<int>& selection, bool outputsTab)
{
    const int n = (int) selection.size();
    if (n == 0)
        return outputsTab ? "Remove mix" : "Remove";
    if (n > 1)
        return "Remove " + juce::String (n) + (outputsTab ? " mixes" : " channels");
    // An index out of range gives an empty name instead of reading past the array.
    const int index = *selection.begin();
    if (outputsTab)
        return "Remove " + (juce::isPositiveAndBelow (index, numAuxBuses) ? engine.auxBuses[(size_t) index]->name : juce::String());
    return "Remove " + (juce::isPositiveAndBelow (index, numChannelRecords) ? engine.channels[(size_t) index]->name : juce::String());
}

juce::String statusText (const AudioEngine& engine)
{
    const juce::String dot = juce::CharPointer_UTF8 ("\xc2\xb7");
    // The count is that of the channel rows. A rate of 48000 reads "48.0 kHz".
    const int n = (int) routing::channelRows (engine).size();
    return juce::String (n) + (n == 1 ? " channel   " : " channels   ") + dot + "   " + juce::String (engine.numInputs.load())
           + " in  /  " + juce::String (engine.numOutputs.load()) + " out   " + dot + "   "
           + juce::String (engine.sampleRate.load() / 1000.0, 1) + " kHz";
}

float decayLevel (float old, float peakLeft, float peakRight)
{
    // Rises at once but loses only a fifth per call: 1.0, 0.8, 0.64. Below 0.001 it drops to
    // exactly 0, so the fade comes to an end.
    const float level = juce::jmax (old * 0.8f, juce::jmax (peakLeft, peakRight));
    return level < 0.001f ? 0.0f : level;
}
} // namespace cindral::audioio
