/*
 * Lets the user choose which sources feed a plug-in's sidechain, and how. createPanel makes a Box,
 * which frames a scrolling List and sizes itself to it. The List keeps a snapshot of the engine's
 * sources and of the slot's keys, paints and hit-tests from it, writes a changed set back with
 * setKeys and then reads it anew. A timer catches changes made elsewhere and closes the box when
 * the slot can no longer take a sidechain. A key is an int that packs a source id with its flags.
 */
#include "ui/SidechainPicker.h"

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "engine/InsertSlot.h"
#include "halvoui/Fonts.h"
#include "ui/Theme.h"

namespace cindral::sidechain
{
namespace
{
using halvoui::FontKind;
namespace colour = theme::colour;

const juce::Colour kBlue { 0xff5aa2ff };

constexpr int headerHeight = 20;
constexpr int itemHeight = 26;
// The limit is the engine's. getTooltip spells it out as "Four", so that text has to change with
// it.
constexpr int maxKeys = InsertSlot::maxKeys;

/** The slot as the picker needs it: loaded and taking a sidechain. Looked up
    under the chain's lock (InsertChain::getSlot takes it). */
const InsertSlot* keyableSlot (AudioEngine& engine, int chainId, int slot)
{
    // The id is checked before the engine is asked for the chain. Both callers just test the
    // result against null and don't keep the pointer, which the slot's owner could free later.
    if (! chainid::isValid (chainId))
        return nullptr;
    const auto* chain = engine.chainFor (chainId);
    const auto* s = chain != nullptr ? chain->getSlot (slot) : nullptr;
    return s != nullptr && s->plugin != nullptr && s->hasSidechainBus ? s : nullptr;
}

// One line of the list, either a heading or a source. `source` may be used as an index only after
// `header` has been ruled out, because a heading holds -1.
struct ListRow
{
    bool header = false;
    int source = -1;   ///< index into `sources`, -1 for a header
    int section = 0;
};

/** Where the two pills of a ticked channel row sit, for a list `width` wide
    and a row starting at `top`. */
juce::Rectangle<int> prePostPill (int width, int top) { return { width - 108, top + 4, 48, 17 }; }
// In a list 370 px wide the two pills span 262-310 and 316-364, which leaves 6 px between them and
// 6 at the edge. paintItem shortens the name to end 4 px before the first one.
juce::Rectangle<int> mutePill (int width, int top) { return { width - 54, top + 4, 48, 17 }; }

// The rows themselves, drawn and hit-tested by hand rather than built from child components.
// refresh, paint and rowAt each add up the same two row heights, so a click lands on the right row
// only while the three agree.
class List : public juce::Component,
             public juce::TooltipClient,
             public juce::Timer
{
public:
    List (AudioEngine& e, int chain, int slotIndex) : engine (e), chainId (chain), slot (slotIndex)
    {
        setComponentID ("sidechainList");
    }

    void refresh()
    {
        // `listRows` points into `sources` by index, so the two are always renewed together here.
        sources = engine.keySources (chainId);
        keys = engine.keysOf (chainId, slot);

        listRows.clear();
        for (size_t i = 0; i < sources.size(); ++i)
        {
            // A heading goes in wherever the kind differs from the source before. The sources must
            // therefore come grouped by kind, or a heading would appear twice.
            if (i == 0 || sources[i].kind != sources[i - 1].kind)
                listRows.push_back ({ true, -1, sources[i].kind });
            listRows.push_back ({ false, (int) i, sources[i].kind });
        }

        int height = 0;
        for (const auto& r : listRows)
            height += r.header ? headerHeight : itemHeight;
        // Kinds 0, 0, 1 make two headings and three items, 2 x 20 + 3 x 26 = 118 px high. The
        // width is kept once it is above 380, so a refresh doesn't undo what Box::resized has set.
        setSize (juce::jmax (getWidth(), 380), juce::jmax (40, height));
        repaint();
    }

    void timerCallback() override
    {
        // The plug-in may have been removed or replaced while the box is open. The box is then
        // dismissed, and the return skips a refresh for a slot that has nothing to show.
        if (keyableSlot (engine, chainId, slot) == nullptr)
        {
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
            return;
        }
        // Rebuilding only on a difference avoids a repaint at every tick.
        if (engine.keysOf (chainId, slot) != keys || engine.keySources (chainId).size() != sources.size())
            refresh();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        int top = 0;
        const auto* row = rowAt (e.y, top);
        if (row == nullptr || row->header)
            return;

        const auto& source = sources[(size_t) row->source];
        // The click edits a copy, and the engine is called only if that copy ends up different.
        auto next = keys;
        const int index = keyIndexOf (keys, source.id);

        if (index < 0)
        {
            // The limit and an unavailable source block ticking alone. A ticked row never gets
            // here, so it can be unticked in either case.
            if (source.unavailable || keys.size() >= (size_t) maxKeys)
                return;
            // A new key starts with no flags set: PRE, and with the MUTE pill unlit.
            next.push_back (storedkey::encode (source.id, 0));
        }
        else if (hasPills (source))
        {
            const auto p = e.getPosition();
            auto& key = next[(size_t) index];
            // XOR flips the one flag and keeps the other, so changing PRE to POST leaves the mute
            // setting as it was. A click elsewhere on the row unticks it.
            if (prePostPill (getWidth(), top).contains (p))
                key = storedkey::encode (source.id, storedkey::flagsOf (key) ^ storedkey::followsFader);
            else if (mutePill (getWidth(), top).contains (p))
                key = storedkey::encode (source.id, storedkey::flagsOf (key) ^ storedkey::silentWhenMuted);
            else
                next.erase (next.begin() + index);
        }
        else
        {
            // Without pills to aim at, a click anywhere on the row unticks it.
            next.erase (next.begin() + index);
        }

        if (next != keys)
        {
            engine.setKeys (chainId, slot, next);
            // Reads back what the engine now holds instead of assuming it took `next` as it is. It
            // has to come last, since `source` refers into the vector that refresh replaces.
            refresh();
        }
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        hoverPos = e.getPosition();
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        // Far above the list, so that neither the hover highlight nor getTooltip finds a row
        // there.
        hoverPos.y = -1000;
        repaint();
    }

    juce::String getTooltip() override
    {
        int top = 0;
        const auto* row = rowAt (hoverPos.y, top);
        if (row == nullptr || row->header)
            return {};

        const auto& source = sources[(size_t) row->source];
        // The order of the tests matters: the reasons why a row can't be ticked come first, so
        // that a greyed row explains itself instead of inviting a click. The pills are tested
        // before the general text because they lie inside the row.
        const bool ticked = keyIndexOf (keys, source.id) >= 0;
        if (! ticked && source.unavailable)
            return source.reason;
        if (! ticked && keys.size() >= (size_t) maxKeys)
            return "Four sources at most: untick one first";
        if (source.own)
            return "Its own input: the plug-in listens to what it is processing";
        if (ticked && hasPills (source))
        {
            if (prePostPill (getWidth(), top).contains (hoverPos))
                return "PRE: before the channel's fader (moving it doesn't change the ducking). POST: after it.";
            if (mutePill (getWidth(), top).contains (hoverPos))
                return "Lit: a muted channel keys nothing. Unlit: it still keys when it is muted at the desk.";
        }
        return ticked ? "Untick: it stops feeding the sidechain (it fades out over 10 ms)"
                      : "Tick: it feeds the plug-in's sidechain (with the others ticked, added together)";
    }

    void paint (juce::Graphics& g) override
    {
        static const char* const heads[] { "CHANNELS", "GROUPS, MIXES AND MAIN L/R", "INPUTS OF THE INTERFACE" };
        const int width = getWidth();
        int top = 0;

        for (const auto& row : listRows)
        {
            if (row.header)
            {
                g.setColour (colour::text3);
                // The section is the sources' kind; the clamp keeps a kind outside 0-2 from
                // reading past the three headings.
                theme::drawTracked (g, heads[juce::jlimit (0, 2, row.section)],
                                    juce::Rectangle<int> (6, top + 4, width - 12, 16).toFloat(),
                                    halvoui::font (FontKind::semiBold, 9.5f), 0.08f, juce::Justification::bottomLeft);
                top += headerHeight;
                continue;
            }

            paintItem (g, sources[(size_t) row.source], top, width);
            top += itemHeight;
        }
    }

    AudioEngine& engine;
    const int chainId, slot;
    std::vector<AudioEngine::KeySource> sources;
    // The slot's keys as last read from the engine; the timer compares against them to notice
    // outside changes.
    std::vector<int> keys;
    std::vector<ListRow> listRows;
    juce::Point<int> hoverPos { 0, -1000 };

private:
    // Kind 0 is listed under "CHANNELS". The plug-in's own input gets no pills, even when it is a
    // channel.
    bool hasPills (const AudioEngine::KeySource& source) const { return source.kind == 0 && ! source.own; }

    bool isDisabled (const AudioEngine::KeySource& source, bool ticked) const
    {
        // The same condition under which mouseDown refuses to tick. Keep the two alike, or a row
        // looks clickable and isn't.
        return ! ticked && (source.unavailable || keys.size() >= (size_t) maxKeys);
    }

    const ListRow* rowAt (int y, int& top) const
    {
        // `top` returns the y where the found row starts, which callers need to place the pills.
        // With a heading first, y = 19 is the heading (top 0) and y = 20 the first item (top 20).
        // Below the last row the result is null.
        top = 0;
        if (y < 0)
            return nullptr;
        for (const auto& row : listRows)
        {
            const int h = row.header ? headerHeight : itemHeight;
            if (y < top + h)
                return &row;
            top += h;
        }
        return nullptr;
    }

    void paintItem (juce::Graphics& g, const AudioEngine::KeySource& source, int top, int width)
    {
        const int index = keyIndexOf (keys, source.id);
        const bool ticked = index >= 0;
        const bool disabled = isDisabled (source, ticked);
        const float fade = disabled ? 0.35f : 1.0f;

        // The hover test covers the full 26 px while the highlight is 24 high, so neighbouring
        // highlights never touch.
        if (! disabled && hoverPos.y >= top && hoverPos.y < top + itemHeight)
        {
            g.setColour (colour::brass.withMultipliedAlpha (0.1f));
            g.fillRoundedRectangle (0.0f, (float) top, (float) width, 24.0f, 4.0f);
        }

        const auto box = juce::Rectangle<float> (6.5f, (float) top + 5.5f, 14.0f, 14.0f);
        if (ticked)
        {
            g.setColour (kBlue.withMultipliedAlpha (0.25f));
            g.fillRoundedRectangle (7.0f, (float) top + 6.0f, 13.0f, 13.0f, 2.5f);
            juce::Path tick;
            tick.startNewSubPath (box.getX() + 3.5f, box.getCentreY());
            tick.lineTo (box.getX() + 6.0f, box.getBottom() - 3.5f);
            tick.lineTo (box.getRight() - 3.0f, box.getY() + 3.5f);
            g.setColour (kBlue);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        g.setColour (ticked ? kBlue : disabled ? colour::line : colour::text2);
        g.drawRoundedRectangle (box, 3.0f, 1.2f);

        g.setColour (colour::text3.withMultipliedAlpha (fade));
        g.setFont (halvoui::font (FontKind::medium, 10.5f));
        g.drawText (source.tag, juce::Rectangle<int> (30, top, 40, 24), juce::Justification::centredLeft, true);

        const juce::Colour dot (source.colour);
        // A source whose colour is fully transparent gets no dot, but its name still starts at the
        // same x.
        if (dot.getAlpha() != 0)
        {
            g.setColour (dot.withMultipliedAlpha (fade));
            g.fillEllipse (72.0f, (float) top + 9.0f, 7.0f, 7.0f);
        }

        const bool pills = ticked && hasPills (source);
        auto name = source.name;
        if (source.own)
            name << "  (its own input)";
        g.setColour ((ticked ? colour::text : colour::text2).withMultipliedAlpha (fade));
        g.setFont (halvoui::font (ticked ? FontKind::semiBold : FontKind::regular, 12.5f));
        // With pills the name ends at width - 112, 4 px short of the first pill; without them it
        // runs to 6 px from the edge.
        g.drawText (name, juce::Rectangle<int> (86, top, juce::jmax (0, width - (pills ? 198 : 92)), 24),
                    juce::Justification::centredLeft, true);

        if (! pills)
            return;

        // Pills are drawn for ticked rows only, so `index` can't be -1 here.
        const int flags = storedkey::flagsOf (keys[(size_t) index]);
        auto pill = [&] (juce::Rectangle<int> area, bool set, const juce::String& text) {
            const auto r = area.toFloat();
            g.setColour (set ? kBlue.withMultipliedAlpha (0.22f) : colour::well);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (set ? kBlue : colour::line);
            g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
            g.setColour (set ? colour::text : colour::text3);
            g.setFont (halvoui::font (FontKind::semiBold, 9.0f));
            g.drawText (text, area, juce::Justification::centred, false);
        };
        const bool isPost = (flags & storedkey::followsFader) != 0;
        pill (prePostPill (width, top), isPost, isPost ? "POST" : "PRE");
        pill (mutePill (width, top), (flags & storedkey::silentWhenMuted) != 0, "MUTE");
    }
};

// The frame around the list: title, a line naming the plug-in and its chain, the scrolling rows
// and "Clear all".
class Box : public juce::Component
{
public:
    Box (AudioEngine& e, int chain, int slotIndex) : engine (e), chainId (chain), slot (slotIndex), list (e, chain, slotIndex)
    {
        // The list needs its height before boxHeightFor can use it, so it is filled first. setSize
        // comes last because it triggers resized, which lays out the children added above it.
        list.refresh();
        list.startTimer (200);
        // The false keeps ownership here: `list` is a member, and the viewport must not delete it.
        viewport.setViewedComponent (&list, false);
        viewport.setScrollBarsShown (true, false);
        clearAllButton.onClick = [this] {
            engine.setKeys (chainId, slot, {});
            // Shows the cleared ticks at once rather than at the next timer tick.
            list.refresh();
        };
        addAndMakeVisible (viewport);
        addAndMakeVisible (clearAllButton);
        setSize (420, boxHeightFor (list.getHeight()));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (colour::panel);
        auto inner = getLocalBounds().reduced (12, 10);
        g.setColour (colour::text);
        g.setFont (halvoui::font (FontKind::semiBold, 14.0f));
        g.drawText ("Sidechain", inner.removeFromTop (20), juce::Justification::centredLeft, true);

        // The slot is looked up at each paint, as it may have been emptied since. The name comes
        // from the description, else from the loaded plug-in, else stays "the plug-in".
        juce::String plugin = "the plug-in";
        if (const auto* chain = engine.chainFor (chainId))
            if (const auto* present = chain->getSlot (slot))
                plugin = present->description.name.isNotEmpty() ? present->description.name
                         : present->plugin != nullptr             ? present->plugin->getName()
                                                                  : plugin;
        g.setColour (colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 11.5f));
        g.drawText ("What drives " + plugin + " on " + engine.chainName (chainId) + ". Several are added together.",
                    inner.removeFromTop (18), juce::Justification::centredLeft, true);
    }

    void resized() override
    {
        auto inner = getLocalBounds().reduced (12, 10);
        inner.removeFromTop (44);
        auto bottom = inner.removeFromBottom (26);
        clearAllButton.setBounds (bottom.removeFromRight (90));
        inner.removeFromBottom (6);
        viewport.setBounds (inner);
        // When the rows don't fit, 10 px are left for the scroll bar so that it doesn't cover the
        // pills: 396 px of viewport give a 386 px list. The height stays as refresh set it.
        const bool scrolls = list.getHeight() > viewport.getHeight();
        list.setSize (juce::jmax (0, viewport.getWidth() - (scrolls ? 10 : 0)), list.getHeight());
    }

    AudioEngine& engine;
    const int chainId, slot;
    List list;
    juce::Viewport viewport;
    juce::TextButton clearAllButton { "Clear all" };
};
} // namespace

int keyIndexOf (const std::vector<int>& keys, int source)
{
    // A stored 0 is an empty entry and is skipped before decoding, so it can't be taken for a
    // source. The first match counts.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != 0 && storedkey::sourceOf (keys[i]) == source)
            return (int) i;
    return -1;
}

int boxHeightFor (int listHeight)
{
    // The 96 is what Box::resized takes away: 2 x 10 margin, 44 header, 26 button row and 6 gap. A
    // list of 118 gives a box of 214 that fits without scrolling. From 404 on the box stays at 500
    // and the list scrolls; 404 + 96 is 500 too, so there is no jump.
    return listHeight >= 404 ? 500 : listHeight + 96;
}

std::unique_ptr<juce::Component> createPanel (AudioEngine& engine, int chainId, int slot)
{
    // Returns null when the slot is empty or its plug-in has no sidechain bus, so the caller must
    // test the result. Once the panel is open, the list's timer repeats this check. The panel
    // keeps a reference to the engine, which must outlive it.
    if (keyableSlot (engine, chainId, slot) == nullptr)
        return nullptr;
    return std::make_unique<Box> (engine, chainId, slot);
}
} // namespace cindral::sidechain
