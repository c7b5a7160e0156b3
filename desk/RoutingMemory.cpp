/*
 * Turns the engine's routing into a ValueTree snapshot and back, and keeps such snapshots per
 * device key as XML. capture reads the engine's fields into a tree, and restore writes them back
 * through the settings functions before fixMissing fits them to the present interface. Memory
 * holds entries in order of setting, oldest first, each with a device key and at most one
 * snapshot. Stored text is checked as a whole on loading, while single values out of range are
 * replaced by defaults only in restore.
 */
#include "desk/RoutingMemory.h"

#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "reading/Numbers.h"
#include "reading/Reading.h"

#include <cmath>
#include <limits>

namespace cindral::autoroute
{
namespace ids
{
// These strings are the element and attribute names in the stored XML. Changing one means that
// text stored earlier is rejected or read back as defaults.
const juce::Identifier routing ("Routing");
const juce::Identifier channel ("Channel");
const juce::Identifier bus ("Bus");
const juce::Identifier index ("index");
const juce::Identifier input ("input");
const juce::Identifier toMain ("toMain");
const juce::Identifier direct ("directOut");
const juce::Identifier directPre ("directOutPre");
const juce::Identifier outL ("outLeft");
const juce::Identifier outR ("outRight");
const juce::Identifier count ("channelCount");
const juce::Identifier device ("device");
} // namespace ids

namespace
{
const juce::Identifier noInput ("noInput");
const juce::Identifier deviceEntry ("Device");
const juce::Identifier memoryRoot ("DeviceRouting");

juce::ValueTree busChild (const Bus& bus, int index)
{
    juce::ValueTree child (ids::bus);
    child.setProperty (ids::index, index, nullptr);
    child.setProperty (ids::outL, bus.outLeft.load(), nullptr);
    child.setProperty (ids::outR, bus.outRight.load(), nullptr);
    child.setProperty (ids::input, bus.input.load(), nullptr);
    return child;
}

// The range is tested on the double, so a value such as 3000000000 is refused before anything
// converts it to int.
bool isInteger (const juce::var& v)
{
    const auto d = reading::numberOf (v);
    return d.has_value() && std::isfinite (*d) && std::trunc (*d) == *d
           && *d >= (double) std::numeric_limits<int>::min() && *d <= (double) std::numeric_limits<int>::max();
}

/** A device position from a snapshot, or a setting's code from `lo` up (none, a
    channel's own input, a bus's sends); out of range reads as the default. */
int position (const juce::ValueTree& t, const juce::Identifier& name, int lo, int fallback)
{
    return reading::integerOr (t.getProperty (name), lo, maxDeviceChannels - 1, fallback);
}

/** A snapshot whose every known value is a number where a number belongs. */
bool isSound (const juce::ValueTree& snapshot)
{
    // Checks form, not range: an integer too large for a position passes here and becomes the
    // default in position. Absent properties pass too, as restore has a default for each, and
    // children of other types are ignored. The yes/no properties are not tested.
    if (! snapshot.hasType (ids::routing))
        return false;
    auto numbersOnly = [] (const juce::ValueTree& t, std::initializer_list<juce::Identifier> names) {
        for (const auto& name : names)
            if (t.hasProperty (name) && ! isInteger (t[name]))
                return false;
        return true;
    };
    if (! numbersOnly (snapshot, { ids::count }))
        return false;
    for (const auto& child : snapshot)
    {
        if (child.hasType (ids::channel) && ! numbersOnly (child, { ids::index, ids::input, ids::direct }))
            return false;
        if (child.hasType (ids::bus) && ! numbersOnly (child, { ids::index, ids::outL, ids::outR, ids::input }))
            return false;
    }
    return true;
}
} // namespace

juce::ValueTree capture (const AudioEngine& engine)
{
    juce::ValueTree snapshot (ids::routing);
    snapshot.setProperty (ids::count, engine.channelCount.load(), nullptr);
    // Every channel record is stored, not just those within channelCount, so settings of channels
    // beyond the count come back as well.
    for (int c = 0; c < numChannelRecords; ++c)
    {
        const auto& ch = *engine.channels[(size_t) c];
        juce::ValueTree child (ids::channel);
        child.setProperty (ids::index, c, nullptr);
        child.setProperty (ids::input, ch.input.load(), nullptr);
        child.setProperty (noInput, ch.noInput.load(), nullptr);
        child.setProperty (ids::toMain, ch.toMain.load(), nullptr);
        child.setProperty (ids::direct, ch.directOut.load(), nullptr);
        child.setProperty (ids::directPre, ch.directOutPre.load(), nullptr);
        snapshot.appendChild (child, nullptr);
    }
    // Main L/R has no place among the mixes, so it is stored under index -1, which restore looks
    // for.
    snapshot.appendChild (busChild (engine.mainBus, -1), nullptr);
    // Inactive mixes are left out, so a later restore does not touch them.
    for (int place = 0; place < numAuxBuses; ++place)
        if (const auto& bus = engine.auxBuses[(size_t) place]; bus != nullptr && bus->active.load())
            snapshot.appendChild (busChild (*bus, place), nullptr);
    return snapshot;
}

void restore (AudioEngine& engine, const juce::ValueTree& snapshot, int inputs, int outputs)
{
    if (! snapshot.isValid() || ! snapshot.hasType (ids::routing))
        return;

    // A missing or out-of-range count becomes 0, which routeAsMixer treats as no count set,
    // meaning all inputs of the interface.
    engine.setChannelCount (reading::integerOr (snapshot.getProperty (ids::count), 0, numChannelRecords, 0));
    for (const auto& child : snapshot)
    {
        if (child.hasType (ids::channel))
        {
            // A channel without a usable index is skipped; falling back to 0 instead would
            // overwrite the first channel.
            const int index = reading::integerOr (child.getProperty (ids::index), 0, numChannelRecords - 1, -1);
            if (index < 0)
                continue;
            auto& ch = *engine.channels[(size_t) index];
            settings::setInput (ch, position (child, ids::input, storedNumber (ChannelInput::own), storedNumber (ChannelInput::own)));
            settings::setNoInput (ch, (bool) child.getProperty (noInput, false));
            // Channels feed Main L/R by default, unlike the other two switches, so a snapshot
            // lacking this property keeps them audible in the mix.
            settings::setToMain (ch, (bool) child.getProperty (ids::toMain, true));
            settings::setDirectOut (ch, position (child, ids::direct, storedNumber (DirectOut::none), storedNumber (DirectOut::none)));
            settings::setDirectOutPre (ch, (bool) child.getProperty (ids::directPre, false));
        }
        else if (child.hasType (ids::bus))
        {
            // The fallback is -2 because -1 is a real value here: a damaged index must not be
            // taken for Main L/R.
            const int index = reading::integerOr (child.getProperty (ids::index), -1, numAuxBuses - 1, -2);
            Bus* bus = index == -1 ? &engine.mainBus : engine.auxBus (index);
            // Restoring sets up mixes that are active now and does not bring back one that has
            // since been removed.
            if (bus == nullptr || ! bus->active.load())
                continue;
            const int none = storedNumber (BusOutput::none);
            settings::setOutputs (*bus, position (child, ids::outL, none, none), position (child, ids::outR, none, none));
            settings::setBusInput (*bus, position (child, ids::input, storedNumber (BusInput::sends), storedNumber (BusInput::sends)));
        }
    }
    // Must come last: position accepts anything up to maxDeviceChannels - 1, whatever this
    // interface has. This call pulls such values back into range and also sends the engine's
    // change message, which restore itself does not do.
    fixMissing (engine, inputs, outputs);
}

// A ValueTree is a reference to shared data, so a copied Memory shares its entries with the one it
// was copied from.
Memory::Memory() : root (memoryRoot) {}

Memory Memory::fromXmlString (const juce::String& xmlText)
{
    Memory memory;
    const auto xml = reading::xmlFromText (xmlText, reading::limits::routingMemory).element;
    if (xml == nullptr)
        return memory;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.hasType (memoryRoot))
        return memory;

