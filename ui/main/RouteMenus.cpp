/*
 * Builds the popup menus that route channels, aux buses and Main L/R, and applies what the user
 * picked. The channel and bus menus are paired with apply functions that read the same item ids:
 * small fixed numbers for named choices, firstPort plus a port index, or firstGroup plus an aux
 * place. Building a menu changes nothing in the engine; applying checks the id and the channel or
 * bus again, since they may have changed while the menu was open. menuChannels() works out the
 * channel list that the channel functions take.
 */
#include "ui/main/RouteMenus.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/ChannelOps.h"
#include "model/OutputMap.h"
#include "ui/BusHears.h"
#include "ui/Widgets.h"

namespace cindral::routemenus
{
namespace
{
    /** Without a device the output menus still offer a desk's worth of outputs. */
    constexpr int outputsWithoutDevice = 16;

    // Ids start at 1 because PopupMenu reports 0 when it is dismissed. They must stay below
    // firstPort, where the port items begin.
    enum ChannelInputId : int
    {
        automatic = 1,
        none = 2,
    };

    // The three width ids must stay consecutive and in this order: applyChannelOutput() subtracts
    // widthFollows and passes 0, 1 or 2 to outWidthFromNumber().
    enum ChannelOutputId : int
    {
        toMainMix = 1,
        noDirectOut = 2,
        preFader = 3,
        widthFollows = 4,
        widthMono = 5,
        widthStereo = 6,
        routing = 7,
        newGroup = 8,
        outOfMix = 9,
    };

    enum BusId : int
    {
        busNone = 1,
        busUsual = 2,
        busNote = 3,
    };

    enum BusOutputId : int
    {
        busNoOutput = 1,
        busRouting = 2,
    };

    const char* const alsoOn = "   \xc2\xb7  also on ";
    const char* const now = "   \xc2\xb7  now ";

    // The separators above hold a non-ASCII dot as UTF-8 bytes, which juce::String's plain char
    // constructor is not meant for, so they are converted explicitly.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    int outputCount (const AudioEngine& engine)
    {
        const int outputs = engine.numOutputs.load();
        return outputs < 1 ? outputsWithoutDevice : outputs;
    }

    /** A place a bus can take: one port, or a pair from an even port when stereo. */
    struct BusPlace
    {
        int first = 0;
        bool free = false;     ///< no channel uses it
        bool current = false;  ///< the bus has it now
    };

    /** The places of the bus's width among `ports` that a menu offers: free
        ones and the bus's own; `withheld` counts the others. */
    template <typename IsFree, typename IsCurrent>
    std::vector<BusPlace> offeredPlaces (int ports, bool stereo, IsFree isFree, IsCurrent isCurrent, int& withheld)
    {
        std::vector<BusPlace> offered;
        withheld = 0;
        // A stereo bus steps by two and needs both ports: with 5 ports it looks at 0 and 2, and
        // port 4 is neither offered nor counted as withheld.
        for (int p = 0; stereo ? p + 1 < ports : p < ports; p += stereo ? 2 : 1)
        {
            const BusPlace place { p, isFree (p), isCurrent (p) };
            if (place.free || place.current)
                offered.push_back (place);
            else
                ++withheld;
        }
        return offered;
    }

    bool inUse (const AudioEngine& engine, int channel)
    {
        // The index must lie within both the active count and numChannelRecords before the
        // channels array is read; channelAt() itself checks nothing and relies on this test having
        // been made.
        return channel >= 0 && channel < engine.activeChannelCount.load() && channel < numChannelRecords;
    }

    Channel& channelAt (AudioEngine& engine, int channel) { return *engine.channels[(size_t) channel]; }

    bool outputIsStereo (const Channel& channel)
    {
        return leavesAsPair (channel.outWidth.load(), channel.stereo.load());
    }

    /** The aux bus place if it is in use, else null. */
    Bus* busInUse (AudioEngine& engine, int bus)
    {
        auto* b = engine.auxBus (bus);
        return b != nullptr && b->active.load() ? b : nullptr;
    }

    /** Main L/R for -1, else the aux bus in use, else null. */
    Bus* busOrMain (AudioEngine& engine, int bus)
    {
        return bus == -1 ? &engine.mainBus : busInUse (engine, bus);
    }

    juce::String busName (const Bus& bus) { return bus.isMain ? juce::String ("Main L/R") : bus.name; }
    bool busStereo (const Bus& bus) { return bus.isMain || bus.stereo.load(); }

