/*
 * Runs a fixed row of assignable keys that switch mixer settings, send tempos to delay plug-ins,
 * or pass the press on to the window through a callback. A press first splits off the callback
 * kinds, then the kinds with their own action, and treats what is left as on/off switches whose
 * next state comes from isLit. Release undoes a held press for the kinds it lists. Plug-ins are
 * found by uid at the moment of use, so no slot pointer is kept between calls. The keys convert to
 * and from a ValueTree, and onChange tells the listener when a key or its effect may look
 * different.
 */
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "reading/Numbers.h"

#include <cmath>
#include <limits>

namespace cindral
{
// The order must match the Kind enum, because toTree uses the kind's value as an index here. The
// ids are what a saved tree holds and fromTree looks for, so changing one makes older trees fall
// back to the plugins kind.
const std::array<UserKey::KindInfo, 22> UserKey::kinds { {
    { Kind::plugins, "plugins", "Turn plug-ins off / on" },
    { Kind::tap, "tap", "Delay tap" },
    { Kind::channelFx, "channelFx", "All plug-ins on some channels" },
    { Kind::masterFx, "masterFx", "Master effects off / on" },
    { Kind::setTempo, "setTempo", "Set a tempo" },
    { Kind::mute, "mute", "Mute channels" },
    { Kind::solo, "solo", "Solo a channel" },
    { Kind::arm, "arm", "Arm for recording" },
    { Kind::recallSafe, "recallSafe", "Recall safe" },
    { Kind::mainOnOff, "mainOnOff", "Main L/R on / off" },
    { Kind::openPlugin, "openPlugin", "Open a plug-in" },
    { Kind::sceneGo, "sceneGo", "Next scene (GO)" },
    { Kind::sceneBack, "sceneBack", "Previous scene" },
    { Kind::sceneRecall, "sceneRecall", "Recall a scene" },
    { Kind::sceneUpdate, "sceneUpdate", "Update this scene" },
    { Kind::mixOnFaders, "mixOnFaders", "Show a mix on the faders" },
    { Kind::record, "record", "Record start / stop" },
    { Kind::marker, "marker", "Add a marker" },
    { Kind::openWindow, "openWindow", "Open a window" },
    { Kind::select, "select", "Select the next / previous channel" },
    { Kind::midiOut, "midiOut", "Send MIDI" },
    { Kind::crowd, "crowd", "Crowd mics: follow / hold / up" },
} };

// Tests one unbroken stretch of the enum, from openPlugin to midiOut, so a kind's position in the
// enum decides who carries it out. crowd stands after midiOut and is therefore handled here on the
// engine.
bool UserKey::isCallerKind (Kind k) noexcept
{
    const int v = (int) k;
    return v >= (int) Kind::openPlugin && v <= (int) Kind::midiOut;
}

juce::String UserKey::midiText() const
{
    juce::String text;

    if (midi == 1)
    {
        // Octave 3 is given to middle C, so note 60 reads "C3". A number outside 0..127 leaves the
        // text empty, which also drops the channel suffix below.
        if (midiNumber >= 0 && midiNumber <= 127)
            text = juce::MidiMessage::getMidiNoteName (midiNumber, true, true, 3);
    }
    else if (midi == 2)
    {
        text = "CC " + juce::String (midiNumber);
    }
    else if (midi == 3)
    {
        // Programs are stored from 0 but shown from 1: a stored 0 reads "PC 1".
        text = "PC " + juce::String (midiNumber + 1);
    }

    // Channel 1 is the unmarked case, so controller 20 reads "CC 20" on channel 1 and "CC 20 ch 2"
    // on channel 2.
    if (text.isNotEmpty() && midiChannel != 1)
        text << " ch " << midiChannel;

    return text;
}

bool UserKey::isUnused() const
{
    // toTree skips a key that passes this test, so a setting that must survive saving on its own
    // has to be part of the condition.
    return kind == Kind::plugins && name.isEmpty() && plugins.isEmpty() && taps.empty()
        && midi == 0 && fKey == 0;
}

//==============================================================================
namespace
{
    struct IntRange { int lo, hi; };
    // Sets no limit tighter than int itself. Users of a stored number check it where it matters,
    // as inUse does for channels and busFxFlag for buses.
    constexpr IntRange anyInt { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() };

    /** A whole number from a stored key; the default when it is not one. */
    int whole (const juce::ValueTree& tree, const char* name, int fallback)
    {
        return reading::integerOr (tree.getProperty (name), anyInt.lo, anyInt.hi, fallback);
    }

