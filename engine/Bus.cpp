/*
 * Carries a bus's summed audio to its destinations. Once prepare() has sized the buffers and set
 * the fader ramp, finish() works in place on what is already in the buffer: mono copy, key copy,
 * insert chain, fader, meters, then the additions to the main mix and the device outputs. Settings
 * are read from atomics during the call, while the fader ramp and the key hold carry over from one
 * call to the next.
 */
#include "engine/Bus.h"

#include "engine/Levels.h"

namespace cindral
{
namespace
{
using FVO = juce::FloatVectorOperations;

float peakOf (const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0f;
    const auto range = FVO::findMinAndMax (samples, n);
    // Negating the minimum gives the largest magnitude without an absolute-value pass: samples
    // from -0.8 to 0.5 return 0.8.
    return juce::jmax (-range.getStart(), range.getEnd());
}
} // namespace

Bus::Bus (bool main)
    : isMain (main),
      name (main ? "Main L/R" : "Bus"),
      active (main)
{
    buffer.clear();
}

void Bus::prepare (double rate, int block)
{
    blockSize = juce::jmax (1, block);

    for (auto* b : { &buffer, &audio.keyCopy })
        if (b->getNumChannels() != 2 || b->getNumSamples() != blockSize)
        {
            b->setSize (2, blockSize);
            // New storage from setSize() is not zeroed, so it is cleared before anything is added
            // into it.
            b->clear();
        }

    sampleRate = rate > 0.0 ? rate : 48000.0;
    audio.faderGain.reset (levels::rampLength (sampleRate));
    audio.faderGain.setCurrentAndTargetValue (levels::faderToGain (faderDb.load()));

    chain.prepare (sampleRate, blockSize);
}

void Bus::finish (int n, float* const* deviceOutputs, int numDeviceOutputs, int offset,
                  float* mainLeft, float* mainRight, const KeyTaps* taps, int ownSource,
                  unsigned int subBlock, const SandboxWaits& waits) noexcept
{
    n = juce::jlimit (0, buffer.getNumSamples(), n);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const bool isStereo = stereo.load (std::memory_order_relaxed);

    if (! isStereo)
        FVO::copy (right, left, n);

    // The key copy is the bus's summed input, before its inserts and fader.
    bool copyKey = true;
    // While keyed, the hold is topped up to 50 ms, 2400 samples at 48 kHz. After that, blocks of
    // 512 count it down through 1888, 1376, 864 and 352, which still copy, to -160, which does
    // not.
    if (keyed.load (std::memory_order_relaxed))
        audio.keyHold = (int) (sampleRate * 0.05);
    else if (audio.keyHold > 0)
        audio.keyHold -= n;
    else
        copyKey = false;

    if (copyKey && audio.keyHold > 0 && audio.keyCopy.getNumSamples() >= n)
    {
        FVO::copy (audio.keyCopy.getWritePointer (0), left, n);
        FVO::copy (audio.keyCopy.getWritePointer (1), right, n);
        audio.keyStamp = subBlock;
    }

    float* const both[] { left, right };
    chain.process (both, n, taps, ownSource, waits);

    const float target = mute.load (std::memory_order_relaxed)
                             ? 0.0f
                             : levels::faderToGain (faderDb.load (std::memory_order_relaxed));
    // Mute is just a target of 0, so it ramps like a fader move. The target is set before the
    // smoothing test so that a change starts ramping in this block.
    audio.faderGain.setTargetValue (target);
    if (audio.faderGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = audio.faderGain.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
    }
    else
    {
        const float g = audio.faderGain.getCurrentValue();
        FVO::multiply (left, g, n);
        FVO::multiply (right, g, n);
    }

    raisePeak (peakLeft, peakOf (left, n));
    raisePeak (peakRight, peakOf (right, n));

    if (mainLeft != nullptr && mainRight != nullptr && group.load (std::memory_order_relaxed))
    {
        // Added after the fader, so a group's mute and level also govern what it gives the main
        // mix.
        FVO::add (mainLeft, left, n);
        FVO::add (mainRight, right, n);
    }

    auto addTo = [&] (int output, const float* source)
    {
        if (deviceOutputs != nullptr && output >= 0 && output < numDeviceOutputs && deviceOutputs[output] != nullptr)
            FVO::add (deviceOutputs[output] + offset, source, n);
    };

    addTo (outLeft.load (std::memory_order_relaxed), left);
    // A mono bus feeds only its left output; outRight is ignored.
    if (isStereo)
        addTo (outRight.load (std::memory_order_relaxed), right);
}
} // namespace cindral