    template <typename Test>
    bool everyChannel (AudioEngine& engine, const juce::Array<int>& channels, Test&& test)
    {
        // channelAt() does no range check, so the list must hold channels in use, as
        // menuChannels() returns them. An empty list gives false, so it ticks no item.
        for (const int c : channels)
            if (! test (channelAt (engine, c)))
                return false;
        return ! channels.isEmpty();
    }

    template <typename Edit>
    void forEachChannel (AudioEngine& engine, const juce::Array<int>& channels, Edit&& edit)
    {
        for (const int c : channels)
            if (inUse (engine, c))
                edit (channelAt (engine, c));
    }

    /** "   ·  also on Kick, Snare": the other channels that hear input `i`.
        A channel left on its own input with its default name says nothing
        new, so it is not listed. */
    juce::String inputUsers (AudioEngine& engine, int i, const juce::Array<int>& channels)
    {
        juce::StringArray names;
        for (int c = 0; c < engine.activeChannelCount.load() && c < numChannelRecords; ++c)
        {
            const auto& ch = *engine.channels[(size_t) c];
            if (channels.contains (c) || ch.pairedRight.load() || ch.effectiveInput() != i)
                continue;
            // The channel at index 2, on its own input and still called "Input 3", is left out;
            // renamed to "Snare", it is listed.
            if (ch.input.load() == storedNumber (ChannelInput::own) && ch.name == "Input " + juce::String (c + 1))
                continue;
            names.add (ch.name);
        }
        return names.isEmpty() ? juce::String() : utf8 (alsoOn) + names.joinIntoString (", ");
    }

    /** "   ·  now Main L + Vox": what feeds output `o` (and `o + 1` for a
        pair) besides the channel's own direct output, each name once. */
    juce::String outputUsers (AudioEngine& engine, int o, bool pair, int channel)
    {
        juce::StringArray names;
        for (int output = o; output <= o + (pair ? 1 : 0); ++output)
            for (const auto& source : outputs::on (engine, output))
                if (! (source.kind == outputs::Source::channel && source.index == channel))
                    names.addIfNotAlreadyThere (outputs::name (engine, source));
        return names.isEmpty() ? juce::String() : utf8 (now) + names.joinIntoString (" + ");
    }

    bool isOwnFeed (const outputs::Source& source, int bus)
    {
        // The side is not compared, so the left and right feeds of the bus both count as its own.
        return bus == -1 ? source.kind == outputs::Source::mainMix
                         : source.kind == outputs::Source::auxBus && source.index == bus;
    }

    /** The other feeds of output `o` (of `o + 1` when `o` has none and the bus
        is stereo), repeats kept: each side of a stereo feed is its own name. */
    juce::String busOutputUsers (AudioEngine& engine, int o, bool stereo, int bus)
    {
        auto namesOn = [&engine, bus] (int output)
        {
            juce::StringArray names;
            for (const auto& source : outputs::on (engine, output))
                if (! isOwnFeed (source, bus))
                    names.add (outputs::name (engine, source));
            return names;
        };
        auto names = namesOn (o);
        if (names.isEmpty() && stereo)
            names = namesOn (o + 1);
        return names.isEmpty() ? juce::String() : utf8 (now) + names.joinIntoString (" + ");
    }

