#pragma once

#include "engine/InsertSlot.h"
#include "engine/KeyTaps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace cindral
{
/** An ordered chain of at most ten plug-in slots that one signal (a channel,
    an aux bus or the main bus) runs through.

    Every operation except process() is for the message thread. The slot list
    changes only under `lock`; single plug-ins are prepared and released
    outside it so that the audio thread, which only try-locks, finds it busy
    for no longer than the list change. While the lock is busy the chain
    passes its signal unchanged. */
class InsertChain
{
public:
    static constexpr int maxSlots = 10;
    static constexpr int scratchChannels = 16;  ///< the most channels a plug-in may need

    /** An empty, unprepared chain of 1 (mono) or 2 (stereo) channels. */
    explicit InsertChain (int busChannels);
    ~InsertChain();

    /** Takes every slot out, releases the plug-ins in chain order, then destroys
        the slots last first. */
    void clearInserts();

    /** Makes the chain mono (1) or stereo (2 or more, or negative). A change
        re-negotiates every plug-in's layout under the lock if the chain is prepared. */
    void setBusChannels (int busChannels);

    /** Chooses the plug-in's bus layout for a chain of busChannels and prepares it. */
    static void prepareSlot (InsertSlot& slot, double sampleRate, int blockSize, int busChannels);

    /** Inserts before `position`, or appends when it is negative or past the end.
        A full chain destroys the slot instead. */
    void addInsert (std::unique_ptr<InsertSlot> slot, int position);

    /** Takes a slot out, its plug-in released; null for an index outside the chain. */
    std::unique_ptr<InsertSlot> removeInsert (int index);

    /** Swaps a slot in; returns the old one released, or `slot` itself when the
        index names no slot. A null `slot` removes the slot at the index. */
    std::unique_ptr<InsertSlot> replaceInsert (int index, std::unique_ptr<InsertSlot> slot);

    /** Moves a slot so it ends at `to` (clamped into the chain); nothing when
        `from` names no slot or equals `to`. */
    void moveInsert (int from, int to);

    /** Prepares the chain and every plug-in, under the lock. A rate of 0 or less
        means 48000 Hz, a block below 1 means 1. */
    void prepare (double sampleRate, int blockSize);

    /** Releases every plug-in and marks the chain unprepared, under the lock. */
    void release();

    /** Audio thread: runs the chain in place over channels[0 .. busChannels-1],
        at most blockSize samples, faulting plug-ins that misbehave.
        @param taps       the engine's key sources, or null
        @param ownSource  the key-source id of the signal in this chain */
    void process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource) noexcept;

    /** The number of slots (takes the lock). */
    int getNumSlots() const;

    /** The slot at an index, or null (takes the lock only to read the pointer). */
    InsertSlot* getSlot (int index) const;

    /** The latency in samples that the chain's running plug-ins add (takes the lock). */
    int getLatencySamples() const;

    std::atomic<bool> fxOff { false };      ///< saved in the session as "fxOff"
    std::atomic<int> busChannels { 1 };     ///< 1 mono, 2 stereo
    juce::CriticalSection lock;             ///< guards slots, buffers and the prepared state
    std::vector<std::unique_ptr<InsertSlot>> slots;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> dry;
    juce::MidiBuffer midi;                  ///< always empty
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool prepared = false;

private:
    void mixKeys (InsertSlot& slot, float* const* channels, int width, int numSamples,
                  int firstSidechainChannel, const KeyTaps* taps, int ownSource) noexcept;
    void restoreDry (float* const* channels, int width, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertChain)
};
} // namespace cindral
