/*
 * Sets up a channel's settings and processing state before audio runs. The constructor and
 * resetSettings() establish the defaults, while prepare() fits the buffer to the block size and
 * restarts delay lines, gain ramps, detector filters and insert chain. The raw side pointers held
 * in the audio state depend on the buffer's storage, so each resize here is followed by taking
 * them again.
 */
#include "engine/Channel.h"

#include "engine/DefaultColours.h"
#include "engine/Levels.h"
#include "engine/MixSettings.h"

namespace cindral
{
Channel::Channel (int n)
    : index (n),
      name ("Input " + juce::String (n + 1)),
      colour (session::defaultColourFor (n))
{
    for (int b = 0; b < numAuxBuses; ++b)
        settings::setSend (*this, b, channeldefaults::sendDb);
    // Cleared before the pointers are taken: getWritePointer() marks the buffer as possibly
    // non-silent, and a clear() after it would undo that mark, letting later clears be skipped.
    buffer.clear();
    takeBufferSides();
}

void Channel::takeBufferSides()
{
    // Asked for once here rather than on every block: the buffer header's
    // lines are then not among those each block reads of every channel.
    audio.left = buffer.getWritePointer (0);
    audio.right = buffer.getWritePointer (1);
}

void Channel::resetSettings()
{
    namespace d = channeldefaults;
    // Name and colour are derived from the index as in the constructor, so index 3 becomes "Input
    // 4" again.
    name = "Input " + juce::String (index + 1);
    colour = session::defaultColourFor (index);
    settings::setTrim (*this, d::trimDb);
    settings::setFader (*this, d::faderDb);
    settings::setPan (*this, d::pan);
    mute.store (false);
    solo.store (false);
    toMain.store (d::toMain);
    settings::setDirectOut (*this, d::directOut);
    directOutPre.store (false);
    outWidth.store (d::outWidth);
    deskChannel.store (d::deskChannel);
    group.store (d::group);
    focus.store (d::focus);
    stereo.store (false);
    pairedRight.store (false);
    recallSafe.store (false);
    armed.store (false);
    settings::setInput (*this, d::input);
    noInput.store (false);
    crowdDepthDb.store (d::crowdDepthDb);
    crowdLiftDb.store (d::crowdLiftDb);
    crowdKey.store (d::crowdKey);
    for (int b = 0; b < numAuxBuses; ++b)
        settings::setSend (*this, b, d::sendDb);
}

void Channel::ensureLatencyLines()
{
    // Allocates only when the size is wrong; a line of the right length keeps its contents, so
    // repeated calls are harmless to delayed audio.
    if (audio.delayLeft.size() != (size_t) delayLineLength)
        audio.delayLeft.assign ((size_t) delayLineLength, 0.0f);
    if (audio.delayRight.size() != (size_t) delayLineLength)
        audio.delayRight.assign ((size_t) delayLineLength, 0.0f);
}

int Channel::effectiveInput() const noexcept
{
    const int chosen = input.load();
    // A negative choice means the channel's own position: index 5 with -1 reads input 5, and with
    // 2 reads input 2.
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
        takeBufferSides();
    }

    // Lines not yet sized by ensureLatencyLines() are empty, and filling them does nothing.
    std::fill (audio.delayLeft.begin(), audio.delayLeft.end(), 0.0f);
    std::fill (audio.delayRight.begin(), audio.delayRight.end(), 0.0f);
    audio.delayWritePos = 0;
    audio.unwrittenRight = {};
    audio.steady.valid = false;   // the ramps restart below

    const int ramp = levels::rampLength (sampleRate);
    audio.trimGain.reset (ramp);
    // Trim starts at its full value without a ramp, since the feeds after it fade in from silence.
    audio.trimGain.setCurrentAndTargetValue (levels::dbToGain (trimDb.load()));

    // Every feed starts silent so that it fades in over the ramp once audio runs.
    for (auto* g : { &audio.mainGainLeft, &audio.mainGainRight, &audio.directGain })
    {
        g->reset (ramp);
        g->setCurrentAndTargetValue (0.0f);
    }
    for (int b = 0; b < numAuxBuses; ++b)
        for (auto* g : { &audio.sendGainLeft[(size_t) b], &audio.sendGainRight[(size_t) b] })
        {
            g->reset (ramp);
            g->setCurrentAndTargetValue (0.0f);
        }

    // The 0.45 cap keeps the corners below half the sample rate: at 8000 Hz the low-pass lands on
    // 3600 instead of 4000. Designing also clears each filter's history.
    audio.highPass.designHighPass (sampleRate, juce::jmin (0.45 * sampleRate, 200.0));
    audio.lowPass.designLowPass (sampleRate, juce::jmin (0.45 * sampleRate, 4000.0));
    detectorLevel.store (0.0f);

    chain.prepare (sampleRate, blockSize);
}
} // namespace cindral