    /** A finite number from a stored key; the default when it is not one. */
    double decimal (const juce::ValueTree& tree, const char* name, double fallback)
    {
        const auto d = reading::numberOf (tree.getProperty (name));
        // Infinity and NaN are replaced too, since either would spread through the tempo
        // arithmetic.
        return d.has_value() && std::isfinite (*d) ? *d : fallback;
    }

    // The single mapping from a channel kind to its live switch, shared by press, release and
    // isLit so that all three agree. It yields null for kinds that don't act on channels, and its
    // cases must cover the same kinds as isChannelKind.
    std::atomic<bool>* channelFlag (Channel& ch, UserKey::Kind kind)
    {
        switch (kind)
        {
            case UserKey::Kind::channelFx:  return &ch.chain.fxOff;
            case UserKey::Kind::mute:       return &ch.mute;
            case UserKey::Kind::solo:       return &ch.solo;
            case UserKey::Kind::arm:        return &ch.armed;
            case UserKey::Kind::recallSafe: return &ch.recallSafe;
            default:                        return nullptr;
        }
    }

    bool isChannelKind (UserKey::Kind kind)
    {
        return kind == UserKey::Kind::channelFx || kind == UserKey::Kind::mute || kind == UserKey::Kind::solo
            || kind == UserKey::Kind::arm || kind == UserKey::Kind::recallSafe;
    }

    /** A channel number from a key's list that names a channel in use. Lists
        come from files, so a number below 0 is as possible as one too high. */
    bool inUse (const AudioEngine& engine, int channel)
    {
        // The second upper bound guards the array index even if the active count were larger than
        // the number of records.
        return channel >= 0 && channel < engine.activeChannelCount.load() && channel < numChannelRecords;
    }

    /** The chain a masterFx key switches: the main bus for a negative target,
        an aux bus place for 0..7, and none for anything else, so a key read
        from a file can never reach outside the engine's buses. */
    std::atomic<bool>* busFxFlag (AudioEngine& engine, int target)
    {
        if (target < 0)
            return &engine.mainBus.chain.fxOff;
        if (target < numAuxBuses)
            return &engine.auxBuses[(size_t) target]->chain.fxOff;
        return nullptr;
    }

