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

bool InsertChain::enter (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                         const SandboxWaits* waits) noexcept
{
    if (publishedSlots.load (std::memory_order_seq_cst) == 0 || fxOff.load (std::memory_order_relaxed))
        return false;

    // Counted in before the plan or the prepared flag is looked at, so an
    // editor knows when a list it replaced can no longer be in use.
    audioEntered.fetch_add (1, std::memory_order_seq_cst);

    // Released, or being prepared: the plug-ins and the buffers are the
    // message thread's until prepare() hands them back, and the chain passes
    // its signal meanwhile.
    if (! prepared.load (std::memory_order_seq_cst))
    {
        leave();
        return false;
    }

    auto& r = audio.run;
    r.plan = published.load (std::memory_order_seq_cst);
    r.n = juce::jmax (0, juce::jmin (numSamples, blockSize.load (std::memory_order_relaxed)));
    r.w = busChannels.load (std::memory_order_relaxed) == 1 ? 1 : 2;
    r.rate = sampleRate.load (std::memory_order_relaxed);
    r.channels[0] = channels[0];
    r.channels[1] = r.w == 2 ? channels[1] : channels[0];
    r.taps = taps;
    r.ownSource = ownSource;
    r.next = 0;
    r.pending = nullptr;
    r.staged = waits != nullptr;
    if (waits != nullptr)
        r.waits = *waits;
    return true;
}

void InsertChain::leave() noexcept
{
    audio.run.pending = nullptr;
    audioLeft.fetch_add (1, std::memory_order_release);
}

void InsertChain::process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource) noexcept
{
    if (! enter (channels, numSamples, taps, ownSource, nullptr))
        return;

    runSlots();
    leave();
}

void InsertChain::process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                           const SandboxWaits& waits) noexcept
{
    if (start (channels, numSamples, taps, ownSource, waits))
        while (resume()) {}
}

bool InsertChain::start (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                         const SandboxWaits& waits) noexcept
{
    if (! enter (channels, numSamples, taps, ownSource, &waits))
        return false;

    if (runSlots())
        return true;

    leave();
    return false;
}

bool InsertChain::resume() noexcept
{
    auto& r = audio.run;
    if (r.pending == nullptr)
        return false;

    auto& slot = *r.pending;
    juce::AudioBuffer<float> view (audio.scratch.getArrayOfWritePointers(), r.width, r.n);
    const auto waitFrom = platform::clockTicks();
    slot.sandboxed->finishBlock (view, r.waitUntil, r.cutShort);
    const auto waitTo = platform::clockTicks();
    const auto waited = waitTo - waitFrom;
    if (r.waits.tally != nullptr)
    {
        r.waits.tally->add (waitFrom, waitTo);
        r.waits.tally->ended (waitTo, r.waits.until);
    }

    // What this slot cost the callback: posting plus waiting for the answer,
    // not the time the other channels ran while the worker worked.
    const auto spent = r.postTicks + waited;
    r.pending = nullptr;
    finishSlot (slot, spent);
    ++r.next;

    if (runSlots())
        return true;

    leave();
    return false;
}

void InsertChain::awaitAnswer (std::int64_t untilTicks) noexcept
{
    auto& r = audio.run;
    if (r.pending == nullptr)
        return;

    const auto from = platform::clockTicks();
    r.pending->sandboxed->awaitAnswer (untilTicks);
    const auto to = platform::clockTicks();
    r.postTicks += to - from;
    if (r.waits.tally != nullptr)
    {
        r.waits.tally->add (from, to);
        r.waits.tally->ended (to, r.waits.until);
    }
}

