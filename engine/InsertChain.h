#pragma once

#include "engine/InsertSlot.h"
#include "engine/KeyTaps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace cindral
{
/** An ordered chain of at most ten plug-in slots that one signal (a channel,
    an aux bus or the main bus) runs through.

    Every operation except process() is for the message thread. The audio
    thread never waits for this side and never skips the chain because the
    message thread is looking at it: an edit builds the new slot list off the
    audio thread (preparing any new plug-in first) and publishes it with one
    pointer swap; the list it replaced, and any slot taken out, are released
    only once the audio thread has left the chain (at most one block later),
    so nothing is ever freed or released under it. Readers take only
    `editLock`, which the audio thread never touches. Re-preparing a plug-in
    that is already in the chain (a change of width, a sidechain switch)
    takes just that slot out of processing for the time of its prepare; the
    chain passes its signal unchanged only while it is not prepared. */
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
        re-negotiates every plug-in's layout if the chain is prepared, one slot
        at a time, while the others keep running. */
    void setBusChannels (int busChannels);

    /** Chooses the plug-in's bus layout for a chain of busChannels, prepares it
        and, in this process, plays it one silent block.
        The slot must not be in processing (out of any chain, or taken out by the chain). */
    static void prepareSlot (InsertSlot& slot, double sampleRate, int blockSize, int busChannels);

    /** Inserts before `position`, or appends when it is negative or past the end.
        A full chain destroys the slot instead. The plug-in is prepared before the
        audio thread can see it. */
    void addInsert (std::unique_ptr<InsertSlot> slot, int position);

    /** Takes a slot out, its plug-in released; null for an index outside the chain. */
    std::unique_ptr<InsertSlot> removeInsert (int index);

    /** Swaps a slot in; returns the old one released, or `slot` itself when the
        index names no slot. A null `slot` removes the slot at the index. */
    std::unique_ptr<InsertSlot> replaceInsert (int index, std::unique_ptr<InsertSlot> slot);

    /** Moves a slot so it ends at `to` (clamped into the chain); nothing when
        `from` names no slot or equals `to`. */
    void moveInsert (int from, int to);

    /** Switches a slot's sidechain input and re-prepares its plug-in (when the
        chain is prepared) with only that slot out of processing meanwhile; its
        four key places restart from silence. False, changing nothing, when the
        slot is not in this chain, holds no plug-in or has no sidechain bus. */
    bool setSidechain (InsertSlot& slot, bool on);

    /** Prepares the chain and every plug-in. The chain passes its signal
        unchanged until it is done. A rate of 0 or less means 48000 Hz, a block
        below 1 means 1. */
    void prepare (double sampleRate, int blockSize);

    /** Marks the chain unprepared (it passes its signal from now on) and
        releases every plug-in. */
    void release();

    /** Audio thread: runs the chain in place over channels[0 .. busChannels-1],
        at most blockSize samples, faulting plug-ins that misbehave. Each
        sandboxed plug-in is waited for up to half the block, as for a block
        on its own; within an audio callback, the form with a deadline.
        @param taps       the engine's key sources, or null
        @param ownSource  the key-source id of the signal in this chain */
    void process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource) noexcept;

    /** Audio thread, within a callback: as process(), but each sandboxed
        plug-in is waited for from its own hand-off and no wait runs past the
        callback's one deadline (SandboxWaits), so that plug-ins in series
        cost the callback no more than its period. A plug-in whose answer
        has not come by then passes dry and counts a miss; one whose own
        wait that deadline cut short is not held late for it. */
    void process (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                  const SandboxWaits& waits) noexcept;

    /** Audio thread, staged form of process() for many chains at once: runs
        the chain up to its next sandboxed plug-in, offers that plug-in its
        audio and returns true without waiting; resume() then takes the
        answer and goes on to the next one. False when the chain is done (or
        passes its signal). The result is the same, sample for sample, as
        process() with the same deadline. The channel pointers must stay
        valid until it is done. */
    bool start (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                const SandboxWaits& waits) noexcept;

    /** Audio thread: waits for the offered plug-in at most until waitEnds(),
        then runs on as start() does. False when done. */
    bool resume() noexcept;

    /** Audio thread, while waiting: when the offered plug-in's wait ends, its
        own or cut short by the callback's deadline. */
    std::int64_t waitEnds() const noexcept { return audio.run.waitUntil; }

    /** Audio thread: true between a start() or resume() that returned true and the next resume(). */
    bool isWaiting() const noexcept { return audio.run.pending != nullptr; }

    /** Audio thread, while waiting: the offered plug-in has answered, so resume() would not wait. */
    bool isAnswered() const noexcept { return audio.run.pending == nullptr || audio.run.pending->sandboxed->isAnswered(); }

    /** Audio thread, while waiting: sleeps until the offered plug-in answers
        or until untilTicks, whichever comes first; the time counts as the
        plug-in's, as a wait in resume() does. */
    void awaitAnswer (std::int64_t untilTicks) noexcept;

    /** The number of slots. */
    int getNumSlots() const;

    /** The slot at an index, or null. Valid until the next edit of the chain. */
    InsertSlot* getSlot (int index) const;

    /** The latency in samples that the chain's running plug-ins add. */
    int getLatencySamples() const;

    bool isPrepared() const noexcept { return prepared.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    std::atomic<bool> fxOff { false };      ///< saved in the session as "fxOff"
    std::atomic<int> busChannels { 1 };     ///< 1 mono, 2 stereo

private:
    // How many slots the published plan holds, stored before the plan itself:
    // the audio thread reads it first and, seeing none, leaves the chain
    // without counting itself in, so an empty chain costs it no locked
    // operations. Whatever it then skips (plan, buffers, plug-ins) it never
    // touched, so an editor need not wait for it. Beside fxOff, which the
    // audio thread reads with it, in the chain's first cache line.
    std::atomic<int> publishedSlots { 0 };

    /** What the audio thread runs: the slots in order, as published. */
    struct Plan
    {
        std::array<InsertSlot*, maxSlots> slots {};
        int count = 0;
    };

    /** The audio thread's own working buffers; the message thread resizes them
        only while the chain is unprepared and the audio thread has left it. */
    struct Scratch
    {
        juce::AudioBuffer<float> scratch;   ///< scratchChannels x blockSize: where each plug-in runs
        juce::AudioBuffer<float> dry;       ///< 2 x blockSize: a slot's input, restored when it fails
        juce::MidiBuffer midi;              ///< always empty

        /** Where one pass through the chain stands, kept across start() and resume(). */
        struct Run
        {
            const Plan* plan = nullptr;
            std::array<float*, 2> channels {};
            int n = 0, w = 1, width = 1, next = 0, ownSource = 0;
            double rate = 48000.0;
            const KeyTaps* taps = nullptr;
            InsertSlot* pending = nullptr;      ///< offered to its worker, answer not yet taken
            std::int64_t postTicks = 0;         ///< posting, and waiting for the answer outside resume()
            SandboxWaits waits;                 ///< when staged: how long this pass waits
            std::int64_t waitUntil = 0;         ///< when the pending plug-in's wait ends
            bool cutShort = false;              ///< ... by the callback's deadline, before its own
            bool staged = false;
        } run;
    };

    /** Publishes `owned` (without `leaveOut`, when given) and returns once the
        audio thread can no longer be running the list it replaced. */
    void publish (const InsertSlot* leaveOut = nullptr);

    /** Returns once any process() call that may have seen an earlier plan or
        prepared state has finished. No wait when the audio thread is not in the chain. */
    void waitForAudioToLeave() const;

    /** Gives the working buffers the current block, unless they have it.
        Message thread, under `editLock`, while the chain is empty or unprepared. */
    void sizeBuffers();

    /** Re-prepares one slot of `owned` with only it out of processing. */
    void reprepare (InsertSlot& slot);

    int indexOf (const InsertSlot& slot) const;

    void mixKeys (InsertSlot& slot, float* const* channels, int width, int numSamples,
                  int firstSidechainChannel, const KeyTaps* taps, int ownSource) noexcept;
    void restoreDry (float* const* channels, int width, int numSamples) noexcept;

    /** Staged when `waits` is given: sandboxed plug-ins are offered and awaited apart. */
    bool enter (float* const* channels, int numSamples, const KeyTaps* taps, int ownSource,
                const SandboxWaits* waits) noexcept;
    void leave() noexcept;
    /** Runs slots from run.next; true when it stopped at an offered sandboxed slot. */
    bool runSlots() noexcept;
    void feedSlot (InsertSlot& slot, juce::AudioPluginInstance& plugin, int width) noexcept;
    void finishSlot (InsertSlot& slot, std::int64_t ticks) noexcept;

    // Message side: serialises edits and readers; never taken by the audio thread.
    juce::CriticalSection editLock;
    std::vector<std::unique_ptr<InsertSlot>> owned;   ///< the chain in order, as edited

    // Two plans: one published, the other free once the audio thread has left.
    std::array<Plan, 2> plans;
    std::atomic<Plan*> published { nullptr };

    // Counted by the audio thread around each process() call that looks at the plan.
    std::atomic<std::uint32_t> audioEntered { 0 };
    std::atomic<std::uint32_t> audioLeft { 0 };

    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };

    Scratch audio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertChain)
};
} // namespace cindral
