#pragma once

#include "engine/Bus.h"
#include "engine/Channel.h"
#include "engine/CrowdModes.h"
#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "engine/KeyTaps.h"
#include "engine/ModelParts.h"
#include "recording/Recording.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace cindral
{
class SlotPreload;

/** The application's one real-time mixer. It owns everything that sounds:
    the audio device manager, the plug-in formats and the known-plug-in list,
    128 channel records, 8 aux bus places and the main bus with their insert
    chains.

    Records are created once and never replaced, so references to channels,
    buses and chains stay valid for the engine's life. Every editing
    operation runs on the message thread and ends with sendChangeMessage();
    the audio thread reads the atomic settings and the chains' published
    slot lists without locks and never waits for this side. Work posted to
    the message thread holds a weak reference to `alive` and does nothing
    once the engine is gone. */
class AudioEngine : public juce::AudioIODeviceCallback,
                    public juce::ChangeBroadcaster,
                    public KeyTaps
{
public:
    /** Builds every record and prepares for 48 kHz, 512 samples, no inputs and
        2 outputs, so that a session can be restored before a device opens. */
    AudioEngine();

    /** Stops the device callback, clears every chain, then tears down. */
    ~AudioEngine() override;

    //==============================================================================
    // Device notifications

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Prepares for the device's rate, block and channels, sends a change
        message and posts enableAllChannels() to the message thread. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Releases every insert chain. */
    void audioDeviceStopped() override;

    /** KeyTaps: the audio of a key source for the current sub-block. */
    bool keyTap (int source, int flags, const float*& left, const float*& right, float& gain) const override;

    //==============================================================================
    // Preparation

    /** Prepares every buffer, channel, bus and chain. A rate of 0 or less means
        48000 Hz, a block below 2 means 1; channel counts are clamped to 0..128.
        Runs while the audio callback does not. */
    void prepare (double sampleRate, int blockSize, int numInputs, int numOutputs);

    /** Asks the current device to enable its first 128 inputs and outputs;
        leaves it alone when they already are. Message thread. */
    void enableAllChannels();

    /** Recomputes every channel's latency delay against the slowest chain in use. */
    void updateLatencyCompensation();

    /** Takes on the latencies that sandboxed plug-ins reported by themselves
        since the last look (their workers publish each change) and, when one
        changed, recomputes latency compensation and sends a change message,
        as an edit would; true then. Message thread, now and then. */
    bool followSandboxedLatencies();

    //==============================================================================
    // Chains

    /** Every chain id, in order: 0..127, 1000..1007, 2000. */
    juce::Array<int> getAllChainIds() const;

    /** The chain a chain id names, or null. */
    InsertChain* chainFor (int chainId);
    const InsertChain* chainFor (int chainId) const;

    /** Clears faults of reasons 1 to 3 everywhere (sandbox crashes and stalls
        need a restart), then recomputes latency and sends a change message. */
    void resetAllFaults();

    /** Slots faulted for any reason, over every chain. */
    int countFaultedPlugins() const;

    //==============================================================================
    // Channels

    /** Sets every channel's focus role from its choice or its name, and its
        speech flag. Sends no change message. */
    void updateFocusRoles();

    /** True when a channel among the first `count` has solo set. The hidden right
        half of a stereo pair is skipped: its settings survive pairing, and a solo
        left there would silence the mix with nothing on screen to undo it. */
    bool anyChannelSoloed (int count) const noexcept;

    /** Aux bus place 0..7, or null. */
    Bus* auxBus (int place) noexcept;

    //==============================================================================
    // Channel and bus layout (message thread; each change ends with a change message)

    /** Channels in use: `count` clamped to 0..128, where 0 follows the device's
        input count. Recomputes latency compensation; always sends a change message. */
    void setChannelCount (int count);

    /** Pairs a channel with the next one (its input becomes the right side) or
        splits the pair. True when the channel is, or already was, as asked; false
        for a channel outside 0..127, and with `error` set when pairing is refused
        (channel 127, a right half, or a next channel that is itself stereo).
        Pairing forgets every sidechain key taken from the next channel. */
    bool setChannelStereo (int channel, bool stereo, juce::String& error);

    /** A channel's output width (OutWidth: follow `stereo`, mono or a
        stereo pair). Widens the chain before publishing a stereo output, narrows it
        after publishing a mono one; a stereo output moves `directOut` onto the
        start of a pair, or to DirectOut::none when the pair does not fit the device outputs. */
    void setChannelOutputWidth (int channel, OutWidth width);

    /** Fills the first free aux bus place with a fresh bus (fader 0 dB, no
        outputs, input from the sends, every channel's send at -60 dB) and
        returns its place, or -1 when all 8 are in use. */
    int addAuxBus (const juce::String& name, bool stereo, bool preFader);

    /** Frees a bus place: clears its inserts, forgets the keys taken from it, and
        sends its channels' sends to -60 dB and their group routing to the main mix. */
    void removeAuxBus (int bus);

    /** Makes a bus a (stereo) group, or ends group mode and sends its channels
        back to the main mix. */
    void setBusGroup (int bus, bool group);

    //==============================================================================
    // Device inputs and outputs: engine positions count active device channels
    // from 0; users see device numbers, counting every device channel from 1.

    /** The device number of the input at a position (position + 1 without a device
        or past the active inputs). */
    int getInputNumber (int position) const;

    /** The device number of the output at a position (position + 1 without a device
        or past the active outputs). */
    int getOutputNumber (int position) const;

    /** One text per engine input: "Input " + device number, with the device's own
        channel name after three spaces when it says more than the number. */
    juce::StringArray getInputNames() const;

    /** One text per engine output, like getInputNames() with "Output ". */
    juce::StringArray getOutputNames() const;

    /** "None", "Output 7" or "Outputs 3-4" for an output position or pair. */
    juce::String describeOutput (int position, bool stereo) const;

    //==============================================================================
    // Plug-in slot creation (message thread)

    /** True when a plug-in by this manufacturer runs in the application's process:
        always for "Halvo Audio" and "Tamsel" (any case, anywhere in the name),
        and for everyone while `sandboxThirdParty` is off. */
    bool runsInProcess (const juce::String& manufacturer) const;

    /** The maker that decides where a plug-in runs: the one the known-plug-in
        list holds for the same plug-in (format, file or identifier, and ids),
        or empty when the list does not know it, whatever maker the
        description names. */
    juce::String trustedManufacturer (const juce::PluginDescription& description) const;

    /** A new slot holding the plug-in, not yet prepared or inserted; null with
        `error` set when it cannot be made. Where it runs follows the trusted
        maker, never the one the description names. `busChannels` (1 or 2) is the width
        of the chain the slot is meant for. */
    std::unique_ptr<InsertSlot> createSlot (const juce::PluginDescription& description, juce::String& error,
                                            int busChannels);

    /** Rebuilds the plug-in of a slot in a chain, keeping its position, state,
        bypass, keys and identity. False when nothing is there (error untouched)
        or creation fails (error set, old slot left in place). */
    bool restartSlot (int chainId, int index, juce::String& error);

    /** Loads the plug-in of a slot held offline; true at once when it has one.
        A failure stores `error` as the slot's `offlineReason`. */
    bool bringOnline (int chainId, int index, juce::String& error);

    //==============================================================================
    // Plug-in placement (message thread; each ends with latency compensation and
    // a change message)

    /** The name a chain is shown by: its channel's, its bus's or "Main L/R". */
    juce::String chainName (int chainId) const;

    /** Places a new plug-in at `position` (appended when negative or past the end).
        A full chain is refused with a message before anything is created; an
        unknown chain or an inactive aux bus place is refused without one. */
    bool addPlugin (int chainId, const juce::PluginDescription& description, int position, juce::String& error);

    /** Places a new instance of a slot's plug-in, with its current (or saved)
        state and its bypass but no keys, into a chain, which may be the same. */
    bool copyPlugin (int fromChain, int fromIndex, int toChain, int toPosition, juce::String& error);

    /** Moves a slot itself (plug-in, state, bypass, keys) into another chain.
        A sandboxed plug-in arriving in a chain of another width has its worker
        restarted at the new width with its current state, as a width change
        does; when that restart fails it moves as it is. Refused like a copy:
        a full chain with a message, an unknown chain or an inactive aux bus
        place without one. */
    bool movePlugin (int fromChain, int fromIndex, int toChain, int toPosition, juce::String& error);

    /** Removes and destroys a slot; the change message goes out even when the
        index named none. */
    void removePlugin (int chainId, int index);

    //==============================================================================
    // Sidechain keys (message thread unless noted)

    /** One source a chain may be keyed from. */
    struct KeySource
    {
        int id = 0;
        int kind = 0;                   ///< 0 channel, 1 aux bus or main, 2 device input
        juce::String tag;               ///< channel number, "MIX", "GRP", "MAIN" or "In n"
        juce::String name;
        std::uint32_t colour = 0;       ///< a channel's colour; 0 otherwise
        bool own = false;               ///< the chain's own signal
        bool unavailable = false;
        juce::String reason;            ///< why it is unavailable
    };

    /** One plug-in keyed by a source. */
    struct KeyListener
    {
        int chainId = 0;
        int slot = 0;
        juce::String text;
    };

    /** The sources offered to a chain, in menu order, with their availability. */
    std::vector<KeySource> keySources (int chainId) const;

    /** A copy of a slot's stored keys; empty when nothing is there. */
    std::vector<int> keysOf (int chainId, int slot) const;

    /** Stores the first four non-zero keys for a slot, resolves every key and
        sends a change message. */
    void setKeys (int chainId, int slot, const std::vector<int>& keys);

    /** Resolves every stored key into what the audio thread sounds, switches
        sidechain inputs on and off, publishes which sources the callback must
        copy, and tells each plug-in its chain's name and colour. */
    void applyKeys();

    /** The plug-ins a source keys, one entry per slot, as the strips show them. */
    std::vector<KeyListener> keyListenersOf (int source) const;

    /** Removes every stored key taken from a source, in every chain; no resolution
        and no change message (the caller sends one). */
    void forgetKeysTo (int source);

    /** Monotonic seconds for the sidechain input's off-hold; tests replace it. */
    std::function<double()> keyClock { [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; } };

    //==============================================================================
    // Recording (message thread)

    /** Whether the engine is the callback of an audio device that is playing. */
    bool isAttachedToRunningDevice() const;

    /** The tracks of a take: the main mix, then (when `multitrack`) each armed
        channel that has an input, each device input taken at most once. */
    std::vector<Recording::Source> recordSources (bool multitrack) const;

    /** Starts a take of recordSources() in `folder`. False with `error` set
        when no device runs or the recording refuses. */
    bool startRecording (const juce::File& folder, bool multitrack, const juce::String& takeName, juce::String& error);
    /** Starts a take of exactly these sources (a take that goes on after a
        crash records what the one cut short did). */
    bool startRecordingOf (const juce::File& folder, const std::vector<Recording::Source>& sources,
                           const juce::String& takeName, juce::String& error);

    //==============================================================================
    FiniteFloat& masterDb;                    ///< the main bus fader, as older sessions name it
    std::atomic<bool> sandboxThirdParty { true };
    /** Seconds that each wait on a sandbox worker and all of one callback's
        waits together may take, instead of half the plug-in's block within
        the callback's period; 0 (the default) keeps the product's rule. Only
        for tests that compare the mix sample for sample on a machine too
        busy for workers to meet a real deadline. */
    std::atomic<double> sandboxWaitBudgetForTests { 0.0 };
    /** Off only in tests, as the reference that overlapped hand-offs must
        match: each channel then runs to its end before the next begins. */
    std::atomic<bool> overlapHandOffsForTests { true };
    std::atomic<bool> latencyCompensation { true };
    std::atomic<bool> focusOn { true };
    FiniteFloat focusLeadDb { 5.0f };
    FiniteFloat focusVoicesDb { 3.0f };
    float focusThresholdDb = -40.0f;
    std::atomic<int> crowdMode { storedNumber (CrowdMode::follow) };   ///< a CrowdMode's stored number
    FiniteFloat crowdThresholdDb { -40.0f };
    FiniteFloat crowdAttackMs { 100.0f };
    FiniteFloat crowdHoldMs { 1500.0f };
    FiniteFloat crowdReleaseMs { 1000.0f };
    std::atomic<bool> outputsHeld { false };

    // Published by the audio thread for display; each value stands alone, so
    // they are written and read relaxed.
    std::atomic<float> leadDipDb { 0.0f };
    std::atomic<float> voicesDipDb { 0.0f };
    std::atomic<int> learnState { storedNumber (LearnState::idle) };   ///< a LearnState's stored number
    std::atomic<float> learnSeconds { 0.0f };
    std::atomic<float> learnMaxDb { -120.0f };
    std::atomic<float> crowdGainShown { 0.0f };
    std::atomic<float> crowdKeyDb { -120.0f };
    std::atomic<bool> crowdKeyOpen { false };

    juce::AudioDeviceManager deviceManager;
private:
    // Here, before the chains: plug-ins die before the formats that made them.
    juce::AudioPluginFormatManager formatManager;
    std::once_flag formatsAdded;
public:
    /** The plug-in formats (VST3, LV2), made on first use. */
    juce::AudioPluginFormatManager& pluginFormats();
    juce::KnownPluginList knownPlugins;              // scans through the sandbox scanner
    Bus mainBus { true };
    std::array<std::unique_ptr<Bus>, numAuxBuses> auxBuses;
    std::array<std::unique_ptr<Channel>, numChannelRecords> channels;
private:
    OwnedPart<UserKeys> ownUserKeys;
public:
    UserKeys& userKeys;

    std::atomic<int> activeChannelCount { 0 };       ///< channels in use: the first this many records
    std::atomic<int> numOutputs { 2 };
    std::atomic<int> numInputs { 0 };
    std::atomic<int> channelCount { 0 };             ///< requested count; 0 follows numInputs
    std::atomic<int> latencyTotal { 0 };

    /** The multitrack recording: the audio callback is its only producer. The
        destructor clears every chain first, so the recording outlives them. */
    Recording recording;

    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };
    /** The callback's own working state, kept within and between blocks. Only
        the audio thread touches it (prepare sizes the buffers while the
        callback does not run); what others may read is published in the
        atomics above. */
    /** What one channel's pass through a sub-block settled on at its start
        and keeps to the end, though its chain's answers arrive in between. */
    struct ChannelPass
    {
        int m = 0;
        bool stereoIn = false, stereoOut = false, twoSided = false;
        float* L = nullptr;
        float* R = nullptr;
        std::array<float*, 2> both {};
    };

    struct CallbackState
    {
        float leadGain = 1.0f, leadHold = 0.0f;
        float voicesGain = 1.0f, voicesHold = 0.0f;
        float crowdGain = 0.0f, crowdGainBefore = 0.0f, crowdHold = 0.0f;
        int learnSamples = 0, learnSkip = 0;
        const float* const* inputs = nullptr;       ///< the running callback's device inputs, for key taps
        int inputCount = 0;
        int offset = 0;                             ///< the current sub-block's sample offset
        unsigned int subBlock = 0;                  ///< counts sub-blocks; bus key copies carry it
        juce::AudioBuffer<float> outputBuffers;     ///< 128 x blockSize: the direct outputs' mix
        juce::AudioBuffer<float> keyBuffers;        ///< 256 x blockSize: channel n's key in 2n, 2n+1
        std::array<float*, maxDeviceChannels> outputs {};
        std::array<ChannelPass, numChannelRecords> passes {};   ///< each channel's pass of the sub-block
        std::array<bool, numChannelRecords> channelRuns {};     ///< the channel has a pass this sub-block
        /** The aux buses as the last sub-block mixed into them (sides and
            flags), and a count that moves whenever that changes: channels
            that keep their feeds from block to block key them by it. */
        std::array<std::array<std::uintptr_t, 3>, numAuxBuses> busLayout {};
        std::uint32_t busLayoutGeneration = 0;
        std::int64_t callbackStart = 0;             ///< clock ticks when the callback began
        double waitTicksPerSample = 0.0;            ///< the callback's period (or the tests' budget), spread over it
        std::int64_t waitReserveTicks = 0;          ///< kept free after the waits, before the period ends
        std::int64_t ownWaitTicks = 0;              ///< each sandboxed plug-in's wait; 0: half its block
        std::int64_t workAfterWaitTicks = 0;        ///< learnt: what a callback does besides waiting, from its first wait on
        std::int64_t overshootTicks = 0;            ///< learnt: how late a wait that reaches the deadline ends; 0 until one does
        SandboxWaits::Tally waitTally;              ///< this callback's waits
    };
    CallbackState audio;

    bool callbackRegistered = false;                 ///< set by the application after adding the callback
    std::shared_ptr<bool> alive;
private:
    // Last, so that it is deleted first and no fade touches the engine any more.
    OwnedPart<SceneManager> ownSceneManager;
public:
    SceneManager& sceneManager;

private:
    /** Makes the latency lines of the first `count` channels (clamped), then
        publishes `count` as the channels in use. Message thread, or while the
        callback does not run. */
    void publishChannelsInUse (int count);

    friend class SlotPreload;
    SlotPreload* preload = nullptr;   ///< message thread: workers a session or preset load started ahead

    // The sandbox half of slot creation lives in its own file (EngineSandboxSlots.cpp):
    // a proxy for a plug-in in a worker, or null with `error` perhaps set.
    std::unique_ptr<juce::AudioPluginInstance> createSandboxedPlugin (const juce::PluginDescription& description,
                                                                      juce::String& error, int busChannels);
    juce::MemoryBlock sandboxedStateOf (InsertSlot& slot);
    void installSandboxScanner();

    std::unique_ptr<InsertSlot> recreate (InsertSlot& old, const juce::MemoryBlock& state, int busChannels,
                                          juce::String& error);
    InsertSlot* slotAt (int chainId, int index);
    /** Rebuilds the existing slot at a place from `state`; the old one stays when that fails. */
    bool replaceSlot (int chainId, int index, const juce::MemoryBlock& state, juce::String& error);
    void restartSandboxedSlots (InsertChain& chain);
    void handOffToRecorder (const float* const* inputs, int numInputs, int offset, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace cindral