bool InsertChain::runSlots() noexcept
{
    auto& r = audio.run;
    const Plan& plan = *r.plan;
    auto& midi = audio.midi;

    for (; r.next < plan.count; ++r.next)
    {
        auto& slot = *plan.slots[(size_t) r.next];
        auto* plugin = slot.plugin.get();
        if (plugin == nullptr || slot.bypassed.load (std::memory_order_relaxed)
            || slot.faulted.load (std::memory_order_relaxed))
            continue;

        const int width = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        if (width > scratchChannels)
        {
            slot.setFault (fault::Reason::unsupportedLayout);
            continue;
        }

        feedSlot (slot, *plugin, width);
        juce::AudioBuffer<float> view (audio.scratch.getArrayOfWritePointers(), width, r.n);
        const auto started = platform::clockTicks();

        if (r.staged && slot.sandboxed != nullptr)
        {
            // A worker handed a block it cannot finish before the callback
            // stops waiting would only pass it dry, and keep a core the
            // plug-ins of the next callback need. Its own time, as its worker
            // measured it, decides: the smoothed share, unless the middle of
            // the last three is less, so that one block the machine held the
            // worker up in holds back none. Now and then it is offered all
            // the same, so that a plug-in that has grown lighter is seen to.
            const auto share = std::min (slot.cpuLoad.load (std::memory_order_relaxed), slot.workerShares.typical());
            const auto need = (std::int64_t) (share * (float) r.n / r.rate * (double) platform::clockTicksPerSecond());
            if (r.waits.ownTicks <= 0 && r.waits.until - started < need)
            {
                // One plug-in a callback is offered to be measured: each
                // works on past the callback, and two take both cores of a
                // small machine from the next callback's first plug-ins.
                slot.heldBackForTime = std::min (slot.heldBackForTime + 1, InsertSlot::remeasureAfterHeldBack);
                auto* const tally = r.waits.tally;
                if (slot.heldBackForTime < InsertSlot::remeasureAfterHeldBack || (tally != nullptr && tally->remeasured))
                {
                    slot.sandboxed->passForWantOfTime();
                    finishSlot (slot, 0);
                    continue;
                }
                if (tally != nullptr)
                    tally->remeasured = true;
            }
            slot.heldBackForTime = 0;

            const auto how = slot.sandboxed->startBlock (view);
            if (how == SandboxHealth::Start::posted)
            {
                // Waited for from its own hand-off, as a block on its own
                // would be; a chain before it that took the callback's time
                // leaves it less, and then its misses are not its own.
                const auto handedOff = platform::clockTicks();
                r.pending = &slot;
                r.width = width;
                r.postTicks = handedOff - started;
                r.waitUntil = SandboxWaits::waitEnd (handedOff, r.n, r.rate, r.waits.until, r.waits.ownTicks, r.cutShort);
                return true;
            }

            // A block too long to offer at once goes chunk by chunk, its
            // waits ending by the same deadline.
            if (how == SandboxHealth::Start::passed
                || slot.sandboxed->processBefore (view, r.waits.until, r.waits.ownTicks))
            {
                const auto ended = platform::clockTicks();
                if (how != SandboxHealth::Start::passed && r.waits.tally != nullptr)
                {
                    r.waits.tally->add (started, ended);
                    r.waits.tally->ended (ended, r.waits.until);
                }
                finishSlot (slot, ended - started);
                continue;
            }
        }

        midi.clear();
        plugin->processBlock (view, midi);
        finishSlot (slot, platform::clockTicks() - started);
    }

    return false;
}

void InsertChain::feedSlot (InsertSlot& slot, juce::AudioPluginInstance& plugin, int width) noexcept
{
    const auto& r = audio.run;
    float* const* channels = r.channels.data();
    const int n = r.n;
    const int w = r.w;

    if (n > 0)
        for (int ch = 0; ch < w; ++ch)
            FVO::copy (audio.dry.getWritePointer (ch), channels[ch], n);

    // Main input: fold or spread the chain's signal onto the plug-in's main bus.
    const int mainIns = plugin.getBusCount (true) > 0 ? plugin.getChannelCountOfBus (true, 0) : 0;
    const int side = juce::jmax (1, mainIns);
    auto* const* s = audio.scratch.getArrayOfWritePointers();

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
        mixKeys (slot, channels, w, n, side, r.taps, r.ownSource);
    }
}

void InsertChain::finishSlot (InsertSlot& slot, std::int64_t ticks) noexcept
{
    const auto& r = audio.run;
    float* const* channels = r.channels.data();
    const int n = r.n;
    const int w = r.w;
    auto* plugin = slot.plugin.get();
    auto* const* s = audio.scratch.getArrayOfWritePointers();

    if (slot.sandboxed != nullptr && slot.sandboxed->hasFailed())
    {
        slot.setFault (slot.sandboxed->isStalled() ? fault::Reason::sandboxStalled : fault::Reason::sandboxCrashed);
        restoreDry (channels, w, n);
        return;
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
            slot.setFault (fault::Reason::invalidAudio);
            restoreDry (channels, w, n);
            return;
        }
    }

    // A sandboxed plug-in is charged with its own time in its worker: what
    // the callback waited for it also holds the machine's lateness (a late
    // wake-up takes an answer that came in time), and a busy machine would
    // then bypass a healthy plug-in. Until it answers again there is nothing
    // new to charge, and its count stands. An answer that came too late for
    // its own block is charged with the next one's, each over its own samples.
    int charged = n;
    if (slot.sandboxed != nullptr)
    {
        std::int64_t own = 0;
        int answered = 0;
        const auto known = slot.sandboxed->takeWorkerTime (own, answered);
        if (known == SandboxHealth::WorkerTime::nothingNew)
            return;
        if (known == SandboxHealth::WorkerTime::reported)
        {
            ticks = own;
            charged = answered;
        }
    }

    const double seconds = platform::ticksToSeconds (ticks);
    const float share = (float) (seconds * r.rate / (double) juce::jmax (1, charged));
    if (slot.sandboxed != nullptr)
        slot.workerShares.add (share);
    slot.cpuLoad.store (0.9f * slot.cpuLoad.load (std::memory_order_relaxed) + 0.1f * share,
                        std::memory_order_relaxed);

    if (share > overBudgetShare)
    {
        const int before = slot.overBudgetBlocks.fetch_add (1);
        if (before >= overBudgetBlocksToFault - 1)
            slot.setFault (fault::Reason::tooMuchCpu);
    }
    else
    {
        slot.overBudgetBlocks.store (0, std::memory_order_relaxed);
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
