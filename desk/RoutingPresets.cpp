/*
 * Rewrites the engine's channel and bus routing for a given number of device inputs and outputs.
 * routeAsInserts and routeAsMixer set up a whole layout, while fixMissing changes only what points
 * outside the interface. Each call starts a new Occupancy, in which channels or Main L/R claim
 * outputs before the mixes look for free ones, so the order of the steps decides who gets which
 * output. Positions are zero-based throughout and become one-based only in the texts for the user.
 */
#include "desk/RoutingPresets.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

#include <bitset>

namespace cindral::autoroute
{
namespace
{
/** The device outputs taken during one operation. */
class Occupancy
{
public:
    // The upper limit equals the size of the bitset, so any output below count is a valid bit.
    explicit Occupancy (int outputs) : count (juce::jlimit (0, 128, outputs)) {}

    // The range test has to come first, as the bitset's index operator does not check bounds.
    // Outputs outside the interface count as not free.
    bool isFree (int output) const { return output >= 0 && output < count && ! taken[(size_t) output]; }
    void take (int output)
    {
        if (output >= 0 && output < count)
            taken.set ((size_t) output);
    }

    /** The lowest free output, or the lowest free even-aligned pair; -1 when none. */
    int find (bool pair) const
    {
        // Pairs start on even positions, so with 5 outputs only 0-1 and 2-3 are tried and output 4
        // is left for a mono mix.
        if (pair)
        {
            for (int k = 0; k + 1 < count; k += 2)
                if (isFree (k) && isFree (k + 1))
                    return k;
            return -1;
        }
        for (int k = 0; k < count; ++k)
            if (isFree (k))
                return k;
        return -1;
    }

    void takeMix (int first, bool pair)
    {
        take (first);
        if (pair)
            take (first + 1);
    }

