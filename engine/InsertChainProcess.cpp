// The audio-thread half of InsertChain: runs the plug-ins, feeds their
// sidechains and stops any that misbehave, without allocating or waiting.

#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "platform/Clock.h"

namespace cindral
{
namespace
{
using FVO = juce::FloatVectorOperations;

constexpr float largestAcceptedSample = 1000.0f;
constexpr float overBudgetShare = 0.8f;
constexpr int overBudgetBlocksToFault = 24;

/** True when every sample is finite and within +-1000 (NaN fails the compare). */
bool isSane (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (samples[i]) <= largestAcceptedSample))
            return false;
    return true;
}
} // namespace

void InsertChain::restoreDry (float* const* channels, int width, int numSamples) noexcept
{
    for (int ch = 0; ch < width; ++ch)
        FVO::copy (channels[ch], audio.dry.getReadPointer (ch), numSamples);
}

namespace
{
/** Counts one audio-thread visit of a chain in and out, so an editor knows
    when a list it replaced can no longer be in use. */
struct AudioVisit
{
    AudioVisit (std::atomic<std::uint32_t>& enteredCount, std::atomic<std::uint32_t>& leftCount) noexcept
        : left (leftCount)
    {
        enteredCount.fetch_add (1, std::memory_order_seq_cst);
    }
    ~AudioVisit() { left.fetch_add (1, std::memory_order_release); }

    std::atomic<std::uint32_t>& left;
};
} // namespace

void InsertChain::process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource) noexcept
{
    if (fxOff.load (std::memory_order_relaxed))
        return;

    const AudioVisit visit (audioEntered, audioLeft);

    // Released, or being prepared: the plug-ins and the buffers are the
    // message thread's until prepare() hands them back, and the chain passes
    // its signal meanwhile.
    if (! prepared.load (std::memory_order_seq_cst))
        return;

    const Plan& plan = *published.load (std::memory_order_seq_cst);
    const int n = juce::jmax (0, juce::jmin (numSamples, blockSize.load (std::memory_order_relaxed)));
    const int w = busChannels.load (std::memory_order_relaxed) == 1 ? 1 : 2;
    const double rate = sampleRate.load (std::memory_order_relaxed);
    auto& dry = audio.dry;
    auto& scratch = audio.scratch;
    auto& midi = audio.midi;

    for (int index = 0; index < plan.count; ++index)
    {
        auto& slot = *plan.slots[(size_t) index];
        auto* plugin = slot.plugin.get();
        if (plugin == nullptr || slot.bypassed.load (std::memory_order_relaxed)
            || slot.faulted.load (std::memory_order_relaxed))
            continue;

        const int width = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        if (width > scratchChannels)
        {
            slot.setFault (fault::unsupportedLayout);
            continue;
        }

        if (n > 0)
            for (int ch = 0; ch < w; ++ch)
                FVO::copy (dry.getWritePointer (ch), channels[ch], n);

        // Main input: fold or spread the chain's signal onto the plug-in's main bus.
        const int mainIns = plugin->getBusCount (true) > 0 ? plugin->getChannelCountOfBus (true, 0) : 0;
        const int side = juce::jmax (1, mainIns);
        auto* const* s = scratch.getArrayOfWritePointers();

        if (w == 2 && mainIns <= 1)
        {
            FVO::add (s[0], channels[0], channels[1], n);
            FVO::multiply (s[0], 0.5f, n);
        }
        else
        {
            FVO::copy (s[0], channels[0], n);
        }

        for (int c = 1; c < width; ++c)
        {
            if (c < side)
                FVO::copy (s[c], channels[w == 1 ? 0 : 1], n);
            else
                FVO::clear (s[c], n);
        }

        if (slot.sidechainChannels > 0 && side + slot.sidechainChannels <= width)
        {
            for (int c = 0; c < slot.sidechainChannels; ++c)
                FVO::clear (s[side + c], n);
            mixKeys (slot, channels, w, n, side, taps, ownSource);
        }

        juce::AudioBuffer<float> view (s, width, n);
        midi.clear();
        const auto started = platform::clockTicks();
        plugin->processBlock (view, midi);
        const auto finished = platform::clockTicks();

        if (slot.sandboxed != nullptr && slot.sandboxed->hasFailed())
        {
            slot.setFault (slot.sandboxed->isStalled() ? fault::sandboxStalled : fault::sandboxCrashed);
            restoreDry (channels, w, n);
            continue;
        }

        // Output: fold the plug-in's main output back to the chain's width.
        const int mainOuts = plugin->getBusCount (false) > 0 ? plugin->getChannelCountOfBus (false, 0) : 0;
        if (w == 1)
        {
            if (mainOuts >= 2)
            {
                FVO::add (channels[0], s[0], s[1], n);
                FVO::multiply (channels[0], 0.5f, n);
            }
            else
            {
                FVO::copy (channels[0], s[0], n);
            }
        }
        else
        {
            FVO::copy (channels[0], s[0], n);
            FVO::copy (channels[1], s[mainOuts >= 2 ? 1 : 0], n);
        }

        if (n > 0)
        {
            bool sane = true;
            for (int ch = 0; ch < w && sane; ++ch)
                sane = isSane (channels[ch], n);

            if (! sane)
            {
                slot.setFault (fault::invalidAudio);
                restoreDry (channels, w, n);
                continue;
            }
        }

        const double seconds = platform::ticksToSeconds (finished - started);
        const float share = (float) (seconds * rate / (double) juce::jmax (1, n));
        slot.cpuLoad.store (0.9f * slot.cpuLoad.load (std::memory_order_relaxed) + 0.1f * share,
                            std::memory_order_relaxed);

        if (share > overBudgetShare)
        {
            const int before = slot.overBudgetBlocks.fetch_add (1);
            if (before >= overBudgetBlocksToFault - 1)
                slot.setFault (fault::tooMuchCpu);
        }
        else
        {
            slot.overBudgetBlocks.store (0, std::memory_order_relaxed);
        }
    }
}

