#pragma once

#include "model/TempoSend.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace cindral
{
class AudioEngine;
class InsertSlot;

/** One assignable key: what it does, what it acts on, how it is triggered,
    and the little state it keeps while it is used. */
struct UserKey
{
    enum class Kind
    {
        plugins, tap, channelFx, masterFx, setTempo, mute, solo, arm, recallSafe, mainOnOff,
        openPlugin, sceneGo, sceneBack, sceneRecall, sceneUpdate, mixOnFaders, record, marker,
        openWindow, select, midiOut, crowd
    };

    struct KindInfo
    {
        Kind kind;
        const char* id;     ///< stored in sessions
        const char* label;  ///< shown by the key bar and editor
    };

    /** Every kind in value order. */
    static const std::array<KindInfo, 22> kinds;

    /** Kinds that the main window carries out through UserKeys::uiAction. */
    static bool isCallerKind (Kind k) noexcept;

    /** One delay plug-in that follows the key's tempo. */
    struct Tap
    {
        juce::String uid;        ///< slot uid of the plug-in
        int param = -1;          ///< parameter index; -1 none
        juce::String paramName;
        bool ms = true;          ///< the parameter is a delay time, not a tempo
        double note = 1.0;       ///< beats the delay time follows: 1 a quarter note
    };

    /** The trigger as the key bar shows it: "C3", "CC 20 ch 2", "PC 1"... */
    juce::String midiText() const;

    /** True for a key nobody has set up: nothing of it is stored. */
    bool isUnused() const;

    juce::String name;
    Kind kind = Kind::plugins;
    bool hold = false;
    juce::StringArray plugins;
    std::vector<Tap> taps;
    std::vector<int> channels;
    int target = -1;
    juce::String pluginUid;
    double fixedBpm = 120.0;
    std::uint32_t colour = 0;      ///< ARGB; alpha 0 means no colour
    int fKey = 0;
    juce::String outDevice;
    int outType = 2;
    int outChannel = 1;
    int outNumber = 0;
    int outValue = 127;
    int ignoreRepeatMs = 80;
    int minVelocity = 1;
    bool selfSwitching = false;
    double lastHitMs = -1.0e9;
    double lastOnMs = -1.0e9;
    int midi = 0;                  ///< 0 none, 1 note, 2 controller, 3 program change
    int midiChannel = 1;
    int midiNumber = 0;
    bool off = false;
    double bpm = 120.0;
    std::vector<double> tapTimes;
};

/** The eight user keys. Engine-side kinds act on the engine's atomics at
    once; the other kinds are handed to the main window through uiAction.
    Message thread only. */
class UserKeys
{
public:
    static constexpr int numKeys = 8;
    static constexpr double minBpm = 40.0;
    static constexpr double maxBpm = 240.0;

    UserKeys() = default;

    std::function<bool (int)> uiIsLit;
    std::function<void (int, bool)> uiAction;
    std::function<void()> onChange;

    /** Hands one tempo value to a delay plug-in's parameter (a time in
        milliseconds when ms is set, otherwise a tempo): through the plug-in
        controls, in process or in the plug-in's sandbox. Tests put their own
        here; while it is empty, tempos are kept but not sent. */
    std::function<void (InsertSlot&, int param, double value, bool ms)> sendTempo { sendTempoToPlugin };

    std::array<UserKey, numKeys> keys;

    /** Fires a key; nowMs is the high-resolution millisecond counter. */
    void press (AudioEngine& engine, int index, double nowMs);

    /** Ends a press. */
    void release (AudioEngine& engine, int index);

    /** Whether the key bar draws the key lit. */
    bool isLit (const AudioEngine& engine, int index) const;

    /** The slot carrying a uid, searching channels in use, active aux buses,
        then the main bus; writes its chain id and position when asked. */
    static InsertSlot* find (AudioEngine& engine, const juce::String& uid,
                             int* chainId = nullptr, int* position = nullptr);

    /** Sets a key's tempo (40..240 BPM) and sends it to its delay targets. */
    void setTempo (AudioEngine& engine, int index, double bpm);

    /** Eight fresh keys, then onChange. */
    void reset();

    juce::ValueTree toTree() const;
    void fromTree (const juce::ValueTree& tree);

private:
    static int keyIndex (int index) noexcept { return juce::jlimit (0, numKeys - 1, index); }
    void tap (AudioEngine& engine, int index, double nowMs);
    void changed() const;

    JUCE_DECLARE_NON_COPYABLE (UserKeys)
};
} // namespace cindral
