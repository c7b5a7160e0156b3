#pragma once

#include "engine/FiniteFloat.h"
#include "engine/InsertChain.h"
#include "engine/KeyTaps.h"
#include "engine/RoutingCodes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace cindral
{
/** One bus: an aux bus place (wedges, in-ears, a stream mix, effects
    returns, groups) or the main bus "Main L/R". The channels add into
    `buffer` during the audio callback; finish() then runs the bus's own
    chain, fader and mute, meters it, feeds the main mix when it is a
    group and adds it to its device outputs.

    Settings are atomics written by the message thread with exchanges; the
    meters are raised by the audio thread and taken by the views with an
    exchange against 0. */
class Bus
{
public:
    /** A main bus (active, "Main L/R") or an inactive aux bus ("Bus"). */
    explicit Bus (bool isMain);

    /** Sizes the buffers, sets the fader ramp at once to the fader's gain and
        prepares the chain. Runs while the audio callback does not. */
    void prepare (double sampleRate, int blockSize);

    /** Audio thread: processes the n samples the channels summed into `buffer`.
        @param deviceOutputs  the device's outputs, written from `offset`
        @param mainLeft, mainRight  the main bus buffers for a group to add
               itself into; null for the main bus and the buses after it
        @param taps, ownSource  passed on to the chain (ownSource is this bus's key-source id)
        @param subBlock  the engine's sub-block counter, stamped on the key copy
        @param waits  how long the chain's sandboxed plug-ins are waited for,
               the callback's one deadline shared with every other chain */
    void finish (int numSamples, float* const* deviceOutputs, int numDeviceOutputs, int offset,
                 float* mainLeft, float* mainRight, const KeyTaps* taps, int ownSource,
                 unsigned int subBlock, const SandboxWaits& waits) noexcept;

    const bool isMain;
    juce::String name;
    std::atomic<bool> active;
    std::atomic<bool> stereo { true };        ///< a mono bus carries one signal on both sides
    std::atomic<bool> preFader { true };      ///< sends to this bus are taken before the faders
    FiniteFloat faderDb { 0.0f };      ///< -59.95 and below is off
    std::atomic<bool> mute { false };
    std::atomic<int> outLeft { 0 };           ///< 0-based device output; BusOutput::none (any negative) for none
    std::atomic<int> outRight { 1 };
    std::atomic<int> input { storedNumber (BusInput::sends) };   ///< a BusInput's stored number, or device input k >= 0
    std::atomic<bool> group { false };
    std::atomic<bool> keyed { false };
    std::atomic<bool> afterMain { false };

    InsertChain chain { 2 };
    juce::AudioBuffer<float> buffer { 2, 512 };
    double sampleRate = 48000.0;
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f };
    int blockSize = 512;

    /** The callback's own state for this bus: only the audio thread touches
        it (key taps read the key copy from within the same callback);
        prepare() sizes and resets it while the callback does not run. */
    struct AudioState
    {
        juce::AudioBuffer<float> keyCopy;     ///< the bus signal before its inserts
        unsigned int keyStamp = 0;            ///< sub-block in which keyCopy was filled
        int keyHold = 0;                      ///< samples the key copy goes on after `keyed` clears
        juce::SmoothedValue<float> faderGain;
    };
    AudioState audio;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bus)
};

/** Raises a meter to `value` if it is higher, without locking (audio thread). */
inline void raisePeak (std::atomic<float>& meter, float value) noexcept
{
    float seen = meter.load (std::memory_order_relaxed);
    while (value > seen && ! meter.compare_exchange_weak (seen, value, std::memory_order_relaxed))
    {
    }
}
} // namespace cindral
