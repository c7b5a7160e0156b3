#include "engine/Channel.h"

#include "engine/DefaultColours.h"
#include "engine/Levels.h"

namespace cindral
{
Channel::Channel (int n)
    : name ("Input " + juce::String (n + 1)),
      colour (session::defaultColourFor (n)),
      index (n),
      delayLeft ((size_t) delayLineLength, 0.0f),
      delayRight ((size_t) delayLineLength, 0.0f)
{
    for (auto& send : sends)
        send.exchange (-60.0f);
    buffer.clear();
}

int Channel::effectiveInput() const noexcept
{
    const int chosen = input.load();
    return chosen >= 0 ? chosen : index;
}

void Channel::prepare (double rate, int block)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockSize = juce::jmax (1, block);

    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != blockSize)
    {
        buffer.setSize (2, blockSize);
        buffer.clear();
    }

    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayWritePos = 0;

    const int ramp = levels::rampLength (sampleRate);
    trimGain.reset (ramp);
    trimGain.setCurrentAndTargetValue (levels::dbToGain (trimDb.load()));

    // Every feed starts silent so that it fades in over the ramp once audio runs.
    for (auto* g : { &mainGainLeft, &mainGainRight, &directGain })
    {
        g->reset (ramp);
        g->setCurrentAndTargetValue (0.0f);
    }
    for (int b = 0; b < numAuxBuses; ++b)
        for (auto* g : { &sendGainLeft[(size_t) b], &sendGainRight[(size_t) b] })
        {
            g->reset (ramp);
            g->setCurrentAndTargetValue (0.0f);
        }

    highPass.designHighPass (sampleRate, juce::jmin (0.45 * sampleRate, 200.0));
    lowPass.designLowPass (sampleRate, juce::jmin (0.45 * sampleRate, 4000.0));
    detectorLevel.store (0.0f);

    chain.prepare (sampleRate, blockSize);
}
} // namespace cindral
