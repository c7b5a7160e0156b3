#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
class AudioEngine;
class InsertSlot;
}

/** The pieces channel insertion and removal are made of. Internal to the
    channel operations; declared here so that both halves share them. */
namespace cindral::channelops
{
/** One channel taken out of its record while the records around it move. */
struct Held
{
    juce::ValueTree settings;   ///< a "Channel" element without inserts, "input" always explicit
    bool stereo = false;
    OutWidth outputWidth = OutWidth::followsInput;
    bool fxOff = false;         ///< travels with the channel: its effects stay off where it lands
    std::vector<std::unique_ptr<InsertSlot>> slots;  ///< in chain order; deleted unless put back

    Held() = default;
    Held (Held&&) noexcept = default;
    Held& operator= (Held&&) noexcept = default;
    ~Held();
};

/** Old channel index to new, negative for a channel that no longer exists. */
using Mapping = std::function<int (int)>;

/** Takes channel `index` out of its record, plug-in slots included. */
Held take (AudioEngine& engine, int index);

/** Puts a held channel into record `index`; its slots are consumed. */
void put (AudioEngine& engine, int index, Held& held);

/** Puts held channels into the records from `first` on. Pairing a record
    with the next one forgets the keys taken from that next record, which at
    this point still names a channel of the old layout; every slot's keys
    are kept across the puts so that no key of an unmoved channel is lost. */
void putAll (AudioEngine& engine, int first, std::vector<Held>& held);

/** Renumbers sidechain keys, user keys and scene channel entries in one step. */
void remap (AudioEngine& engine, const Mapping& mapping);

/** The common end of every layout change: channels whose input is their own
    index follow it again; focus roles, latency, keys and a change message. */
void finish (AudioEngine& engine);
} // namespace cindral::channelops
