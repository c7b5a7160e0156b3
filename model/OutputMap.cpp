/*
 * Finds what feeds a device output by walking the routings stored on the buses and channels, so
 * there is no second table to keep in step. forEachFeed is the shared walk, and on filters it by
 * output. assign uses on to find the other feeds, takes them off, routes the chosen source and
 * then sends one change message. The order matters: once the source is routed, the output must
 * hold no other feed.
 */
#include "model/OutputMap.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

namespace cindral::outputs
{
namespace
{
    /** Outputs a desk can be planned onto while no audio device is open. */
    constexpr int outputsWithoutDevice = 16;

    // The same test decides the width in model/ChannelUse.cpp, so both views agree on how many
    // outputs a channel covers.
    bool hasPairedDirectOut (const Channel& channel)
    {
        return leavesAsPair (channel.outWidth.load(), channel.stereo.load());
    }

    // The limit is the number of channel records, not the channels in use, so an index past the
    // active count still finds its record.
    Channel* channelAt (AudioEngine& engine, int index)
    {
        return index >= 0 && index < numChannelRecords ? engine.channels[(size_t) index].get() : nullptr;
    }

    /** Every feed of the desk with the output it is on, in listing order. */
    template <typename Visit>
    void forEachFeed (AudioEngine& engine, Visit&& visit)
    {
        // Unrouted legs are dropped here, so asking for the feeds of the "none" number does not
        // list them.
        const auto visitIfSet = [&visit] (int output, Source source)
        {
            if (output != storedNumber (BusOutput::none))
                visit (output, source);
        };

        visitIfSet (engine.mainBus.outLeft.load(), { Source::mainMix, -1, 0 });
        visitIfSet (engine.mainBus.outRight.load(), { Source::mainMix, -1, 1 });

        for (int place = 0; place < numAuxBuses; ++place)
        {
            auto* bus = engine.auxBus (place);
            if (bus == nullptr || ! bus->active.load())
                continue;

            // The right leg is visited for stereo buses alone; a number left in a mono bus's
            // outRight is ignored.
            visitIfSet (bus->outLeft.load(), { Source::auxBus, place, 0 });
            if (bus->stereo.load())
                visitIfSet (bus->outRight.load(), { Source::auxBus, place, 1 });
        }

        const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
        for (int index = 0; index < inUse; ++index)
        {
            auto& channel = *engine.channels[(size_t) index];
            if (channel.pairedRight.load())
                continue;

            const int first = channel.directOut.load();
            if (first == storedNumber (DirectOut::none))
                continue;

            // A channel stores just its first output. The right leg is worked out as the next one:
            // a pair on 4 is visited as 4 with side 0 and 5 with side 1.
            visit (first, Source { Source::channel, index, 0 });
            if (hasPairedDirectOut (channel))
                visit (first + 1, Source { Source::channel, index, 1 });
        }
    }

    /** Both legs of a channel pair are the channel; bus and main legs are told apart by side. */
    bool sameFeed (const Source& a, const Source& b)
    {
        if (a.kind != b.kind || a.index != b.index)
            return false;
        return a.kind == Source::channel || a.side == b.side;
    }

    // A bus or the main mix loses just the leg named by side. A channel loses its direct output as
    // a whole, since one number stands for both legs.
    void takeOff (AudioEngine& engine, const Source& feed)
    {
        switch (feed.kind)
        {
            case Source::mainMix:
                (feed.side == 0 ? engine.mainBus.outLeft : engine.mainBus.outRight).exchange (-1);
                break;
            case Source::auxBus:
                if (auto* bus = engine.auxBus (feed.index))
                    (feed.side == 0 ? bus->outLeft : bus->outRight).exchange (-1);
                break;
            case Source::channel:
                if (auto* channel = channelAt (engine, feed.index))
                    settings::clearDirectOut (*channel);
                break;
            default:
                break;
        }
    }
} // namespace

juce::Array<Source> on (AudioEngine& engine, int output)
{
    juce::Array<Source> feeds;
    forEachFeed (engine, [&] (int feedOutput, const Source& source)
    {
        if (feedOutput == output)
            feeds.add (source);
    });
    return feeds;
}

// A source whose bus or channel cannot be found falls through to "Nothing", like a source of no
// kind.
juce::String name (AudioEngine& engine, const Source& source)
{
    const juce::String leg = source.side == 0 ? " L" : " R";

    switch (source.kind)
    {
        case Source::mainMix:
            return source.side == 0 ? "Main L" : "Main R";
        case Source::auxBus:
            if (auto* bus = engine.auxBus (source.index))
                return bus->stereo.load() ? bus->name + leg : bus->name;
            break;
        case Source::channel:
            if (auto* channel = channelAt (engine, source.index))
                return hasPairedDirectOut (*channel) ? channel->name + leg : channel->name;
            break;
        default:
            break;
    }
    return "Nothing";
}

void assign (AudioEngine& engine, int output, const Source& source)
{
    const int deviceOutputs = engine.numOutputs.load();
    const int validOutputs = deviceOutputs > 0 ? deviceOutputs : outputsWithoutDevice;
    if (output < 0 || output >= validOutputs)
        return;

    auto* sourceChannel = source.kind == Source::channel ? channelAt (engine, source.index) : nullptr;
    const bool pair = sourceChannel != nullptr && hasPairedDirectOut (*sourceChannel);
    // Clearing the lowest bit gives the even start of the pair: output 5 becomes first 4 and last
    // 5, while output 4 stays at 4.
    const int first = pair ? (output & ~1) : output;
    const int last = pair ? first + 1 : output;

    // on returns a finished list, so routings can change while it is read. Main R counts as
    // another feed when Main L is assigned, and is taken off; a channel's own other leg is not.
    for (int concerned = first; concerned <= last; ++concerned)
        for (const auto& feed : on (engine, concerned))
            if (! sameFeed (feed, source))
                takeOff (engine, feed);

    switch (source.kind)
    {
        case Source::mainMix:
            (source.side == 0 ? engine.mainBus.outLeft : engine.mainBus.outRight).exchange (output);
            break;
        case Source::auxBus:
            // A request for the right leg of a mono bus goes to its left output, the one leg it
            // has.
            if (auto* bus = engine.auxBus (source.index))
                (source.side == 1 && bus->stereo.load() ? bus->outRight : bus->outLeft).exchange (output);
            break;
        case Source::channel:
            if (sourceChannel != nullptr)
                settings::setDirectOut (*sourceChannel, first);
            break;
        default:
            break;
    }

    engine.sendChangeMessage();
}
} // namespace cindral::outputs
