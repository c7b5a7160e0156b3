#pragma once

#include "engine/EngineIds.h"
#include "engine/TypicalOfRecent.h"
#include "engine/SandboxHealth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace cindral
{
/** One place in an insert chain: a plug-in (in process, or the proxy of one
    running in a sandbox worker) or, while it is held offline, what is needed
    to load it later.

    The message thread edits a slot's plain fields while it is out of a chain
    or while the chain has taken it out of processing (InsertChain does that
    for every re-prepare); the audio thread reads the plug-in, the sidechain
    width and the atomics while it processes the chain, and `playing` is its own. */
class InsertSlot
{
public:
    static constexpr int maxKeys = 4;               ///< key places per plug-in
    static constexpr int keyRingLength = 16384;     ///< samples per key delay line

    /** An empty slot with a new identity. */
    InsertSlot();

    /** Deletes the plug-in last (for a sandbox proxy, that ends its worker).
        Does not release the plug-in: the chain does that before a slot leaves it. */
    ~InsertSlot();

    /** A new slot identity: 12 lower-case hexadecimal digits of a random UUID. */
    static juce::String newUid();

    /** Puts a plug-in into the slot (or empties it with null), keeping
        `sandboxed` pointing at it exactly when it is a sandbox proxy. */
    void setPlugin (std::unique_ptr<juce::AudioPluginInstance> instance);

    /** Takes the plug-in out of the slot, leaving it held offline. */
    std::unique_ptr<juce::AudioPluginInstance> takePlugin();

    /** Stops the plug-in with a fault reason (reason first, then the flag, so a
        reader that sees the flag sees the reason). */
    void setFault (fault::Reason reason) noexcept;

    /** Clears a fault and the over-budget count. */
    void clearFault() noexcept;

    /** The sentence the strip shows for the current fault, or empty. */
    juce::String faultText() const;

    /** The latency the plug-in adds now: 0 without a plug-in, bypassed or faulted. */
    int activeLatencySamples() const;

    /** Makes the key delay lines the first time a key needs a delay (message thread). */
    void ensureKeyRing();

    std::unique_ptr<juce::AudioPluginInstance> plugin;  ///< null while held offline
    SandboxHealth* sandboxed = nullptr;                 ///< the same object as plugin when sandboxed
    juce::PluginDescription description;
    juce::MemoryBlock savedState;                       ///< applied when an offline slot is loaded
    juce::String offlineReason;                         ///< why the slot holds no plug-in
    juce::String uid;                                   ///< saved in the session as "uid"

    std::atomic<bool> bypassed { false };
    std::atomic<bool> faulted { false };
    std::atomic<fault::Reason> faultReason { fault::Reason::none };
    static_assert (std::atomic<fault::Reason>::is_always_lock_free);
    std::atomic<float> cpuLoad { 0.0f };                ///< smoothed share of the block's budget
    std::atomic<int> overBudgetBlocks { 0 };

    std::vector<int> keys;                              ///< stored keys the user chose, at most 4 non-zero
    bool hasSidechainBus = false;
    bool sidechainOn = false;
    int sidechainChannels = 0;                          ///< channels of the enabled sidechain: 0, 1 or 2
    juce::AudioChannelSet ownSidechainLayout;           ///< the plug-in's own second input layout
    bool ownSidechainLayoutKnown = false;
    double keysEmptySince = 0.0;

    std::array<std::atomic<int>, maxKeys> keyTargets {};  ///< stored key each place should sound
    std::array<std::atomic<int>, maxKeys> keyDelays {};   ///< delay of each place, 0..16383 samples

    /** 4 places x (left, right) x 16384 samples; place k's left line starts at k x 32768. */
    std::unique_ptr<float[]> keyRingStorage;
    std::atomic<float*> keyRing { nullptr };            ///< published keyRingStorage; null: no delays

    /** Where the key places are now: the audio thread's alone while the slot is
        in processing; the chain restarts it only with the slot taken out. */
    struct KeyPlayback
    {
        int ringPos = 0;                                ///< write position in the delay lines
        std::array<int, maxKeys> current {};            ///< the key each place sounds now
        std::array<float, maxKeys> gains {};            ///< each place's gain, 0 when silent
    };
    KeyPlayback playing;
    // Blocks a sandboxed plug-in is held back for want of time before one is
    // offered anyway, to measure it again: one block the machine held up makes
    // a healthy plug-in look heavier for a while, and it must not play dry for long.
    static constexpr int remeasureAfterHeldBack = 8;
    int heldBackForTime = 0;                            ///< the audio thread's: blocks in a row not offered to the worker for want of time
    TypicalOfRecent workerShares;                         ///< the audio thread's: what decides whether the worker's work still fits

    juce::String labelSent;
    bool editorOpen = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertSlot)
};
} // namespace cindral
