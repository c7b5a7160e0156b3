/*
 * Answers the questions a routing view asks of the engine and carries out its one kind of change.
 * Reading functions derive rows, a layout signature and chip texts from the engine's current state
 * and store nothing. For a menu, `candidates` fixes the list and order of sources, `carries` and
 * `itemText` describe its entries, and `applyChoice` takes the picked position in that same list.
 * Time may pass between the two, so the choice is checked against the engine again before it is
 * assigned.
 */
#include "ui/setup/RoutingRules.h"

#include "engine/AudioEngine.h"
#include "ui/setup/PatchRules.h"

namespace cindral::routing
{
namespace
{
    bool same (const outputs::Source& a, const outputs::Source& b)
    {
        return a.kind == b.kind && a.index == b.index && a.side == b.side;
    }
} // namespace

// Falls back to a fixed count while the engine reports no outputs, so there are still output rows
// to show.
int outputsShown (const AudioEngine& engine)
{
    const int n = engine.numOutputs.load();
    return n > 0 ? n : patch::outputsWithoutDevice;
}

// Covers only what decides which rows exist: a mark per channel, then the output count. Four
// channels, the second being the right half of a pair, with 8 outputs give "-a--|8". Names and
// levels of routing are left out on purpose of the comparison, which asks for new rows.
juce::String signature (const AudioEngine& engine)
{
    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    juce::String s;
    s.preallocateBytes ((size_t) count + 8);
    for (int c = 0; c < count; ++c)
        s << (engine.channels[(size_t) c]->pairedRight.load() ? "a" : "-");
    s << "|" << outputsShown (engine);
    return s;
}

std::vector<int> channelRows (const AudioEngine& engine)
{
    std::vector<int> rows;
    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int c = 0; c < count; ++c)
        if (! engine.channels[(size_t) c]->pairedRight.load())
            rows.push_back (c);
    return rows;
}

ChipText inputChip (const AudioEngine& engine, int channel)
{
    if (channel < 0 || channel >= numChannelRecords)
        return {};
    const auto& ch = *engine.channels[(size_t) channel];
    if (ch.noInput.load())
        return { "No input", true, false };
    const int e = ch.effectiveInput();
    if (ch.stereo.load())
        return { "In " + juce::String (engine.getInputNumber (e)) + "-" + juce::String (engine.getInputNumber (e + 1)) };
    return { "In " + juce::String (engine.getInputNumber (e)) };
}

ChipText outputChip (const AudioEngine& engine, int channel)
{
    if (channel < 0 || channel >= numChannelRecords)
        return {};
    const auto& ch = *engine.channels[(size_t) channel];
    juce::String text;
    if (ch.toMain.load())
    {
        // A group is named only while its bus is active and still a group; otherwise the channel
        // reads as going to the main mix.
        const auto place = auxPlace (ch.group.load());
        const auto* bus = place.has_value() ? engine.auxBuses[(size_t) *place].get() : nullptr;
        if (bus != nullptr && bus->active.load() && bus->group.load())
            text = bus->name + " (group)";
        else
            text = "Main L/R";
    }
    // A direct out adds to the main or group route instead of replacing it, giving text such as
    // "Drums (group) + Out 5-6".
    if (const int out = ch.directOut.load(); out >= 0)
    {
        if (text.isNotEmpty())
            text << " + ";
        text << "Out " << engine.getOutputNumber (out);
        if (patch::isStereoOut (ch))
            text << "-" << engine.getOutputNumber (out + 1);
    }
    if (text.isEmpty())
        return { "Nowhere (not heard)", true, false };
    return { text };
}

ChipText carryChip (AudioEngine& engine, int output)
{
    const auto sources = outputs::on (engine, output);
    if (sources.isEmpty())
        return { "Nothing", false, true };
    juce::StringArray names;
    for (const auto& s : sources)
        names.add (outputs::name (engine, s));
    const bool several = sources.size() >= 2;
    return { names.joinIntoString (" + ") + (several ? "   (two on one output)" : ""), several, false };
}

std::vector<outputs::Source> candidates (const AudioEngine& engine, int q)
{
    using outputs::Source;
    std::vector<Source> list { { Source::nothing, -1, 0 }, { Source::mainMix, -1, 0 }, { Source::mainMix, -1, 1 } };
    for (int place = 0; place < numAuxBuses; ++place)
    {
        const auto& bus = *engine.auxBuses[(size_t) place];
        if (! bus.active.load())
            continue;
        list.push_back ({ Source::auxBus, place, 0 });
        if (bus.stereo.load())
            list.push_back ({ Source::auxBus, place, 1 });
    }

    const int count = outputsShown (engine);
    const bool odd = (q & 1) != 0;
    // A stereo direct out needs two neighbouring outputs, so an even `q` offers its side 0 and an
    // odd one its side 1. With 7 outputs, `q` 6 has no neighbour and stereo channels are left out
    // there, while mono ones stay.
    const bool lastEven = ! odd && q + 1 >= count;
    for (int c : channelRows (engine))
    {
        const bool wide = patch::isStereoOut (*engine.channels[(size_t) c]);
        if (odd)
            list.push_back ({ Source::channel, c, wide ? 1 : 0 });
        else if (! lastEven || ! wide)
            list.push_back ({ Source::channel, c, 0 });
    }
    return list;
}

bool carries (AudioEngine& engine, int q, const outputs::Source& source)
{
    const auto now = outputs::on (engine, q);
    // An idle output yields an empty list, not an entry of kind `nothing`, so comparing entries
    // would never tick this choice.
    if (source.kind == outputs::Source::nothing)
        return now.isEmpty();
    return std::any_of (now.begin(), now.end(), [&] (const outputs::Source& s) { return same (s, source); });
}

juce::String itemText (AudioEngine& engine, int q, const outputs::Source& source)
{
    auto text = outputs::name (engine, source);
    if (source.kind == outputs::Source::nothing)
        return text;
    const int count = outputsShown (engine);
    // Names the first other output that carries the source, so the user sees where it would move
    // from.
    for (int w = 0; w < count; ++w)
        if (w != q && carries (engine, w, source))
            return text + juce::String (juce::CharPointer_UTF8 ("   \xc2\xb7  now on Out ")) + juce::String (engine.getOutputNumber (w));
    return text;
}

bool applyChoice (AudioEngine& engine, int q, const std::vector<outputs::Source>& offered, int result)
{
    // Rejects a dismissed menu (0) and an output that has disappeared since the menu opened. With
    // 12 sources offered, results 1 to 12 pass and 12 reads `offered[11]`. Returning false means
    // the engine was not touched.
    if (result <= 0 || result > (int) offered.size() || q < 0 || q >= outputsShown (engine))
        return false;
    const auto& source = offered[(size_t) result - 1];
    // The menu was built for the layout then; a channel that has since gone
    // or become the right half of a pair is no feed any more.
    if (source.kind == outputs::Source::channel
        && (source.index >= engine.activeChannelCount.load() || engine.channels[(size_t) source.index]->pairedRight.load()))
        return false;
    // A bus can likewise be switched off while the menu is open.
    if (source.kind == outputs::Source::auxBus && ! engine.auxBuses[(size_t) source.index]->active.load())
        return false;
    outputs::assign (engine, q, source);
    return true;
}
} // namespace cindral::routing
