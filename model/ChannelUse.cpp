// Which device inputs and outputs the channels take, and the buses that
// must let go when a channel now takes theirs.

#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

namespace cindral::channelops
{
namespace
{
    constexpr int outputsWithoutDevice = 16;

    // The first channel to claim an entry keeps it, so walking the channels upwards leaves the
    // lowest one's name. Positions outside the table are skipped, which lets a pair hang over the
    // last output.
    void claim (juce::StringArray& table, int first, int width, const juce::String& name)
    {
        for (int o = first; o < first + width; ++o)
            if (o >= 0 && o < table.size() && table[o].isEmpty())
                table.set (o, name);
    }

    // A stereo request needs both entries inside the table: with 8 entries, first 7 passes as mono
    // and fails as stereo, because last would be 8.
    bool allFree (const juce::StringArray& table, int first, bool stereo)
    {
        if (first < 0)
            return false;
        const int last = stereo ? first + 1 : first;
        if (last >= table.size())
            return false;
        for (int n = first; n <= last; ++n)
            if (table[n].isNotEmpty())
                return false;
        return true;
    }

    /** The channel named at a table position, or empty. */
    juce::String holder (const juce::StringArray& table, int n)
    {
        return n >= 0 && n < table.size() ? table[n] : juce::String();
    }

    // Checks one bus against both tables and adds at most two notes, one for the input and one for
    // the outputs.
    void giveWay (AudioEngine& engine, Bus& bus, const juce::String& name, bool stereo,
                  const juce::StringArray& inputs, const juce::StringArray& outputs, juce::StringArray& notes)
    {
        if (const int in = bus.input.load(); in >= 0)
        {
            for (int n = in; n <= (stereo ? in + 1 : in); ++n)
            {
                const auto channel = holder (inputs, n);
                if (channel.isEmpty())
                    continue;
                settings::setBusInput (bus, BusInput::nothing);
                notes.add (name + ": input " + juce::String (engine.getInputNumber (n)) + " is now " + channel
                           + "'s, so " + name + " hears nothing");
                // One clash costs the bus its whole input, so a second note for the other half
                // would say nothing new.
                break;
            }
        }

        const int left = bus.outLeft.load();
        // A mono bus may still hold a number in outRight; -1 makes holder return an empty name for
        // it.
        const int right = stereo ? bus.outRight.load() : -1;
        // The left leg is looked at first. With left 4 free and right 5 taken, clash is 5 and the
        // note names that output.
        const int clash = holder (outputs, left).isNotEmpty() ? left : (holder (outputs, right).isNotEmpty() ? right : -1);
        if (clash < 0)
            return;

        settings::clearOutputs (bus);
        notes.add (name + ": output " + juce::String (engine.getOutputNumber (clash)) + " is now " + outputs[clash]
                   + "'s, so " + name + " goes nowhere");
    }
} // namespace

juce::StringArray inputsUsedByChannels (const AudioEngine& engine)
{
    juce::StringArray table;
    for (int n = 0; n < engine.numInputs.load(); ++n)
        table.add ({});

    // The count is used to index the channel array, so it is held to the number of records.
    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int n = 0; n < inUse; ++n)
    {
        const auto& ch = *engine.channels[(size_t) n];
        // The right half of a pair is covered by its left channel, which claims two inputs below.
        if (ch.pairedRight.load() || ch.noInput.load())
            continue;
        claim (table, ch.effectiveInput(), ch.stereo.load() ? 2 : 1, ch.name);
    }
    return table;
}

juce::StringArray outputsUsedByChannels (const AudioEngine& engine)
{
    const int outputs = engine.numOutputs.load();
    juce::StringArray table;
    for (int n = 0; n < (outputs > 0 ? outputs : outputsWithoutDevice); ++n)
        table.add ({});

    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int n = 0; n < inUse; ++n)
    {
        const auto& ch = *engine.channels[(size_t) n];
        const int out = ch.directOut.load();
        if (ch.pairedRight.load() || out < 0)
            continue;
        // The width depends on the output width setting as well as on stereo, so the two can
        // differ from what the input side claims.
        const bool wide = leavesAsPair (ch.outWidth.load(), ch.stereo.load());
        claim (table, out, wide ? 2 : 1, ch.name);
    }
    return table;
}

bool inputFreeForBus (const AudioEngine& engine, int firstInput, bool stereo)
{
    return allFree (inputsUsedByChannels (engine), firstInput, stereo);
}

bool outputFreeForBus (const AudioEngine& engine, int firstOutput, bool stereo)
{
    return allFree (outputsUsedByChannels (engine), firstOutput, stereo);
}

juce::StringArray busesGiveWay (AudioEngine& engine)
{
    // Both tables hold channels alone, so a bus letting go cannot change the result for the next
    // one.
    const auto inputs = inputsUsedByChannels (engine);
    const auto outputs = outputsUsedByChannels (engine);

    juce::StringArray notes;
    giveWay (engine, engine.mainBus, "Main L/R", true, inputs, outputs, notes);
    // Inactive buses are passed over and keep their stored routing.
    for (auto& bus : engine.auxBuses)
        if (bus->active.load())
            giveWay (engine, *bus, bus->name, bus->stereo.load(), inputs, outputs, notes);

    // One message covers all the buses, and none is sent when nothing was given up.
    if (! notes.isEmpty())
        engine.sendChangeMessage();
    return notes;
}
} // namespace cindral::channelops
