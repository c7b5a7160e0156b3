// Translating between engine positions (active device channels, from 0) and
// the numbers printed on the interface (every device channel, from 1).

#include "engine/AudioEngine.h"

namespace cindral
{
namespace
{
/** The device index of the active channel at `position`, or -1. */
int deviceIndexOf (const juce::BigInteger& active, int position)
{
    if (position < 0)
        return -1;

    // The count starts at 0 and rises only on set bits, because the && skips seen++ for inactive
    // channels. With channels 2, 3 and 6 active, position 2 returns 6. An empty mask has highest
    // bit -1, so the loop never runs.
    int seen = 0;
    for (int j = 0; j <= active.getHighestBit(); ++j)
        if (active[j] && seen++ == position)
            return j;
    return -1;
}

juce::StringArray namesFor (const juce::String& prefix, int count, const juce::BigInteger* active,
                            const juce::StringArray& deviceNames)
{
    juce::StringArray result;
    for (int p = 0; p < count; ++p)
    {
        // Without a mask, or when the position lies past the last active channel, the position
        // itself serves as the device index, so the list still gets exactly count entries.
        int j = active != nullptr ? deviceIndexOf (*active, p) : -1;
        if (j < 0)
            j = p;

        const auto number = juce::String (j + 1);
        auto label = prefix + number;
        // An index past the end of deviceNames yields an empty string, which leaves the plain
        // numbered label.
        const auto own = deviceNames[j].trim();
        // A device name that only repeats the label or number is dropped: for index 2, "input 3"
        // and "3" add nothing, while "Mic" gives "Input 3   Mic".
        if (own.isNotEmpty() && ! own.equalsIgnoreCase (label) && own != number)
            label += "   " + own;
        result.add (label);
    }
    return result;
}
} // namespace

// With device inputs 2 and 3 active, position 0 gives 3. If no active channel matches, the result
// is position + 1.
int AudioEngine::getInputNumber (int position) const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const int j = device != nullptr ? deviceIndexOf (device->getActiveInputChannels(), position) : -1;
    return j >= 0 ? j + 1 : position + 1;
}

int AudioEngine::getOutputNumber (int position) const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const int j = device != nullptr ? deviceIndexOf (device->getActiveOutputChannels(), position) : -1;
    return j >= 0 ? j + 1 : position + 1;
}

juce::StringArray AudioEngine::getInputNames() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return namesFor ("Input ", numInputs.load(), nullptr, {});

    // Kept in a local because namesFor takes the mask by pointer.
    const auto active = device->getActiveInputChannels();
    return namesFor ("Input ", numInputs.load(), &active, device->getInputChannelNames());
}

juce::StringArray AudioEngine::getOutputNames() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return namesFor ("Output ", numOutputs.load(), nullptr, {});

    const auto active = device->getActiveOutputChannels();
    return namesFor ("Output ", numOutputs.load(), &active, device->getOutputChannelNames());
}

juce::String AudioEngine::describeOutput (int position, bool stereo) const
{
    if (position < 0)
        return "None";
    // Each side is looked up separately, since neighbouring positions need not be neighbouring
    // device channels: with outputs 1 and 4 active, position 0 reads "Outputs 2-5".
    if (stereo)
        return "Outputs " + juce::String (getOutputNumber (position)) + "-" + juce::String (getOutputNumber (position + 1));
    return "Output " + juce::String (getOutputNumber (position));
}
} // namespace cindral
