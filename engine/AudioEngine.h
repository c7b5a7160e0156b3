#pragma once

#include "engine/Bus.h"
#include "engine/Channel.h"
#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "engine/KeyTaps.h"
#include "model/SceneManager.h"
#include "model/UserKeys.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace cindral
{
/** The application's one real-time mixer. It owns everything that sounds:
    the audio device manager, the plug-in formats and the known-plug-in list,
    128 channel records, 8 aux bus places and the main bus with their insert
    chains.

    Records are created once and never replaced, so references to channels,
    buses and chains stay valid for the engine's life. Every editing
    operation runs on the message thread and ends with sendChangeMessage();
    the audio thread reads the atomic settings without locks and takes chain
    locks only by try-lock. Work posted to the message thread holds a weak
    reference to `alive` and does nothing once the engine is gone. */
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
    std::atomic<float>& masterDb;                    ///< the main bus fader, as older sessions name it
    std::atomic<bool> sandboxThirdParty { true };
    std::atomic<bool> latencyCompensation { true };
    std::atomic<bool> focusOn { true };
    std::atomic<float> focusLeadDb { 5.0f };
    std::atomic<float> focusVoicesDb { 3.0f };
    float focusThresholdDb = -40.0f;
    std::atomic<int> crowdMode { 0 };                ///< 0 follow, 1 hold, 2 up
    std::atomic<float> crowdThresholdDb { -40.0f };
    std::atomic<float> crowdAttackMs { 100.0f };
    std::atomic<float> crowdHoldMs { 1500.0f };
    std::atomic<float> crowdReleaseMs { 1000.0f };
    std::atomic<bool> outputsHeld { false };

    // Audio thread: vocal focus and crowd state, read elsewhere for display.
    float leadGain = 1.0f;
    float leadHold = 0.0f;
    float voicesGain = 1.0f;
    float voicesHold = 0.0f;
    float leadDipDb = 0.0f;
    float voicesDipDb = 0.0f;
    float crowdGain = 0.0f;
    float crowdGainBefore = 0.0f;
    float crowdHold = 0.0f;
    int learnSamples = 0;
    int learnSkip = 0;
    std::atomic<int> learnState { 0 };               ///< 0 idle, 1 learning, 2 finished
    std::atomic<float> learnSeconds { 0.0f };
    std::atomic<float> learnMaxDb { -120.0f };
    float crowdGainShown = 0.0f;
    float crowdKeyDb = -120.0f;
    bool crowdKeyOpen = false;

    juce::AudioDeviceManager deviceManager;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;              // the sandbox scanner becomes its custom scanner
    Bus mainBus { true };
    std::array<std::unique_ptr<Bus>, numAuxBuses> auxBuses;
    std::array<std::unique_ptr<Channel>, numChannelRecords> channels;
    UserKeys userKeys;

    std::atomic<int> activeChannelCount { 0 };       ///< channels in use: the first this many records
    std::atomic<int> numOutputs { 2 };
    std::atomic<int> numInputs { 0 };
    std::atomic<int> channelCount { 0 };             ///< requested count; 0 follows numInputs
    std::atomic<int> latencyTotal { 0 };

    juce::AudioBuffer<float> outputBuffers;          ///< 128 x blockSize: the direct outputs' mix
    juce::AudioBuffer<float> keyBuffers;             ///< 256 x blockSize: channel n's key in 2n, 2n+1
    const float* const* callbackInputs = nullptr;
    int callbackInputCount = 0;
    int callbackOffset = 0;
    unsigned int subBlockCounter = 0;
    std::array<float*, maxDeviceChannels> outputs {};
    // The multitrack recording (cindral::Recording) joins here; the audio
    // callback is its only producer, and it is destroyed after every chain.

    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };
    bool callbackRegistered = false;                 ///< set by the application after adding the callback
    std::shared_ptr<bool> alive;
    // Last, so that it is deleted first and no fade touches the engine any more.
    SceneManager sceneManager { *this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
} // namespace cindral
