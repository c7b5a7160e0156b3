/*
 * Works out the patch grid's rows, heights and box states from the engine, and turns clicks into
 * engine settings. rowAt and labelZoneAt map a position to a row and a zone; clickBox and
 * clickLabel then write, while selectByName changes a set of indices the caller owns. The row list
 * is passed in and can be older than the engine, so both click functions ask rowExists before they
 * touch a record. A channel is patched without asking who uses the column; Main and the mixes can
 * be refused. patchedBoxes, isBlocked and isNone read the state back.
 */
#include "ui/setup/PatchRules.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/ChannelOps.h"

namespace cindral::patch
{
namespace
{
    // The index is used unchecked, so rowExists has to pass first.
    Channel* channelOf (AudioEngine& engine, const Row& row)
    {
        return row.kind == RowKind::channel ? engine.channels[(size_t) row.index].get() : nullptr;
    }

    Bus* busOf (AudioEngine& engine, const Row& row)
    {
        if (row.kind == RowKind::main)
            return &engine.mainBus;
        if (row.kind == RowKind::mix)
            return engine.auxBus (row.index);
        return nullptr;
    }

    // The cast selects the overload above, so this does not call itself. The pointer turns const
    // again on return.
    const Bus* busOf (const AudioEngine& engine, const Row& row)
    {
        return busOf (const_cast<AudioEngine&> (engine), row);
    }

    // Reading past either end gives an empty string, so a used list shorter than the grid reads as
    // free columns. isBlocked relies on this for the partner of the last column.
    juce::String entry (const juce::StringArray& list, int n)
    {
        return n >= 0 && n < list.size() ? list[n] : juce::String();
    }

    Outcome written() { return { Outcome::Kind::written, {} }; }
} // namespace

int heightOf (const Row& row)
{
    return row.kind == RowKind::separator ? separatorHeight : rowHeight;
}

// With no outputs the grid still has 16 columns, so outputs can be patched before a device is
// there; with no inputs there is no column to click.
int columnCount (const AudioEngine& engine, Tab tab)
{
    if (tab == Tab::inputs)
        return juce::jmax (0, engine.numInputs.load());
    const int outputs = engine.numOutputs.load();
    return outputs > 0 ? outputs : outputsWithoutDevice;
}

std::vector<Row> rowsOf (const AudioEngine& engine)
{
    std::vector<Row> rows;
    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int c = 0; c < count; ++c)
        if (! engine.channels[(size_t) c]->pairedRight.load())
            rows.push_back ({ RowKind::channel, c });
    rows.push_back ({ RowKind::separator, 0 });
    rows.push_back ({ RowKind::main, -1 });
    for (int place = 0; place < numAuxBuses; ++place)
        if (engine.auxBuses[(size_t) place]->active.load())
            rows.push_back ({ RowKind::mix, place });
    return rows;
}

// Each row owns its top pixel but not the one below it. With two channels, y 51 is row 1, y 52 to
// 81 is the separator and y 82 is Main. A negative y gives -1 too.
int rowAt (const std::vector<Row>& rows, int y)
{
    int top = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int h = heightOf (rows[i]);
        if (y >= top && y < top + h)
            return (int) i;
        top += h;
    }
    return -1;
}

int totalHeight (const std::vector<Row>& rows)
{
    int h = 12;
    for (const auto& r : rows)
        h += heightOf (r);
    return h;
}

RowKind selectableKind (Tab tab)
{
    return tab == Tab::inputs ? RowKind::channel : RowKind::mix;
}

// The kind has to match along with the index, since channel 3 and mix 3 are both stored as a plain
// 3.
void pruneSelection (std::set<int>& selection, const std::vector<Row>& rows, Tab tab)
{
    const auto kind = selectableKind (tab);
    for (auto it = selection.begin(); it != selection.end();)
    {
        const bool present = std::any_of (rows.begin(), rows.end(),
                                          [&] (const Row& r) { return r.kind == kind && r.index == *it; });
        it = present ? std::next (it) : selection.erase (it);
    }
}

