/*
 * Inserts and removes channels in the middle of a session. Both operations hold the channels
 * behind the change, reset the records from there on, put the held channels back at shifted places
 * and renumber what refers to them. A stereo channel fills two neighbouring records and is moved
 * or removed as a unit. An inserted channel is then given a free input, and its routing follows
 * the layout the session already had. Refusals are decided before any record is touched.
 */
#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/ChannelMoves.h"
#include "model/SessionRestore.h"

#include <algorithm>
#include <vector>

namespace cindral::channelops
{
namespace
{
    Channel& record (AudioEngine& engine, int n) { return *engine.channels[(size_t) n]; }

    // Clamped so that the result can bound loops over the channel records.
    int channelsInUse (const AudioEngine& engine)
    {
        return juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    }

    /** Every channel comes back from the desk on its own input and leaves
        straight for the recorder: a new channel is set up the same way. */
    bool isInsertReturnLayout (AudioEngine& engine, int inUse)
    {
        // Stays false when no channel was examined, so an empty session does not count as this
        // layout.
        bool any = false;
        for (int n = 0; n < inUse; ++n)
        {
            auto& ch = record (engine, n);
            if (ch.pairedRight.load())
                continue;
            const int out = ch.directOut.load();
            // One channel that feeds the main bus, has a direct out that is not pre, or goes to
            // another channel's output number rules the layout out. A negative direct out is
            // accepted.
            if (ch.toMain.load() || ! ch.directOutPre.load() || (out != n && out >= 0))
                return false;
            any = true;
        }
        return any;
    }

    /** The lowest device input (pair) nothing listens to, or -1. `skipFirst`
        and `skipCount` leave out the new channel, whose input is being chosen. */
    int freeInput (AudioEngine& engine, bool stereo, int skipFirst, int skipCount)
    {
        const int inputs = engine.numInputs.load();
        std::vector<bool> used ((size_t) juce::jmax (0, inputs), false);
        // Ignores numbers outside the device, so callers can mark the second half of a pair
        // without checking that it exists.
        auto mark = [&] (int n)
        {
            if (n >= 0 && n < inputs)
                used[(size_t) n] = true;
        };

        if (const int main = engine.mainBus.input.load(); main >= 0)
        {
            mark (main);
            mark (main + 1);
        }

        for (auto& bus : engine.auxBuses)
            if (const int in = bus->input.load(); bus->active.load() && in >= 0)
            {
                mark (in);
                if (bus->stereo.load())
                    mark (in + 1);
            }

        for (int n = 0; n < channelsInUse (engine); ++n)
        {
            auto& ch = record (engine, n);
            // A right half is skipped because its left half marks both inputs.
            if ((n >= skipFirst && n < skipFirst + skipCount) || ch.pairedRight.load() || ch.noInput.load())
                continue;
            const int in = ch.effectiveInput();
            mark (in);
            if (ch.stereo.load())
                mark (in + 1);
        }

        // A stereo pair may start on any input: with only input 0 in use, the result is 1, meaning
        // inputs 1 and 2.
        for (int n = 0; n < inputs; ++n)
        {
            if (used[(size_t) n])
                continue;
            if (! stereo)
                return n;
            if (n + 1 < inputs && ! used[(size_t) n + 1])
                return n;
        }
        return -1;
    }

    // Both ends are included. Channels, the main bus and active aux buses all count as users, and
    // a mono bus only by its left output.
    bool outputsFree (AudioEngine& engine, int first, int last)
    {
        if (last >= engine.numOutputs.load())
            return false;

        const auto used = outputsUsedByChannels (engine);
        for (int o = first; o <= last; ++o)
            if (used[o].isNotEmpty())
                return false;

        auto inRange = [first, last] (int o) { return o >= first && o <= last; };
        if (inRange (engine.mainBus.outLeft.load()) || inRange (engine.mainBus.outRight.load()))
            return false;

        for (auto& bus : engine.auxBuses)
        {
            if (! bus->active.load())
                continue;
            if (inRange (bus->outLeft.load()) || (bus->stereo.load() && inRange (bus->outRight.load())))
                return false;
        }
        return true;
    }