    const int count;

private:
    std::bitset<128> taken;
};

juce::String outName (int output, bool pair)
{
    // Position 4 as a pair reads "Outputs 5-6".
    return pair ? "Outputs " + juce::String (output + 1) + "-" + juce::String (output + 2)
                : "Output " + juce::String (output + 1);
}

bool needsPair (const Bus& bus) { return bus.isMain || bus.stereo.load(); }

juce::String mixName (const Bus& bus, int place)
{
    return bus.name.isNotEmpty() ? bus.name : "Bus " + juce::String (place + 1);
}

/** Writes a mix's outputs from the first output found (-1: none). */
void placeMix (Bus& bus, int first, bool pair)
{
    // A mono mix gets the same output on both sides.
    settings::setOutputs (bus, first, first < 0 ? storedNumber (BusOutput::none) : (pair ? first + 1 : first));
}
} // namespace

Result routeAsInserts (AudioEngine& engine, int inputs, int outputs)
{
    // The limit also bounds the loop below, which uses the input number as an index into the
    // channel records.
    inputs = juce::jlimit (0, 128, inputs);
    outputs = juce::jlimit (0, 128, outputs);
    Result result;
    Occupancy used (outputs);

    // Zero drops any count set by the user, so the channels follow the interface's inputs.
    engine.setChannelCount (0);

    for (int c = 0; c < inputs; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        // The right half of a stereo pair is handled with its left channel; treating it alone
        // would count the pair twice.
        if (ch.pairedRight.load())
            continue;
        settings::setOwnInput (ch);
        settings::setNoInput (ch, false);
        // The channel returns on its own output, so it must not also feed Main L/R.
        settings::setToMain (ch, false);
        settings::setArmed (ch, true);
        ++result.channels;

        const bool stereo = ch.stereo.load();
        // A stereo channel needs its neighbour as well: at position 7 with 8 outputs, 7 + 1 is not
        // below 8, so it gets no return.
        if (c + (stereo ? 1 : 0) < outputs)
        {
            settings::setDirectOut (ch, c);
            settings::setDirectOutPre (ch, true);
            used.takeMix (c, stereo);
            ++result.returned;
        }
        else
        {
            settings::clearDirectOut (ch);
        }
    }
    // Records past the last input could still hold direct outs from an earlier routing, which
    // would play on outputs handed to others here.
    for (int c = inputs; c < numChannelRecords; ++c)
    {
        settings::clearDirectOut (*engine.channels[(size_t) c]);
        settings::setOwnInput (*engine.channels[(size_t) c]);
    }

    // A stereo pair counts as one channel in both figures. With 16 mono inputs and 8 outputs the
    // note names 8 channels.
    if (result.channels > result.returned)
        result.notes.add (juce::String (result.channels - result.returned)
                          + " channel(s) have no output to return on (the interface has " + juce::String (outputs)
                          + " outputs), so they are processed but not sent back.");

    settings::setBusInput (engine.mainBus, BusInput::nothing);
    settings::clearOutputs (engine.mainBus);

    for (int place = 0; place < numAuxBuses; ++place)
    {
        auto* bus = engine.auxBus (place);
        if (bus == nullptr || ! bus->active.load())
            continue;
        const bool pair = needsPair (*bus);
        const int old = bus->outLeft.load();
        // A mix stays where it is if its outputs exist and no channel or earlier mix has them.
        // Unlike find, this also accepts a pair starting on an odd position.
        const bool keep = old >= 0 && old + (pair ? 1 : 0) < outputs && used.isFree (old) && (! pair || used.isFree (old + 1));
        if (keep)
        {
            used.takeMix (old, pair);
            // Only the left output was looked at, so the right one is set to the neighbour that
            // has just been claimed.
            if (pair)
                settings::setOutRight (*bus, old + 1);
            continue;
        }

        // With 8 mono inputs and 12 outputs the channels hold 0 to 7, so a stereo mix that was on
        // 0 moves to 8 and the note says "Outputs 9-10".
        const int found = used.find (pair);
        used.takeMix (found, pair);
        placeMix (*bus, found, pair);
        // A mix that had no output before and gets one now is placed without a note, since nothing
        // moved.
        if (found < 0)
            result.notes.add (mixName (*bus, place) + " has no output left, so it is switched off.");
        else if (old >= 0)
            result.notes.add (mixName (*bus, place) + " moved to " + outName (found, pair) + ".");
    }

    result.summary = "Routed " + juce::String (result.channels)
                   + " channels 1 to 1: channel N comes in on input N, goes through its plug-ins and goes back on output N. Main L/R is off.";
    engine.sendChangeMessage();
    return result;
}

Result routeAsMixer (AudioEngine& engine, int inputs, int outputs)
{
    Result result;
    Occupancy used (outputs);

    // The count the summary gives is of the strips the user sees: the
    // channels in use on this interface (all of its inputs unless a count
    // was set), each with an input to hear.
    const int requested = engine.channelCount.load();
    // With 32 inputs, a set count of 16 gives 16, a count of 48 gives 32, and 0 gives all 32.
    const int inUse = juce::jmin (inputs, requested > 0 ? requested : inputs);
    // All records are reset, not only those in use, so no old direct out or input choice remains
    // further up. The limit applies to the count alone.
    for (int c = 0; c < numChannelRecords; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        settings::setOwnInput (ch);
        settings::setNoInput (ch, false);
        settings::clearDirectOut (ch);
        settings::setDirectOutPre (ch, false);
        settings::setToMain (ch, true);
        if (c < inUse && ! ch.pairedRight.load())
            ++result.channels;
    }

    auto& main = engine.mainBus;
    settings::setBusInput (main, BusInput::sends);
    if (used.count == 0)
    {
        placeMix (main, -1, true);
        result.notes.add ("The interface has no outputs, so nothing can be heard.");
    }
    else if (used.count == 1)
    {
        // With a single output both sides of Main L/R go to it, so neither side is lost.
        settings::setOutputs (main, 0, 0);
        used.take (0);
    }
    else
    {
        placeMix (main, 0, true);
        used.takeMix (0, true);
    }

    bool anyMix = false;
    for (int place = 0; place < numAuxBuses; ++place)
    {
        auto* bus = engine.auxBus (place);
        if (bus == nullptr || ! bus->active.load())
            continue;
        anyMix = true;
        const bool pair = bus->stereo.load();
        // Mixes fill up in place order. After Main L/R on 0-1, a stereo mix gets 2-3, a mono mix
        // 4, another stereo mix 6-7 because 4 is taken, and a later mono mix 5.
        const int found = used.find (pair);
        used.takeMix (found, pair);
        placeMix (*bus, found, pair);
        if (found < 0)
            result.notes.add (mixName (*bus, place) + " has no output left, so it is switched off.");
    }

    result.summary = "Routed " + juce::String (result.channels) + " channels into the Pondera mix: Main L/R on outputs 1-2"
                   + (anyMix ? ", mixes on the next outputs." : ".");
    engine.sendChangeMessage();
    return result;
}

Result fixMissing (AudioEngine& engine, int inputs, int outputs)
{
    Result result;
    int badInputs = 0, badOutputs = 0;

    for (int c = 0; c < numChannelRecords; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        const int extra = ch.stereo.load() ? 1 : 0;
        const int input = ch.input.load();
        // Negative numbers are settings such as the channel's own input, not positions, so they
        // are left alone. A stereo channel on input 7 of 8 fails, as its right side would need
        // input 8.
        if (input >= 0 && input + extra >= inputs)
        {
            settings::setOwnInput (ch);
            ++badInputs;
        }
        const int direct = ch.directOut.load();
        if (direct >= 0 && direct + extra >= outputs)
        {
            settings::clearDirectOut (ch);
            ++badOutputs;
        }
    }
    if (badInputs > 0)
        result.notes.add (juce::String (badInputs)
                          + " channel(s) were set to inputs this interface doesn't have; they are back on their own input.");
    if (badOutputs > 0)
        result.notes.add (juce::String (badOutputs) + " direct out(s) pointed past this interface's outputs and were switched off.");

    // Runs as a second pass, after the bad direct outs are cleared, so only those that remain
    // claim outputs and no mix is moved onto them.
    Occupancy used (outputs);
    for (int c = 0; c < numChannelRecords; ++c)
    {
        const auto& ch = *engine.channels[(size_t) c];
        const int direct = ch.directOut.load();
        if (direct >= 0)
            used.takeMix (direct, ch.stereo.load());
    }

    auto& main = engine.mainBus;
    // Main L/R is always stereo, so its input needs the following one too; the mixes below add it
    // only when they are stereo.
    if (const int in = main.input.load(); in >= 0 && in + 1 >= inputs)
    {
        settings::setBusInput (main, BusInput::nothing);
        result.notes.add ("Main L/R's inputs aren't on this interface, so its input is set to None.");
    }
    for (int place = 0; place < numAuxBuses; ++place)
    {
        auto* bus = engine.auxBus (place);
        if (bus == nullptr || ! bus->active.load())
            continue;
        const int in = bus->input.load();
        if (in >= 0 && in + (bus->stereo.load() ? 1 : 0) >= inputs)
        {
            settings::setBusInput (*bus, BusInput::nothing);
            result.notes.add (bus->name + "'s input isn't on this interface, so it is set to None.");
        }
    }

    // A bus that is switched off stays off. One whose outputs exist keeps them even if something
    // else uses them too, because sharing may be intended; only a bus pointing past the interface
    // is moved. For example, a stereo mix on 8-9 with 8 outputs goes to the first free pair.
    auto checkOutputs = [&] (Bus& bus, const juce::String& name) {
        const int left = bus.outLeft.load();
        if (left < 0)
            return;
        const bool pair = needsPair (bus);
        if (left + (pair ? 1 : 0) < outputs)
        {
            used.takeMix (left, pair);
            return;
        }
        const int found = used.find (pair);
        used.takeMix (found, pair);
        placeMix (bus, found, pair);
        result.notes.add (found < 0 ? name + " has no output on this interface, so it is switched off."
                                    : name + " moved to " + outName (found, pair) + ".");
    };
    // Main L/R goes before the mixes and so has first choice of the outputs that the direct outs
    // leave free.
    checkOutputs (main, "Main L/R");
    for (int place = 0; place < numAuxBuses; ++place)
        if (auto* bus = engine.auxBus (place); bus != nullptr && bus->active.load())
            checkOutputs (*bus, mixName (*bus, place));

    // An empty list of notes is what tells that nothing was changed, so any new repair added above
    // has to add a note.
    result.summary = result.notes.isEmpty() ? "Routing checked: everything points at inputs and outputs this interface has."
                                            : "Routing adjusted for this interface.";
    engine.sendChangeMessage();
    return result;
}
} // namespace cindral::autoroute