bool isStereoOut (const Channel& channel)
{
    return leavesAsPair (channel.outWidth.load(), channel.stereo.load());
}

// Guards the indexing in channelOf. A channel that has since become the right half of a pair no
// longer counts, nor does a mix that is no longer active. The separator falls to the default, so
// clicks on it do nothing.
bool rowExists (const AudioEngine& engine, const Row& row)
{
    switch (row.kind)
    {
        case RowKind::channel:
            return row.index >= 0 && row.index < juce::jmin (numChannelRecords, engine.activeChannelCount.load())
                   && ! engine.channels[(size_t) row.index]->pairedRight.load();
        case RowKind::main:
            return true;
        case RowKind::mix:
            return row.index >= 0 && row.index < numAuxBuses && engine.auxBuses[(size_t) row.index]->active.load();
        default:
            return false;
    }
}

// Needs at least two columns, which clickBox checks first, or the result would be negative. With 8
// columns, a click on 7 gives the pair 6 and 7; a click on 3 stays at 3.
int inputPairStart (int column, int columns)
{
    return juce::jmin (columns - 2, column);
}

// Clearing the lowest bit makes a number even. With 7 columns, a click on 6 is held to 6 - 2 = 4,
// because 6 would have no partner; a click on 3 gives 2. Needs two columns, like inputPairStart.
int outputPairStart (int column, int columns)
{
    return juce::jmin ((columns & ~1) - 2, column & ~1);
}

bool isPairBusRow (const AudioEngine& engine, const Row& row)
{
    if (row.kind == RowKind::main)
        return true;
    const auto* bus = row.kind == RowKind::mix ? busOf (engine, row) : nullptr;
    return bus != nullptr && bus->stereo.load();
}

// A click that no longer fits returns the default Outcome, ignored, and writes nothing. A channel
// is written at once; a bus has its start column worked out, checked for use, then written. `used`
// serves the refusal text alone: whether a place is free is asked of channelops.
Outcome clickBox (AudioEngine& engine, const Row& row, int column, Tab tab, const juce::StringArray& used)
{
    const int columns = columnCount (engine, tab);
    if (column < 0 || column >= columns || ! rowExists (engine, row))
        return {};

    if (auto* channel = channelOf (engine, row))
    {
        if (tab == Tab::inputs)
        {
            const bool stereo = channel->stereo.load();
            if (stereo && columns < 2)
                return {};
            settings::setInput (*channel, stereo ? inputPairStart (column, columns) : column);
            // Choosing a box also ends the NONE state; left set, patchedBoxes would go on showing
            // no box for the channel.
            settings::setNoInput (*channel, false);
            return written();
        }
        const bool wide = isStereoOut (*channel);
        if (wide && columns < 2)
            return {};
        settings::setDirectOut (*channel, wide ? outputPairStart (column, columns) : column);
        return written();
    }

    auto* bus = busOf (engine, row);
    if (bus == nullptr)
        return {};
    const bool pair = isPairBusRow (engine, row);
    if (pair && columns < 2)
        return {};

    // A pair is moved to fit by the rule of its tab. With 8 columns, a click on 5 gives the input
    // pair 5 and 6 but the output pair 4 and 5.
    const int start = ! pair ? column : (tab == Tab::inputs ? inputPairStart (column, columns)
                                                           : outputPairStart (column, columns));
    const bool free = tab == Tab::inputs ? channelops::inputFreeForBus (engine, start, pair)
                                         : channelops::outputFreeForBus (engine, start, pair);
    if (! free)
    {
        // Name the input or output that is actually taken: with a pair it may
        // be the second one, and the number has to match the name beside it.
        int taken = start;
        // For a pair at column 2 where just column 3 is used, by Kick, taken becomes 3 and the
        // text says "Input 4 is Kick's", as it counts from 1.
        if (entry (used, start).isEmpty() && pair && entry (used, start + 1).isNotEmpty())
            taken = start + 1;
        Outcome o { Outcome::Kind::refused, {} };
        o.message = (tab == Tab::inputs ? "Input " : "Output ") + juce::String (taken + 1) + " is "
                    + entry (used, taken) + "'s. Main L/R and the mixes can only use the ones no channel uses.";
        return o;
    }

    if (tab == Tab::outputs)
    {
        settings::setOutputs (*bus, start, pair ? start + 1 : storedNumber (BusOutput::none));
    }
    else
    {
        settings::setBusInput (*bus, start);
    }
    return written();
}

