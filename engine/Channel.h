#pragma once

#include "engine/Biquad.h"
#include "engine/ChannelFlags.h"
#include "engine/EngineIds.h"
#include "engine/FiniteFloat.h"
#include "engine/FocusRoles.h"
#include "engine/InsertChain.h"
#include "engine/MixFeeds.h"
#include "engine/RoutingCodes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace cindral
{
/** The settings a fresh channel has, that a reset gives back, and that a
    session which leaves one out (or holds a damaged one) loads. */
namespace channeldefaults
{
constexpr float trimDb = 0.0f;
constexpr float faderDb = 0.0f;
constexpr float pan = 0.0f;
constexpr float sendDb = -60.0f;          ///< off
constexpr float crowdDepthDb = 10.0f;
constexpr float crowdLiftDb = 0.0f;
constexpr ChannelGroup group = ChannelGroup::main;
constexpr focus::Role focus = focus::Role::automatic;
constexpr CrowdKey crowdKey = CrowdKey::automatic;
constexpr int input = storedNumber (ChannelInput::own);
constexpr int directOut = storedNumber (DirectOut::none);
constexpr OutWidth outWidth = OutWidth::followsInput;
constexpr int deskChannel = 0;
constexpr bool toMain = true;
} // namespace channeldefaults

/** The record of one input channel, 0..127. The engine creates all 128 once
    and never replaces them, so references stay valid for the engine's life.

    Atomic fields are settings that views, the remote, scenes and user keys
    write (with atomic exchanges) and the audio thread reads, or values the
    audio thread publishes for display ("audio thread publishes"), one
    sub-block late at worst. The plain fields below them (ramps, filters,
    delay lines, key hold) are the callback's own: prepare() resets them while
    the callback does not run. */
class Channel
{
public:
    static constexpr int maxLatencyDelay = 16384;
    static constexpr int delayLineLength = maxLatencyDelay + 1;

    /** Record n with its defaults: "Input n+1", default colour, mono chain. */
    explicit Channel (int n);

    /** Sizes the buffers for a block, clears the delay lines that exist, resets every
        feed ramp to silence (so feeds fade in) and redesigns the crowd key
        detector; prepares the chain. Runs while the audio callback does not. */
    void prepare (double sampleRate, int blockSize);

    /** Gives the latency lines their full length, zeroed, unless they have it.
        A record starts without them (two lines of 16,385 samples for each of
        128 records cost start-up about 17 MB of page faults), and the engine
        calls this before a channel comes into use, off the audio thread and
        while the callback does not read this record. Lines, once made, stay. */
    void ensureLatencyLines();

    /** Gives every user setting its default: name "Input n+1", default colour,
        mono, no routing beyond the main mix, sends off. Leaves the chain, the
        focus role and what the audio thread publishes alone. Message thread. */
    void resetSettings();

    /** The device input this channel reads: its own index while `input` is negative. */
    int effectiveInput() const noexcept;

    /** True when this channel's sound opens the crowd key: chosen so, or
        automatic and speech. Audio thread too. */
    bool keysCrowd() const noexcept
    {
        const auto key = crowdKey.load (std::memory_order_relaxed);
        return key == CrowdKey::yes || (key == CrowdKey::automatic && speech.load (std::memory_order_relaxed));
    }

    // Laid out by how often the callback looks: it reads or writes the fields
    // of the first block for every channel on every block, so they share a
    // few adjacent cache lines; 128 records spread over dozens of lines each
    // no longer fit the first-level cache beside the mix itself.

    // Settings the callback reads every block for each channel it runs.
    alignas (64) FiniteFloat trimDb { channeldefaults::trimDb };
    FiniteFloat faderDb { channeldefaults::faderDb };  ///< -59.95 and below is off
    FiniteFloat pan { channeldefaults::pan };          ///< -1 left .. +1 right
    std::array<std::atomic<float>, numAuxBuses> sends;  ///< dB, -60 off
    std::atomic<int> input { channeldefaults::input };            ///< 0-based device input, or ChannelInput::own
    std::atomic<int> directOut { channeldefaults::directOut };        ///< 0-based device output, or DirectOut::none
    std::atomic<int> latencyDelay { 0 };      ///< 0..16384 samples
    std::atomic<bool> mute { false };
    std::atomic<bool> stereo { false };
    std::atomic<bool> noInput { false };
    std::atomic<bool> toMain { channeldefaults::toMain };
    std::atomic<bool> directOutPre { false };
    std::atomic<bool> speech { false };

    // Also what the loops over every channel (keys, solo, focus, crowd,
    // which channels run) look at, each touching one line per channel.
    alignas (64) std::atomic<bool> pairedRight { false };  ///< the right half of the previous channel's pair
    std::atomic<bool> keyed { false };
    std::atomic<bool> solo { false };
    std::atomic<CrowdKey> crowdKey { channeldefaults::crowdKey };
    std::atomic<ChannelGroup> group { channeldefaults::group };
    static_assert (std::atomic<ChannelGroup>::is_always_lock_free);
    std::atomic<focus::Role> focusRole { focus::Role::other };     ///< the role in effect (updateFocusRoles), never automatic
    static_assert (std::atomic<focus::Role>::is_always_lock_free);
    std::atomic<OutWidth> outWidth { channeldefaults::outWidth };
    static_assert (std::atomic<OutWidth>::is_always_lock_free);

    // What the callback publishes every block.
    std::atomic<float> focusDipDb { 0.0f };   ///< audio thread publishes
    std::atomic<float> mainLevel { 0.0f };    ///< audio thread publishes
    std::atomic<float> crowdDb { 0.0f };      ///< audio thread publishes
    std::atomic<float> detectorLevel { 0.0f };///< audio thread publishes
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f }, peak { 0.0f };

    int index;
    int blockSize = 512;

    /** The callback's own state for this channel, carried from block to block.
        Only the audio thread touches it; prepare() resets it while the
        callback does not run. What every block reads comes first. */
    struct AudioState
    {
        int keyHold = 0;                            ///< samples the key copy goes on after `keyed` clears
        float* left = nullptr;                      ///< the sides of `buffer`, taken whenever its size is set
        float* right = nullptr;
        std::vector<float> delayLeft, delayRight;   ///< latency lines: empty until ensureLatencyLines, then delayLineLength each
        int delayWritePos = 0;
        mixfeeds::UnwrittenStretch unwrittenRight;       ///< the silence delayRight owes from a one-sided stretch
        juce::SmoothedValue<float> trimGain;
        mixfeeds::LevelCache trimLevel, faderLevel;      ///< trimDb and faderDb as gains, converted when they move
        mixfeeds::PanCache pan;                          ///< the constant-power law of a one-sided channel
        juce::SmoothedValue<float> directGain;
        /** Main and send feeds: bus layout, mute, flags, fader, pans, main
            gains and targets, the send levels. */
        static constexpr int steadyKeyWords = 11 + numAuxBuses;
        mixfeeds::SteadyFeeds<2 * (numAuxBuses + 1), steadyKeyWords> steady;

        // Only while a feed moves, or for the crowd key detector.
        juce::SmoothedValue<float> mainGainLeft, mainGainRight;
        std::array<juce::SmoothedValue<float>, numAuxBuses> sendGainLeft, sendGainRight;
        std::array<mixfeeds::LevelCache, numAuxBuses> sendLevels;
        Biquad highPass, lowPass;                   ///< the crowd key detector
    };
    AudioState audio;

    InsertChain chain { 1 };
    juce::AudioBuffer<float> buffer { 2, 512 };

    // Seldom or never read by the callback.
    juce::String name;
    std::uint32_t colour;                     ///< ARGB
    std::atomic<bool> recallSafe { false };
    std::atomic<focus::Role> focus { channeldefaults::focus };    ///< the user's choice, automatic or a role
    FiniteFloat crowdDepthDb { channeldefaults::crowdDepthDb };   ///< crowd mics only
    FiniteFloat crowdLiftDb { channeldefaults::crowdLiftDb };
    std::atomic<bool> armed { false };
    std::atomic<int> deskChannel { channeldefaults::deskChannel };
    double sampleRate = 48000.0;

private:
    void takeBufferSides();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Channel)
};
} // namespace cindral