    // Uids that match no slot now are passed over, so a list may still name a plug-in that has
    // been removed.
    void setBypassOfListed (AudioEngine& engine, const juce::StringArray& uids, bool bypass)
    {
        for (auto& uid : uids)
            if (auto* slot = UserKeys::find (engine, uid))
                slot->bypassed.exchange (bypass);
    }
} // namespace

void UserKeys::changed() const
{
    if (onChange)
        onChange();
}

void UserKeys::press (AudioEngine& engine, int index, double nowMs)
{
    // An index outside the row is pulled to the nearest key rather than refused: 9 acts on key 7,
    // and -1 on key 0.
    index = keyIndex (index);
    auto& key = keys[(size_t) index];
    using K = UserKey::Kind;

    if (UserKey::isCallerKind (key.kind))
    {
        // The flag tells the callback a press from a release; release sends the same index with
        // false, whether or not hold is set.
        if (uiAction)
            uiAction (index, true);
        changed();
        return;
    }

    switch (key.kind)
    {
        case K::plugins:
        {
            // The plugins kind flips its own remembered flag instead of reading the slots, so a
            // bypass changed elsewhere doesn't alter what the next press does. True means
            // bypassed.
            const bool newState = key.hold ? true : ! key.off;
            setBypassOfListed (engine, key.plugins, newState);
            key.off = newState;
            changed();
            return;
        }
        case K::tap:
            tap (engine, index, nowMs);
            return;
        case K::setTempo:
            setTempo (engine, index, key.fixedBpm);
            return;
        case K::crowd:
        {
            // Target 3 toggles: follow becomes up, and any other mode becomes follow. Other
            // targets choose one mode, so pressing such a key twice leaves the same mode set.
            if (key.target == 3)
                settings::setCrowdMode (engine, engine.crowdMode.load() == storedNumber (CrowdMode::follow) ? CrowdMode::up : CrowdMode::follow);
            else
                settings::setCrowdMode (engine, crowdModeFromNumber (key.target));
            changed();
            return;
        }
        default:
            break;
    }

    // A hold key always switches on, and release switches it off. Otherwise the press inverts
    // isLit, which needs every listed channel on: with channel 3 muted and 5 not, the first press
    // mutes both and the second unmutes both.
    const bool newState = key.hold ? true : ! isLit (engine, index);

    if (isChannelKind (key.kind))
    {
        for (int n : key.channels)
            if (inUse (engine, n))
                if (auto* flag = channelFlag (*engine.channels[(size_t) n], key.kind))
                    settings::setSwitch (*flag, newState);
    }
    else if (key.kind == K::masterFx)
    {
        if (auto* flag = busFxFlag (engine, key.target))
            settings::setSwitch (*flag, newState);
    }
    else if (key.kind == K::mainOnOff)
    {
        settings::setMute (engine.mainBus, newState);
    }

    changed();
}

void UserKeys::release (AudioEngine& engine, int index)
{
    index = keyIndex (index);
    auto& key = keys[(size_t) index];
    using K = UserKey::Kind;

    if (UserKey::isCallerKind (key.kind))
    {
        if (uiAction)
            uiAction (index, false);
        return;
    }

    // Without hold the press has already done the whole job, so letting go must not undo it.
    if (! key.hold)
        return;

    switch (key.kind)
    {
        case K::channelFx:
        case K::mute:
        case K::solo:
            // The flag can be used without a null test because the three kinds that reach this
            // loop all have one in channelFlag.
            for (int n : key.channels)
                if (inUse (engine, n))
                    settings::setSwitch (*channelFlag (*engine.channels[(size_t) n], key.kind), false);
            break;
        case K::masterFx:
            if (auto* flag = busFxFlag (engine, key.target))
                settings::setSwitch (*flag, false);
            break;
        case K::mainOnOff:
            settings::setMute (engine.mainBus, false);
            break;
        case K::plugins:
            // If the flag was cleared while the key was down, for example by reset, there is no
            // bypass left to undo.
            if (! key.off)
                return;
            setBypassOfListed (engine, key.plugins, false);
            key.off = false;
            break;
        default:
            return;
    }

    changed();
}

bool UserKeys::isLit (const AudioEngine& engine, int index) const
{
    index = keyIndex (index);
    const auto& key = keys[(size_t) index];
    auto& eng = const_cast<AudioEngine&> (engine);  // only atomics are read
    using K = UserKey::Kind;

    if (UserKey::isCallerKind (key.kind))
        return uiIsLit ? uiIsLit (index) : false;

    switch (key.kind)
    {
        // Reports the key's own flag, matching what press flips, not the bypass state of the
        // slots.
        case K::plugins:
            return key.off;
        case K::tap:
        case K::setTempo:
            return false;
        case K::masterFx:
        {
            auto* flag = busFxFlag (eng, key.target);
            return flag != nullptr && flag->load();
        }
        case K::mainOnOff:
            return engine.mainBus.mute.load();
        case K::crowd:
            return key.target == 3 ? engine.crowdMode.load() == storedNumber (CrowdMode::follow)
                                   : engine.crowdMode.load() == storedNumber (crowdModeFromNumber (key.target));
        default:
            break;
    }

    // Counts the listed channels that are in use, so that a list with none of them reads as unlit
    // instead of counting as "all on".
    int examined = 0;
    for (int n : key.channels)
    {
        if (! inUse (engine, n))
            continue;
        ++examined;
        // Only the channel kinds get past the switch above, so channelFlag can't return null here.
        // A new kind without a case above would break that.
        if (! channelFlag (*eng.channels[(size_t) n], key.kind)->load())
            return false;
    }
    return examined > 0;
}

InsertSlot* UserKeys::find (AudioEngine& engine, const juce::String& uid, int* chainId, int* position)
{
    // An empty uid means nothing was chosen, and must not match a slot whose own uid is empty.
    if (uid.isEmpty())
        return nullptr;

    // Returns the first match in a chain and writes the outputs only then, so on failure the
    // caller's variables keep their old values.
    auto search = [&] (InsertChain& chain, int id) -> InsertSlot*
    {
        for (int i = 0; i < chain.getNumSlots(); ++i)
        {
            if (auto* slot = chain.getSlot (i); slot != nullptr && slot->uid == uid)
            {
                if (chainId != nullptr)
                    *chainId = id;
                if (position != nullptr)
                    *position = i;
                return slot;
            }
        }
        return nullptr;
    };

    // Clamped so the loop stays within the channel array whatever count the engine reports.
    const int inUseCount = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int n = 0; n < inUseCount; ++n)
        if (auto* slot = search (engine.channels[(size_t) n]->chain, chainid::forChannel (n)))
            return slot;

    for (int b = 0; b < numAuxBuses; ++b)
        if (engine.auxBuses[(size_t) b]->active.load())
            if (auto* slot = search (engine.auxBuses[(size_t) b]->chain, chainid::forAuxBus (b)))
                return slot;