int noneColumnX (Tab tab)
{
    return tab == Tab::inputs ? 284 : 320;
}

// The same x can mean different things: 300 is NONE on the inputs tab (284 to 339) but the
// pre-fader switch on the outputs tab (250 to 319), where NONE covers 320 to 375. On the inputs
// tab, 250 to 283 belongs to no zone.
LabelZone labelZoneAt (int x, Tab tab)
{
    if (x < 0)
        return LabelZone::other;
    if (x < 180)
        return LabelZone::name;
    if (x < 250)
        return LabelZone::width;
    if (tab == Tab::outputs && x < 320)
        return LabelZone::when;
    const int none = noneColumnX (tab);
    if (x >= none && x < none + 56)
        return LabelZone::none;
    return LabelZone::other;
}

Outcome clickLabel (AudioEngine& engine, const Row& row, LabelZone zone, Tab tab)
{
    if (! rowExists (engine, row))
        return {};

    auto* channel = channelOf (engine, row);
    auto* bus = busOf (engine, row);

    switch (zone)
    {
        case LabelZone::width:
            if (channel != nullptr)
            {
                if (tab == Tab::inputs)
                    return { Outcome::Kind::stereoClicked, {} };
                // isStereoOut combines the stored width with the channel's stereo state, so the
                // click flips the width in effect and stores a definite mono or stereo.
                engine.setChannelOutputWidth (row.index, isStereoOut (*channel) ? OutWidth::mono : OutWidth::stereo);
                return written();
            }
            if (bus != nullptr && tab == Tab::inputs)
            {
                settings::setBusInput (*bus, BusInput::sends);
                return written();
            }
            return {};

        case LabelZone::when:
            if (tab != Tab::outputs)
                return {};
            if (channel != nullptr)
            {
                settings::setDirectOutPre (*channel, ! channel->directOutPre.load());
                return written();
            }
            if (row.kind == RowKind::mix && bus != nullptr)
            {
                settings::setPreFader (*bus, ! bus->preFader.load());
                return written();
            }
            return {};

        case LabelZone::none:
            if (channel != nullptr)
            {
                if (tab == Tab::inputs)
                    settings::setNoInput (*channel, true);
                else
                    settings::clearDirectOut (*channel);
                return written();
            }
            if (bus != nullptr)
            {
                if (tab == Tab::inputs)
                {
                    settings::setBusInput (*bus, BusInput::nothing);
                }
                else
                {
                    settings::clearOutputs (*bus);
                }
                return written();
            }
            return {};

        default:
            return {};
    }
}

// Shift adds a range, Command toggles one row, and a plain click replaces the selection. Shift is
// tested first and wins when both are held; with nothing selected it has no anchor, and the click
// goes on to the other two cases. A row of another kind empties the selection whatever keys are
// held.
void selectByName (std::set<int>& selection, const std::vector<Row>& rows, const Row& clicked, Tab tab,
                   juce::ModifierKeys mods)
{
    const auto kind = selectableKind (tab);
    if (clicked.kind != kind)
    {
        selection.clear();
        return;
    }

    if (mods.isShiftDown() && ! selection.empty())
    {
        // The set is sorted, so the anchor is the highest selected index, not the last one
        // clicked. With 2 and 5 selected, Shift on 3 gives 2, 3, 4 and 5 if each has a row.
        const int anchor = *selection.rbegin();
        auto positionOf = [&] (int index)
        {
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].kind == kind && rows[i].index == index)
                    return (int) i;
            return -1;
        };
        const int from = positionOf (anchor);
        const int to = positionOf (clicked.index);
        if (from < 0 || to < 0)
            return;
        for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
            if (rows[(size_t) i].kind == kind)
                selection.insert (rows[(size_t) i].index);
        return;
    }

    if (mods.isCommandDown())
    {
        if (! selection.erase (clicked.index))
            selection.insert (clicked.index);
        return;
    }

    selection = { clicked.index };
}

