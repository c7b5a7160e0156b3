#pragma once

#include "engine/Bus.h"
#include "engine/Channel.h"
#include "engine/CrowdModes.h"
#include "engine/RoutingCodes.h"

#include <atomic>
#include <cmath>

/** The one way the message thread changes the channel and bus settings that
    several places write (levels, inputs, direct outputs) and the engine's
    crowd mode: strips, the selection, routing, scenes, sessions, desks,
    resets and the phone remote all write through these, so each setting's
    range and codes are held in one place. The audio thread reads the same atomics as before,
    written with the same exchanges. */
namespace cindral::settings
{
inline constexpr float lowestLevelDb = -60.0f;   ///< faders and sends: -59.95 and below is off
inline constexpr float highestLevelDb = 10.0f;
inline constexpr float lowestTrimDb = -24.0f;
inline constexpr float highestTrimDb = 24.0f;
inline constexpr float highestCrowdDepthDb = 30.0f;   ///< how far a crowd mic dips, from 0
inline constexpr float highestCrowdLiftDb = 6.0f;     ///< how far it rises with no one speaking, from 0

/** Stores a value held to lo..hi (compared before it is narrowed to a float,
    so that a huge number lands on an end). One that is not a number is
    refused, as FiniteFloat refuses it (a send is a plain atomic). */
inline void storeHeld (std::atomic<float>& setting, double value, double lo, double hi) noexcept
{
    if (std::isfinite (value))
        setting.exchange ((float) (value < lo ? lo : (value > hi ? hi : value)));
}

/** A fader or send level. */
inline void setLevel (std::atomic<float>& level, double db) noexcept { storeHeld (level, db, lowestLevelDb, highestLevelDb); }

/** A pan or balance position, -1 left .. +1 right. */
inline void setPosition (std::atomic<float>& pan, double position) noexcept { storeHeld (pan, position, -1.0f, 1.0f); }

inline void setFader (Channel& channel, double db) noexcept { setLevel (channel.faderDb, db); }
inline void setFader (Bus& bus, double db) noexcept { setLevel (bus.faderDb, db); }
inline void setTrim (Channel& channel, double db) noexcept { storeHeld (channel.trimDb, db, lowestTrimDb, highestTrimDb); }
inline void setPan (Channel& channel, double position) noexcept { setPosition (channel.pan, position); }

/** The send to aux place `bus`; a place out of range changes nothing. */
inline void setSend (Channel& channel, int bus, double db) noexcept
{
    if (bus >= 0 && bus < numAuxBuses)
        setLevel (channel.sends[(size_t) bus], db);
}

/** Moves a level by deltaDb, held to the range. */
inline void moveLevel (std::atomic<float>& level, float deltaDb) noexcept { setLevel (level, level.load() + deltaDb); }
/** A channel's device input: 0 or more, or storedNumber (ChannelInput::own). */
inline void setInput (Channel& channel, int deviceInput) noexcept { channel.input.exchange (deviceInput); }
inline void setOwnInput (Channel& channel) noexcept { setInput (channel, storedNumber (ChannelInput::own)); }

/** A channel's direct output: 0 or more, or storedNumber (DirectOut::none). */
inline void setDirectOut (Channel& channel, int deviceOutput) noexcept { channel.directOut.exchange (deviceOutput); }
inline void clearDirectOut (Channel& channel) noexcept { setDirectOut (channel, storedNumber (DirectOut::none)); }

/** What a bus hears: a device input (0 or more) or one of the BusInput codes. */
inline void setBusInput (Bus& bus, int deviceInput) noexcept { bus.input.exchange (deviceInput); }
inline void setBusInput (Bus& bus, BusInput input) noexcept { setBusInput (bus, storedNumber (input)); }

/** A bus's device outputs, left then right: 0 or more, or
    storedNumber (BusOutput::none) for a side that goes nowhere. */
inline void setOutputs (Bus& bus, int left, int right) noexcept
{
    bus.outLeft.exchange (left);
    bus.outRight.exchange (right);
}
inline void clearOutputs (Bus& bus) noexcept { setOutputs (bus, storedNumber (BusOutput::none), storedNumber (BusOutput::none)); }
/** The right side alone: a bus made mono, or a pair that moves its right side. */
inline void setOutRight (Bus& bus, int deviceOutput) noexcept { bus.outRight.exchange (deviceOutput); }

/** An on/off setting: user keys and scenes reach a mute, solo, record arm,
    recall safe or effects-off flag through a pointer to it. */
inline void setSwitch (std::atomic<bool>& flag, bool on) noexcept { flag.exchange (on); }
inline void setMute (Channel& channel, bool on) noexcept { setSwitch (channel.mute, on); }
inline void setMute (Bus& bus, bool on) noexcept { setSwitch (bus.mute, on); }
inline void setSolo (Channel& channel, bool on) noexcept { setSwitch (channel.solo, on); }
inline void setArmed (Channel& channel, bool on) noexcept { setSwitch (channel.armed, on); }
inline void setRecallSafe (Channel& channel, bool on) noexcept { setSwitch (channel.recallSafe, on); }

/** A chain's effects switch: on, its inserts are passed by. */
inline void setEffectsOff (InsertChain& chain, bool off) noexcept { setSwitch (chain.fxOff, off); }

/** A channel's pair or a bus's width: a mono bus carries one signal on both sides. */
inline void setStereo (Channel& channel, bool stereo) noexcept { channel.stereo.exchange (stereo); }
inline void setStereo (Bus& bus, bool stereo) noexcept { bus.stereo.exchange (stereo); }

/** Whether the channels' sends to a bus are taken before their faders. */
inline void setPreFader (Bus& bus, bool pre) noexcept { bus.preFader.exchange (pre); }

/** Whether a channel's direct output is taken before its fader. */
inline void setDirectOutPre (Channel& channel, bool pre) noexcept { channel.directOutPre.exchange (pre); }

/** Where a channel's main feed goes: the main mix or a group's aux place. */
inline void setGroup (Channel& channel, ChannelGroup group) noexcept { channel.group.exchange (group); }
/** Whether an aux bus is a group: channels go into it and it feeds the main mix. */
inline void setGroup (Bus& bus, bool isGroup) noexcept { bus.group.exchange (isGroup); }

/** Whether a channel's sound keys the crowd mics down. */
inline void setCrowdKey (Channel& channel, CrowdKey key) noexcept { channel.crowdKey.exchange (key); }

/** A crowd mic's dip and lift, held to their ranges. */
inline void setCrowdDepth (Channel& channel, double db) noexcept { storeHeld (channel.crowdDepthDb, db, 0.0f, highestCrowdDepthDb); }
inline void setCrowdLift (Channel& channel, double db) noexcept { storeHeld (channel.crowdLiftDb, db, 0.0f, highestCrowdLiftDb); }

/** The focus role the user chose for a channel, automatic or a role. */
inline void setFocus (Channel& channel, focus::Role role) noexcept { channel.focus.exchange (role); }

/** The desk channel a channel mirrors (0: none). */
inline void setDeskChannel (Channel& channel, int deskChannel) noexcept { channel.deskChannel.exchange (deskChannel); }

/** Whether a channel feeds the main mix (or its group there). */
inline void setToMain (Channel& channel, bool on) noexcept { channel.toMain.exchange (on); }

/** A channel that hears nothing: its input setting is kept for when it hears again. */
inline void setNoInput (Channel& channel, bool on) noexcept { channel.noInput.exchange (on); }

/** The crowd mics' mode; the audio thread follows it from its next block. */
template <typename Engine>
void setCrowdMode (Engine& engine, CrowdMode mode) noexcept
{
    engine.crowdMode.exchange (storedNumber (mode));
}

/** Asks the audio thread to measure the crowd key for `seconds`: the
    seconds first, so that it finds them when it sees the learn begin. */
template <typename Engine>
void startCrowdLearn (Engine& engine, float seconds) noexcept
{
    engine.learnSeconds.exchange (seconds);
    engine.learnState.exchange (storedNumber (LearnState::learning));
}

/** Takes a crowd learn the audio thread finished, setting it back to idle:
    true once per finished learn. A learn still running is left to run, so
    the audio thread's own finish cannot be overwritten. */
template <typename Engine>
bool collectCrowdLearn (Engine& engine) noexcept
{
    int finished = storedNumber (LearnState::finished);
    return engine.learnState.compare_exchange_strong (finished, storedNumber (LearnState::idle));
}
} // namespace cindral::settings