void InsertChain::mixKeys (InsertSlot& slot, float* const* channels, int w, int n,
                           int firstSidechainChannel, const KeyTaps* taps, int ownSource) noexcept
{
    auto* const* s = audio.scratch.getArrayOfWritePointers();
    float* sL = s[firstSidechainChannel];
    float* sR = slot.sidechainChannels == 2 ? s[firstSidechainChannel + 1] : nullptr;

    const float step = (float) (1.0 / (0.01 * sampleRate.load (std::memory_order_relaxed)));
    float* ring = slot.keyRing.load (std::memory_order_acquire);
    constexpr int ringLength = InsertSlot::keyRingLength;

    for (int k = 0; k < InsertSlot::maxKeys; ++k)
    {
        const int target = slot.keyTargets[(size_t) k].load (std::memory_order_relaxed);
        auto& current = slot.playing.current[(size_t) k];
        auto& gain = slot.playing.gains[(size_t) k];

        // A new key waits until the old one has faded out, so the switch never clicks.
        if (current != target && gain <= 0.0f)
            current = target;

        const int sounding = current;
        if (sounding == 0)
            continue;

        const int source = storedkey::sourceOf (sounding);
        const int flags = storedkey::flagsOf (sounding);

        const float* left = nullptr;
        const float* right = nullptr;
        float aim = 0.0f;

        if (source == ownSource)
        {
            left = channels[0];
            right = channels[w == 2 ? 1 : 0];
            aim = 1.0f;
        }
        else if (float tapGain = 1.0f; taps != nullptr && taps->keyTap (source, flags, left, right, tapGain))
        {
            aim = tapGain;
            if (right == nullptr)
                right = left;
        }
        else
        {
            left = right = nullptr;
        }

        if (sounding != target)
            aim = 0.0f;

        const int delay = juce::jlimit (0, ringLength - 1, slot.keyDelays[(size_t) k].load (std::memory_order_relaxed));
        float* lineLeft = ring != nullptr ? ring + (size_t) k * 2 * ringLength : nullptr;
        float* lineRight = lineLeft != nullptr ? lineLeft + ringLength : nullptr;
        int p = slot.playing.ringPos;

        for (int i = 0; i < n; ++i)
        {
            if (gain < aim)
                gain = juce::jmin (aim, gain + step);
            else if (gain > aim)
                gain = juce::jmax (aim, gain - step);

            float x = left != nullptr ? left[i] : 0.0f;
            float y = right != nullptr ? right[i] : 0.0f;

            if (lineLeft != nullptr)
            {
                lineLeft[p] = x;
                lineRight[p] = y;
                int readAt = p - delay;
                if (readAt < 0)
                    readAt += ringLength;
                x = lineLeft[readAt];
                y = lineRight[readAt];
                p = p + 1 == ringLength ? 0 : p + 1;
            }

            if (sR != nullptr)
            {
                sL[i] += x * gain;
                sR[i] += y * gain;
            }
            else
            {
                sL[i] += (x + y) * 0.5f * gain;
            }
        }
    }

    if (ring != nullptr)
        slot.playing.ringPos = (slot.playing.ringPos + n) % ringLength;
}
} // namespace cindral