    return search (engine.mainBus.chain, chainid::mainBus);
}

//==============================================================================
void UserKeys::tap (AudioEngine& engine, int index, double nowMs)
{
    auto& times = keys[(size_t) index].tapTimes;

    // Two seconds between taps would be 30 BPM, under the 40 BPM minimum, so a longer gap can only
    // be the start of a new count.
    if (! times.empty() && nowMs - times.back() > 2000.0)
        times.clear();

    times.push_back (nowMs);
    // Keeps the five latest taps, which is four intervals, so the average follows a change of
    // speed within a few taps.
    while (times.size() >= 6)
        times.erase (times.begin());

    if (times.size() < 2)
    {
        changed();
        return;
    }

    // The average interval needs only the first and last times: taps at 0, 500 and 1000 ms give
    // 1000 / 2 = 500 ms, which is 120 BPM. Equal times give a tempo of 0, which the range test
    // below turns away.
    const double interval = (times.back() - times.front()) / (double) (times.size() - 1);
    const double tempo = interval > 0.0 ? 60000.0 / interval : 0.0;

    // A result out of range is dropped, not clamped: two hits 100 ms apart would mean 600 BPM, and
    // the key keeps its previous tempo. The taps stay in the list for the next average.
    if (tempo < minBpm || tempo > maxBpm)
    {
        changed();
        return;
    }

    // Rounds to a tenth, so 117.647 becomes 117.6. setTempo also calls changed, which is why this
    // path doesn't.
    setTempo (engine, index, std::round (tempo * 10.0) / 10.0);
}

void UserKeys::setTempo (AudioEngine& engine, int index, double bpm)
{
    auto& key = keys[keyIndex (index)];
    // A finite tempo is clamped, so 500 becomes 240, while NaN or infinity keeps the previous one.
    // The tempo is stored before any sending and so is kept even when no target can be reached.
    key.bpm = std::isfinite (bpm) ? juce::jlimit (minBpm, maxBpm, bpm) : key.bpm;

    for (const auto& target : key.taps)
    {
        auto* slot = find (engine, target.uid);
        if (slot == nullptr || slot->plugin == nullptr || target.param < 0)
            continue;
        if (slot->sandboxed != nullptr && slot->sandboxed->hasFailed())
            continue;

        // A delay time is the note length in beats times the length of one beat: 0.75 at 120 BPM
        // gives 0.75 * 500 = 375 ms. A tempo parameter gets the BPM figure unchanged.
        const double value = target.ms ? target.note * 60000.0 / key.bpm : key.bpm;
        if (sendTempo)
            sendTempo (*slot, target.param, value, target.ms);
    }

    changed();
}

void UserKeys::reset()
{
    for (auto& key : keys)
        key = UserKey();
    changed();
}

//==============================================================================
juce::ValueTree UserKeys::toTree() const
{
    juce::ValueTree tree ("UserKeys");

    // Skipped keys leave gaps, so each stored key carries its index and fromTree relies on that,
    // not on the order of the children. Tap times and the last-hit times are passing state and are
    // not stored.
    for (int i = 0; i < numKeys; ++i)
    {
        const auto& key = keys[(size_t) i];
        if (key.isUnused())
            continue;

        const int kindValue = (int) key.kind;
        const char* kindId = kindValue >= 0 && kindValue < (int) UserKey::kinds.size()
                               ? UserKey::kinds[(size_t) kindValue].id : "plugins";

        juce::StringArray channelText;
        for (int n : key.channels)
            channelText.add (juce::String (n));

        juce::ValueTree k ("Key");
        k.setProperty ("index", i, nullptr)
         .setProperty ("name", key.name, nullptr)
         .setProperty ("kind", juce::String (kindId), nullptr)
         .setProperty ("channels", channelText.joinIntoString (","), nullptr)
         .setProperty ("target", key.target, nullptr)
         .setProperty ("pluginUid", key.pluginUid, nullptr)
         .setProperty ("fixedBpm", key.fixedBpm, nullptr)
         .setProperty ("colour", (key.colour >> 24) == 0 ? juce::String()
                                                          : juce::String::toHexString ((juce::uint32) key.colour), nullptr)
         .setProperty ("fKey", key.fKey, nullptr)
         .setProperty ("outDevice", key.outDevice, nullptr)
         .setProperty ("outType", key.outType, nullptr)
         .setProperty ("outChannel", key.outChannel, nullptr)
         .setProperty ("outNumber", key.outNumber, nullptr)
         .setProperty ("outValue", key.outValue, nullptr)
         .setProperty ("ignoreRepeatMs", key.ignoreRepeatMs, nullptr)
         .setProperty ("minVelocity", key.minVelocity, nullptr)
         .setProperty ("selfSwitching", key.selfSwitching, nullptr)
         .setProperty ("hold", key.hold, nullptr)
         .setProperty ("plugins", key.plugins.joinIntoString (","), nullptr)
         .setProperty ("off", key.off, nullptr)
         .setProperty ("bpm", key.bpm, nullptr)
         .setProperty ("midi", key.midi, nullptr)
         .setProperty ("midiChannel", key.midiChannel, nullptr)
         .setProperty ("midiNumber", key.midiNumber, nullptr);

        for (const auto& t : key.taps)
        {
            juce::ValueTree d ("Delay");
            d.setProperty ("uid", t.uid, nullptr)
             .setProperty ("param", t.param, nullptr)
             .setProperty ("paramName", t.paramName, nullptr)
             .setProperty ("ms", t.ms, nullptr)
             .setProperty ("note", t.note, nullptr);
            k.appendChild (d, nullptr);
        }

        tree.appendChild (k, nullptr);
    }

    return tree;
}