// Reports the stored columns without fitting them to the device, so a box can lie beyond
// columnCount. The channel index is used unchecked.
std::vector<Box> patchedBoxes (const AudioEngine& engine, const Row& row, Tab tab)
{
    std::vector<Box> boxes;
    if (row.kind == RowKind::channel)
    {
        const auto& ch = *engine.channels[(size_t) row.index];
        if (tab == Tab::inputs)
        {
            if (ch.noInput.load())
                return boxes;
            const int in = ch.effectiveInput();
            if (ch.stereo.load())
                boxes = { { in, 'L' }, { in + 1, 'R' } };
            else
                boxes = { { in, 'M' } };
            return boxes;
        }
        const int out = ch.directOut.load();
        if (out < 0)
            return boxes;
        if (isStereoOut (ch))
            boxes = { { out, 'L' }, { out + 1, 'R' } };
        else
            boxes = { { out, 'M' } };
        return boxes;
    }

    const auto* bus = busOf (engine, row);
    if (bus == nullptr)
        return boxes;
    const bool pair = isPairBusRow (engine, row);
    if (tab == Tab::outputs)
    {
        if (! pair)
        {
            if (bus->outLeft.load() >= 0)
                boxes.push_back ({ bus->outLeft.load(), 'M' });
            return boxes;
        }
        // The two outputs are stored apart, so one side can be lit without the other; an input
        // pair stores its left column and the right one is the next.
        if (bus->outLeft.load() >= 0)
            boxes.push_back ({ bus->outLeft.load(), 'L' });
        if (bus->outRight.load() >= 0)
            boxes.push_back ({ bus->outRight.load(), 'R' });
        return boxes;
    }
    const int in = bus->input.load();
    if (in < 0)
        return boxes;
    if (pair)
        boxes = { { in, 'L' }, { in + 1, 'R' } };
    else
        boxes = { { in, 'M' } };
    return boxes;
}

bool isBlocked (const juce::StringArray& used, int column, bool pairRow, Tab tab)
{
    if (entry (used, column).isNotEmpty())
        return true;
    if (! pairRow)
        return false;
    // XOR with 1 finds the other half of an even-odd pair from either side: 4 gives 5 and 5 gives
    // 4. An input pair runs on from the column instead.
    const int partner = tab == Tab::outputs ? (column ^ 1) : column + 1;
    return entry (used, partner).isNotEmpty();
}

bool isNone (const AudioEngine& engine, const Row& row, Tab tab)
{
    if (row.kind == RowKind::channel)
    {
        const auto& ch = *engine.channels[(size_t) row.index];
        return tab == Tab::inputs ? ch.noInput.load() : ch.directOut.load() < 0;
    }
    const auto* bus = busOf (engine, row);
    if (bus == nullptr)
        return false;
    return tab == Tab::inputs ? bus->input.load() == storedNumber (BusInput::nothing) : bus->outLeft.load() < 0;
}

juce::String tooltipFor (const AudioEngine& engine, const Row* row, int column, Tab tab, const juce::StringArray& used)
{
    const auto names = tab == Tab::outputs ? engine.getOutputNames() : engine.getInputNames();
    auto text = entry (names, column);
    // The null test has to come first, as the rest reads the row. Channels get the plain device
    // name, since being blocked concerns Main and the mixes.
    if (row == nullptr || (row->kind != RowKind::main && row->kind != RowKind::mix) || ! rowExists (engine, *row))
        return text;
    if (! isBlocked (used, column, isPairBusRow (engine, *row), tab))
        return text;
    if (entry (used, column).isNotEmpty())
        return text + "  (used by " + entry (used, column) + ")";
    return text + "  (its pair is used by a channel)";
}
} // namespace cindral::patch