    void setUpNewChannel (AudioEngine& engine, int index, bool stereo, bool insertReturn)
    {
        auto& ch = record (engine, index);

        const int input = freeInput (engine, stereo, index, stereo ? 2 : 1);
        if (input < 0)
        {
            settings::setNoInput (ch, true);
            ch.name = "Channel " + juce::String (index + 1);
        }
        else
        {
            settings::setInput (ch, input);
            ch.name = stereo ? "Inputs " + juce::String (engine.getInputNumber (input)) + "-"
                                   + juce::String (engine.getInputNumber (input + 1))
                             : "Input " + juce::String (engine.getInputNumber (input));
        }

        // In other layouts the new channel keeps the routing it was reset to.
        if (! insertReturn)
            return;

        settings::setToMain (ch, false);
        settings::setDirectOutPre (ch, true);
        settings::setArmed (ch, true);

        // The output follows the input number, or the channel's index if no input was free. A
        // stereo channel starts on an even output: input 5 gives outputs 4 and 5. If either is
        // taken, the channel gets no direct out.
        int first = input >= 0 ? input : index;
        if (stereo)
            first &= ~1;
        const int last = stereo ? first + 1 : first;
        settings::setDirectOut (ch, outputsFree (engine, first, last) ? first : storedNumber (DirectOut::none));
    }
} // namespace

int insertChannel (AudioEngine& engine, int index, bool stereo, juce::String& error)
{
    const int count = channelsInUse (engine);
    const int width = stereo ? 2 : 1;
    const int newCount = count + width;
    if (newCount > numChannelRecords)
    {
        error = "Pondera has room for " + juce::String (numChannelRecords) + " channels.";
        return -1;
    }

    // An index past the end appends. One that falls on a right half moves on, so a stereo channel
    // is not split.
    int at = juce::jlimit (0, count, index);
    while (at > 0 && at < count && record (engine, at).pairedRight.load())
        ++at;

    // Asked while the records still hold the old layout, before any of them is reset.
    const bool insertReturn = isInsertReturnLayout (engine, count);

    std::vector<Held> held;
    for (int n = at; n < count; ++n)
        held.push_back (take (engine, n));

    engine.setChannelCount (newCount);
    // With 8 channels and a stereo insertion at 3, channels 3 to 7 are held, records 3 to 9 are
    // reset, and the held ones return at 5 to 9.
    for (int n = at; n < newCount; ++n)
        session::resetChannel (engine, n);

    putAll (engine, at + width, held);
    remap (engine, [at, width] (int n) { return n < at ? n : n + width; });

    // Must follow remap: pairing forgets keys taken from the next record, and before renumbering
    // that number could still mean an existing channel.
    if (stereo)
    {
        juce::String ignored;
        engine.setChannelStereo (at, true, ignored);
    }

    // Comes after the held channels are back, so that the search for a free input and output sees
    // what they use.
    setUpNewChannel (engine, at, stereo, insertReturn);
    finish (engine);
    return at;
}

bool removeChannels (AudioEngine& engine, const juce::Array<int>& indexes, juce::String& error)
{
    // Each channel named goes once: a list naming both halves of a stereo
    // channel, or one channel twice, must not take its neighbour along.
    const int before = channelsInUse (engine);
    std::vector<int> targets;
    for (int n : indexes)
    {
        // Indexes outside the session are ignored; if none remain, nothing is removed and the call
        // still succeeds.
        if (n < 0 || n >= before)
            continue;
        if (n > 0 && record (engine, n).pairedRight.load())
            --n;
        targets.push_back (n);
    }
    std::sort (targets.begin(), targets.end());
    targets.erase (std::unique (targets.begin(), targets.end()), targets.end());

    // Refused before anything moves: a half-done removal would leave the
    // user a different mix than the one the refusal speaks of.
    int records = 0;
    // Counts records rather than channels: two stereo channels make four, so removing both from a
    // session of four records is refused.
    for (const int n : targets)
        records += record (engine, n).stereo.load() && n + 1 < before ? 2 : 1;
    if (! targets.empty() && records >= before)
    {
        error = "A session needs at least one channel.";
        return false;
    }

    // Goes from the highest index down, so the targets still to come keep their numbers: with 2
    // and 5, removing 5 first leaves 2 where it was.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    {
        const int count = channelsInUse (engine);
        int at = *it;
        if (at >= count)
            continue;
        if (at > 0 && record (engine, at).pairedRight.load())
            --at;

        const int width = record (engine, at).stereo.load() && at + 1 < count ? 2 : 1;

        std::vector<Held> held;
        for (int n = at + width; n < count; ++n)
            held.push_back (take (engine, n));
        // The removed channel was not taken into held, so its plug-ins are let go here.
        record (engine, at).chain.clearInserts();

        for (int n = at; n < count; ++n)
            session::resetChannel (engine, n);
        // The count drops only once the channels are back, leaving the last records reset and out
        // of use.
        putAll (engine, at, held);
        engine.setChannelCount (count - width);

        // Removing a stereo channel at 2 maps 2 and 3 to -1 and 4 to 2. Each removal renumbers by
        // itself because the next one starts from the new layout.
        remap (engine, [at, width] (int n) { return n < at ? n : (n < at + width ? -1 : n - width); });
    }

    // Once for the whole list, so inputs are compared with the final indexes and not with those in
    // between.
    finish (engine);
    return true;
}
} // namespace cindral::channelops