void UserKeys::fromTree (const juce::ValueTree& tree)
{
    // Clears the row first, so a key absent from the tree ends up fresh instead of keeping its
    // earlier settings.
    for (auto& key : keys)
        key = UserKey();

    for (const auto& child : tree)
    {
        const int index = reading::integerOr (child.getProperty ("index"), 0, numKeys - 1, -1);
        // A child without a usable index is ignored and the rest are still read.
        if (index < 0 || index >= numKeys)
            continue;

        UserKey key;
        key.name = child.getProperty ("name", juce::String()).toString();

        const auto kindId = child.getProperty ("kind", "plugins").toString();
        // An id that matches no entry leaves the kind at its default, plugins.
        for (const auto& info : UserKey::kinds)
            if (kindId == info.id)
                key.kind = info.kind;

        for (const auto& piece : juce::StringArray::fromTokens (child.getProperty ("channels").toString(), ",", {}))
            if (piece.isNotEmpty())
                key.channels.push_back (reading::integerOr (piece, anyInt.lo, anyInt.hi, 0));

        key.target = whole (child, "target", -1);
        key.pluginUid = child.getProperty ("pluginUid", juce::String()).toString();
        key.fixedBpm = decimal (child, "fixedBpm", 120.0);

        const auto colourText = child.getProperty ("colour").toString();
        key.colour = colourText.isNotEmpty() ? (std::uint32_t) colourText.getHexValue32() : 0u;

        key.fKey = whole (child, "fKey", 0);
        key.outDevice = child.getProperty ("outDevice", juce::String()).toString();
        key.outType = whole (child, "outType", 2);
        key.outChannel = whole (child, "outChannel", 1);
        key.outNumber = whole (child, "outNumber", 0);
        key.outValue = whole (child, "outValue", 127);
        key.ignoreRepeatMs = whole (child, "ignoreRepeatMs", 80);
        key.minVelocity = whole (child, "minVelocity", 1);
        key.selfSwitching = child.getProperty ("selfSwitching", false);
        key.hold = child.getProperty ("hold", false);

        for (const auto& piece : juce::StringArray::fromTokens (child.getProperty ("plugins").toString(), ",", {}))
            if (piece.trim().isNotEmpty())
                key.plugins.add (piece);

        // Restores only the key's own flag; with no engine at hand, this method leaves the bypass
        // of the slots alone.
        key.off = child.getProperty ("off", false);
        key.bpm = decimal (child, "bpm", 120.0);
        key.midi = whole (child, "midi", 0);
        key.midiChannel = whole (child, "midiChannel", 1);
        key.midiNumber = whole (child, "midiNumber", 0);

        for (const auto& d : child)
        {
            UserKey::Tap t;
            t.uid = d.getProperty ("uid", juce::String()).toString();
            t.param = whole (d, "param", -1);
            t.paramName = d.getProperty ("paramName", juce::String()).toString();
            t.ms = d.getProperty ("ms", true);
            t.note = decimal (d, "note", 1.0);
            key.taps.push_back (t);
        }

        // The key is replaced as a whole once it is fully read, so if two children share an index,
        // the later one wins with nothing mixed in from the first.
        keys[(size_t) index] = std::move (key);
    }

    // Called once after all keys are in place, so the listener doesn't see a half-loaded row.
    changed();
}
} // namespace cindral