    // Taken whole or not at all: one foreign entry means the text is not ours.
    for (const auto& entry : tree)
        if (! entry.hasType (deviceEntry) || ! entry.hasProperty (ids::device) || entry.getNumChildren() > 1
            || (entry.getNumChildren() == 1 && ! isSound (entry.getChild (0))))
            return memory;

    // Text with more entries than allowed is still accepted; the oldest, at the front, go first.
    while (tree.getNumChildren() > maxEntries)
        tree.removeChild (0, nullptr);
    memory.root = tree;
    return memory;
}

// An invalid tree means either that the key is unknown or that its entry was set without a
// snapshot. The copy keeps callers from changing the stored one.
juce::ValueTree Memory::get (const juce::String& key) const
{
    const auto entry = root.getChildWithProperty (ids::device, key);
    if (! entry.isValid() || entry.getNumChildren() == 0)
        return {};
    return entry.getChild (0).createCopy();
}

void Memory::set (const juce::String& key, const juce::ValueTree& snapshot)
{
    // Removing the old entry first keeps one entry per key and moves a key that is set again to
    // the end, away from the next removal. With 24 entries, a new key makes 25 and child 0 is
    // dropped.
    forget (key);
    juce::ValueTree entry (deviceEntry);
    entry.setProperty (ids::device, key, nullptr);
    // A ValueTree can have only one parent, so a copy is attached and the caller's snapshot stays
    // free. An invalid snapshot still leaves an entry for the key, which takes up one of the
    // places.
    if (snapshot.isValid())
        entry.appendChild (snapshot.createCopy(), nullptr);
    root.appendChild (entry, nullptr);
    while (root.getNumChildren() > maxEntries)
        root.removeChild (0, nullptr);
}

void Memory::forget (const juce::String& key)
{
    const auto entry = root.getChildWithProperty (ids::device, key);
    if (entry.isValid())
        root.removeChild (entry, nullptr);
}

juce::String Memory::toXmlString() const
{
    if (! root.isValid())
        return {};
    const auto xml = root.createXml();
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}
} // namespace cindral::autoroute