    /** The channel's group while its bus is a group in use, else the main mix. */
    ChannelGroup groupInUseOf (AudioEngine& engine, const Channel& channel)
    {
        // The group is loaded once so that the value tested is the value returned. A group whose
        // bus is not in use reads as Main, so the output menu still has an item to tick.
        const auto group = channel.group.load();
        const auto place = auxPlace (group);
        if (! place.has_value())
            return ChannelGroup::main;
        auto* bus = busInUse (engine, *place);
        return bus != nullptr && bus->group.load() ? group : ChannelGroup::main;
    }
} // namespace

// A click inside a multiple selection acts on the selection, a click outside it on the clicked
// channel alone: with 1, 2 and 4 selected, clicking 2 gives 1, 2, 4 and clicking 3 gives 3. Right
// halves of pairs are dropped from a selection; if nothing is left, the clicked channel itself is
// used, provided it is in use.
juce::Array<int> menuChannels (const AudioEngine& engine, int clicked, const juce::SortedSet<int>& selected)
{
    juce::Array<int> channels;
    if (selected.contains (clicked) && selected.size() > 1)
    {
        for (const int c : selected)
            if (inUse (engine, c) && ! engine.channels[(size_t) c]->pairedRight.load())
                channels.add (c);
    }
    if (channels.isEmpty() && inUse (engine, clicked))
        channels.add (clicked);
    return channels;
}

//==============================================================================
juce::PopupMenu channelInputs (AudioEngine& engine, int clicked, const juce::Array<int>& channels)
{
    // The clicked channel decides whether single inputs or pairs are listed, while a tick needs
    // every channel in the list to have that setting. Channels on different inputs therefore leave
    // the items unticked.
    juce::PopupMenu menu;
    if (! inUse (engine, clicked) || channels.isEmpty())
        return menu;

    const auto& ch = channelAt (engine, clicked);
    const bool stereo = ch.stereo.load();
    const bool several = channels.size() > 1;

    menu.addSectionHeader (several ? "Input for " + juce::String (channels.size()) + " selected channels"
                                   : "Input for " + ch.name + (stereo ? " (stereo)" : ""));
    // None is a flag of its own beside the stored input, so the tick for Automatic, like those for
    // the ports, also requires the flag to be clear.
    menu.addItem (automatic,
                  several ? juce::String ("Automatic (each channel uses its own input)")
                          : "Automatic (Input " + juce::String (engine.getInputNumber (clicked)) + ")",
                  true,
                  everyChannel (engine, channels, [] (const Channel& c) { return c.input.load() == storedNumber (ChannelInput::own) && ! c.noInput.load(); }));
    menu.addItem (none, several ? "None (these channels hear nothing)" : "None (this channel hears nothing)", true,
                  everyChannel (engine, channels, [] (const Channel& c) { return c.noInput.load(); }));

    const int inputs = engine.numInputs.load();
    if (inputs < 1)
        return menu;

    menu.addSeparator();
    menu.addSectionHeader (stereo ? "Choose an input pair" : "Choose an input");
    const auto names = engine.getInputNames();
    // A stereo channel is offered the pairs at 0, 2, 4 and so on; with 5 inputs the last one has
    // no partner and is left out.
    for (int i = 0; stereo ? i + 1 < inputs : i < inputs; i += stereo ? 2 : 1)
    {
        const auto text = stereo ? "Inputs " + juce::String (engine.getInputNumber (i)) + "-" + juce::String (engine.getInputNumber (i + 1))
                                 : names[i];
        menu.addItem (firstPort + i, text + inputUsers (engine, i, channels), true,
                      everyChannel (engine, channels, [i] (const Channel& c) { return c.input.load() == i && ! c.noInput.load(); }));
    }
    return menu;
}

// True means the id was understood and the edit was carried out; a dismissed menu, a foreign id or
// an input the device does not have gives false and changes nothing.
bool applyChannelInput (AudioEngine& engine, const juce::Array<int>& channels, int chosen)
{
    if (chosen == automatic)
    {
        // The None flag and the input are separate settings, so leaving None takes both calls.
        forEachChannel (engine, channels, [] (Channel& c) { settings::setNoInput (c, false); settings::setOwnInput (c); });
        return true;
    }
    if (chosen == none)
    {
        forEachChannel (engine, channels, [] (Channel& c) { settings::setNoInput (c, true); });
        return true;
    }
    const int input = chosen - firstPort;
    // The upper limit is the device's present input count. Ids from firstGroup up are refused even
    // if the device has that many inputs.
    if (input < 0 || input >= engine.numInputs.load() || chosen >= firstGroup)
        return false;
    forEachChannel (engine, channels, [input] (Channel& c) { settings::setNoInput (c, false); settings::setInput (c, input); });
    return true;
}

bool preparesPluginsAgain (int chosen)
{
    // These are the choices that applyChannelOutput() hands to engine.setChannelOutputWidth()
    // rather than to a settings function.
    return chosen == widthFollows || chosen == widthMono || chosen == widthStereo;
}

//==============================================================================
juce::PopupMenu channelOutputs (AudioEngine& engine, int clicked, const juce::Array<int>& channels)
{
    // The ticks here describe the clicked channel, not the whole list as in channelInputs(). Its
    // format also decides whether outputs are listed singly or in pairs.
    juce::PopupMenu menu;
    if (! inUse (engine, clicked) || channels.isEmpty())
        return menu;

    const auto& ch = channelAt (engine, clicked);
    const bool several = channels.size() > 1;
    const bool stereoOut = outputIsStereo (ch);
    const bool stereoIn = ch.stereo.load();
    const bool toMain = ch.toMain.load();
    const auto currentGroup = groupInUseOf (engine, ch);

    menu.addSectionHeader (several ? juce::String (channels.size()) + " channels go to"
                                   : ch.name + (stereoOut ? " (stereo)" : "") + " goes to");
    // toMain takes part in the Main and group ticks, so a channel taken out of the mix ticks "Not
    // in the mix" and neither of these, whatever its group.
    menu.addItem (toMainMix, "Main L/R", true, isMain (currentGroup) && toMain);
    for (int b = 0; b < numAuxBuses; ++b)
        if (auto* bus = busInUse (engine, b); bus != nullptr && bus->group.load())
            menu.addItem (firstGroup + b, bus->name + "   (group, into Main L/R)", true, groupOnAux (b) == currentGroup && toMain);
    menu.addItem (newGroup, several ? "New group from these " + juce::String (channels.size()) + " channels..."
                                    : juce::String ("New group from this channel..."));
    menu.addItem (outOfMix, "Not in the mix (direct out only)", true, ! toMain);

    menu.addSeparator();
    menu.addSectionHeader (several ? "Its own output (one channel at a time)"
                                   : stereoOut ? "Also out of its own output pair (direct out)"
                                               : "Also out of its own output (direct out)");
    const int directOut = ch.directOut.load();
    menu.addItem (noDirectOut, "No direct output", true, directOut < 0);
    const int count = outputCount (engine);
    for (int o = 0; stereoOut ? o + 1 < count : o < count; o += stereoOut ? 2 : 1)
    {
        auto text = "Out " + juce::String (engine.getOutputNumber (o));
        if (stereoOut)
            text << "-" << engine.getOutputNumber (o + 1);
        // Disabled for several channels because applyChannelOutput() assigns a chosen port to the
        // clicked channel alone. For a pair, directOut is compared with the first output of the
        // two.
        menu.addItem (firstPort + o, text + outputUsers (engine, o, stereoOut, clicked), ! several, o == directOut);
    }

    menu.addSeparator();
    menu.addSectionHeader ("Output format");
    const auto width = ch.outWidth.load();
    menu.addItem (widthFollows, juce::String ("Same as the input (") + (stereoIn ? "stereo" : "mono") + ")", true, width == OutWidth::followsInput);
    menu.addItem (widthMono, stereoIn ? "Mono (both sides summed)" : "Mono", true, width == OutWidth::mono);
    menu.addItem (widthStereo, stereoIn ? "Stereo pair" : "Stereo pair (mono in, stereo out: stereo plugins work)", true, width == OutWidth::stereo);

    menu.addSeparator();
    menu.addItem (preFader, "Take it before the fader (pre-fader)", directOut >= 0, ch.directOutPre.load());
    menu.addSeparator();
    menu.addItem (routing, "Routing window (every channel and output at once)...");
    return menu;
}

// Applies one item of channelOutputs() and tells the caller what to do next. Mix, group, pre-fader
// and width choices go to the whole list, a port to the clicked channel alone. A new group or the
// routing window changes nothing here and is passed back through result.then.
OutputChoice applyChannelOutput (AudioEngine& engine, int clicked, const juce::Array<int>& channels, int chosen)
{
    OutputChoice result;
    if (! inUse (engine, clicked))
        return result;
    auto& ch = channelAt (engine, clicked);
    result.then = OutputChoice::Then::refresh;

    switch (chosen)
    {
        case toMainMix:
            // Both settings are needed: setGroup() takes the channel out of its group, and
            // setToMain() brings it back if it had been taken out of the mix.
            forEachChannel (engine, channels, [] (Channel& c) { settings::setToMain (c, true); settings::setGroup (c, ChannelGroup::main); });
            return result;
        case outOfMix:
            forEachChannel (engine, channels, [] (Channel& c) { settings::setToMain (c, false); });
            return result;
        case newGroup:
            result.then = OutputChoice::Then::newGroup;
            return result;
        case routing:
            result.then = OutputChoice::Then::routingWindow;
            return result;
        case noDirectOut:
            forEachChannel (engine, channels, [] (Channel& c) { settings::clearDirectOut (c); });
            return result;
        case preFader:
        {
            // Toggled from the clicked channel and then written to the list as one value, so a
            // mixed selection ends up alike: if the clicked channel is pre-fader, they all become
            // post-fader.
            const bool pre = ! ch.directOutPre.load();
            forEachChannel (engine, channels, [pre] (Channel& c) { settings::setDirectOutPre (c, pre); });
            return result;
        }
        case widthFollows:
        case widthMono:
        case widthStereo:
        {
            // A width change can move or clear the direct output, so the clicked channel's is
            // compared before and after. From 4 to a negative number, the notice says there is no
            // output after 5; from 3 to 2, it names the new pair.
            const int before = ch.directOut.load();
            for (const int c : channels)
                if (inUse (engine, c))
                    engine.setChannelOutputWidth (c, outWidthFromNumber (chosen - widthFollows));
            const int after = ch.directOut.load();
            if (before >= 0 && after < 0)
                result.notice = { RouteBanner::amber, ch.name + " has no output pair",
                                  "There's no output after " + juce::String (before + 1) + " to make a pair. Choose another output.", 0 };
            else if (before >= 0 && after != before)
                result.notice = { RouteBanner::brass, ch.name + " now returns on a pair",
                                  "Stereo outputs always use a pair starting on an odd output: "
                                      + engine.describeOutput (after, true) + ".",
                                  8 };
            return result;
        }
        default:
            break;
    }

    if (chosen >= firstGroup && chosen < firstGroup + numAuxBuses)
    {
        const auto group = groupOnAux (chosen - firstGroup);
        // A group feeds Main L/R, so joining one also puts the channel back into the mix; without
        // toMain, channelOutputs() would not tick the group.
        forEachChannel (engine, channels, [group] (Channel& c) { settings::setToMain (c, true); settings::setGroup (c, group); });
        return result;
    }
    if (chosen >= firstPort && chosen < firstGroup)
    {
        // assign() refuses outputs the device does not have.
        outputs::assign (engine, chosen - firstPort, { outputs::Source::channel, clicked, 0 });
        return result;
    }
    // An id outside these ranges, such as 0 from a dismissed menu, leaves everything as it was.
    result.then = OutputChoice::Then::nothing;
    return result;
}

//==============================================================================
juce::PopupMenu busInputs (AudioEngine& engine, int bus)
{
    // Offers the inputs that no channel uses, plus the bus's own, after two fixed choices. Bus -1
    // is Main L/R, and an aux bus not in use gives an empty menu.
    juce::PopupMenu menu;
    auto* b = busOrMain (engine, bus);
    if (b == nullptr)
        return menu;

    const bool main = b->isMain;
    const bool stereo = busStereo (*b);
    // One stored number holds either a port index or one of the BusInput values, so a single
    // comparison per item settles the tick.
    const int current = b->input.load();

    menu.addSectionHeader (busName (*b) + " hears");
    menu.addItem (busUsual, main ? "The channels sent to Main (mixing in Pondera)" : "The channels' sends to it (as usual)", true, current == storedNumber (BusInput::sends));
    menu.addItem (busNone, main ? "None (Main is off)" : "None (quiet; its sends are kept)", true, current == storedNumber (BusInput::nothing));
    menu.addSeparator();
    menu.addSectionHeader (stereo ? "Interface inputs no channel uses (pairs)" : "Interface inputs no channel uses");

    const auto used = channelops::inputsUsedByChannels (engine);
    int withheld = 0;
    const auto offered = offeredPlaces (
        engine.numInputs.load(), stereo,
        [&] (int i) { return channelops::inputFreeForBus (engine, i, stereo); },
        [&] (int i) { return i == current; }, withheld);
    for (const auto& place : offered)
    {
        const int i = place.first;
        auto text = stereo ? "Inputs " + juce::String (engine.getInputNumber (i)) + "-" + juce::String (engine.getInputNumber (i + 1))
                           : "Input " + juce::String (engine.getInputNumber (i));
        if (! place.free)
        {
            // The channels have taken the bus's own input since it was chosen:
            // it stays offered so that the tick shows what the bus hears.
            const auto owner = used[i].isNotEmpty() || ! stereo ? used[i] : used[i + 1];
            // For a pair the owner may sit on the right half: with inputs 4 and 5 and a channel on
            // 5 alone, used[4] is empty and the name comes from used[5].
            text << utf8 ("   \xc2\xb7  now also ") << owner << "'s";
        }
        menu.addItem (firstPort + i, text, true, place.current);
    }

    if (offered.empty())
        menu.addItem (busNote, "Every input is used by a channel. Set one to None, or remove one, to free it.", false);
    else if (withheld > 0)
        menu.addItem (busNote, juce::String (withheld) + (withheld == 1 ? " more is used by a channel" : " more are used by channels"), false);
    return menu;
}

bool applyBusInput (AudioEngine& engine, int bus, int chosen)
{
    auto* b = busOrMain (engine, bus);
    if (b == nullptr)
        return false;
    if (chosen == busNone || chosen == busUsual)
    {
        settings::setBusInput (*b, chosen == busNone ? BusInput::nothing : BusInput::sends);
        return true;
    }
    const int input = chosen - firstPort;
    if (input < 0 || input >= engine.numInputs.load())
        return false;
    settings::setBusInput (*b, input);
    return true;
}

//==============================================================================
juce::PopupMenu busOutputs (AudioEngine& engine, int bus)
{
    // Mirrors busInputs(): free places and the bus's own are offered, the rest are just counted.
    // Without a device, outputCount() still gives 16 outputs to list.
    juce::PopupMenu menu;
    auto* b = busOrMain (engine, bus);
    if (b == nullptr)
        return menu;

    const bool stereo = busStereo (*b);
    const int left = b->outLeft.load(), right = b->outRight.load();
    const int count = outputCount (engine);

    menu.addSectionHeader (busName (*b) + " goes out of");
    int withheld = 0;
    // A stereo bus has a current place only when its sides sit on neighbouring outputs starting at
    // an even index: left 2 and right 3 tick the pair at 2, while left 2 and right 5, or left 1
    // and right 2, tick none.
    const auto offered = offeredPlaces (
        count, stereo,
        [&] (int o) { return channelops::outputFreeForBus (engine, o, stereo); },
        [&] (int o) { return o == left && (! stereo || o + 1 == right); }, withheld);
    for (const auto& place : offered)
    {
        const int o = place.first;
        auto text = "Out " + juce::String (engine.getOutputNumber (o));
        if (stereo)
            text << "-" << engine.getOutputNumber (o + 1);
        menu.addItem (firstPort + o, text + busOutputUsers (engine, o, stereo, bus), true, place.current);
    }
    if (withheld > 0)
        menu.addItem (busNote, juce::String (withheld) + (withheld == 1 ? " output is" : " outputs are") + " used by channels (not offered)", false);

    menu.addSeparator();
    menu.addItem (busNoOutput, "No output (stop sending it out)", true, left < 0);
    menu.addItem (busRouting, "Routing window (every output at once)...");
    return menu;
}

// The caller's stereo flag decides whether one output or two are assigned, so it must match the
// width the menu was built for.
BusOutputThen applyBusOutput (AudioEngine& engine, int bus, bool stereo, int chosen)
{
    auto* b = busOrMain (engine, bus);
    if (b == nullptr)
        return BusOutputThen::nothing;
    if (chosen == busRouting)
        return BusOutputThen::routingWindow;
    if (chosen == busNoOutput)
    {
        settings::clearOutputs (*b);
        return BusOutputThen::refresh;
    }
    // A pair is taken whole or not at all: assign() alone would refuse only
    // the missing half.
    const int o = chosen - firstPort;
    // With 16 outputs a stereo choice of 14 passes, since 15 still exists, and a choice of 15 is
    // refused.
    if (o < 0 || chosen >= firstGroup || o + (stereo ? 1 : 0) >= outputCount (engine))
        return BusOutputThen::nothing;
    const int kind = b->isMain ? outputs::Source::mainMix : outputs::Source::auxBus;
    // The last field is the side: 0 for left here, 1 for right on the next output.
    outputs::assign (engine, o, { kind, bus, 0 });
    if (stereo)
        outputs::assign (engine, o + 1, { kind, bus, 1 });
    return BusOutputThen::refresh;
}

//==============================================================================
juce::PopupMenu mainBusMenu (AudioEngine& engine)
{
    // Builds the menu without changing anything; acting on the chosen id is left to the caller.
    // The effects tick is the reverse of fxOff, so it shows while the effects are running.
    auto& main = engine.mainBus;
    const auto hears = busHears (engine, main, hearswords::mainMenu);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Main L/R");
    menu.addItem (mainInput, "Input: " + hears + "...");
    menu.addItem (mainOutput, "Output: " + describeOutputs (engine, main.outLeft.load(), main.outRight.load(), true) + "...");
    menu.addItem (mainEffects, "Master effects on", true, ! main.chain.fxOff.load());
    menu.addSeparator();
    menu.addItem (mainAudioIO, "Audio I/O setup...");
    menu.addItem (mainRouting, "Routing window...");
    return menu;
}
} // namespace cindral::routemenus
