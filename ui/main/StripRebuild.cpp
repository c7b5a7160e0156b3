/*
 * Recreates the mixer's strips from the engine, and sizes and places them. A rebuild stores the
 * channel count, pair string and bus list in the borrowed StripArea, makes views from them, and
 * repairs the selection against them before it marks the strips and fills the main section.
 * Placement is a separate step that works on whatever views exist, so it has to follow a rebuild
 * but can also run alone.
 */
#include "ui/main/StripRebuild.h"

#include "engine/AudioEngine.h"
#include "ui/BusStripView.h"
#include "ui/ChannelStripView.h"
#include "ui/MasterPanel.h"
#include "ui/main/AddTile.h"
#include "ui/main/MixSelection.h"
#include "ui/main/SelectionRepair.h"
#include "ui/main/StripLayout.h"

#include <algorithm>

namespace cindral
{
namespace
{
    // Clamped to the size of the channel vector, so that the loops below can index it without a
    // check of their own.
    int channelCountOf (const AudioEngine& engine)
    {
        return std::clamp (engine.activeChannelCount.load(), 0, (int) engine.channels.size());
    }

    template <typename View>
    void deleteLastFirst (juce::OwnedArray<View>& views)
    {
        // removeLast takes the view out of the array and deletes it, so the views that remain keep
        // their places.
        while (! views.isEmpty())
            views.removeLast();
    }
} // namespace

juce::Array<int> busesInUse (const AudioEngine& engine)
{
    juce::Array<int> buses;
    for (int b = 0; b < numAuxBuses; ++b)
        if (engine.auxBuses[(size_t) b] != nullptr && engine.auxBuses[(size_t) b]->active.load())
            buses.add (b);
    return buses;
}

juce::String enginePairString (const AudioEngine& engine)
{
    juce::Array<bool> rightHalves;
    const int count = channelCountOf (engine);
    for (int i = 0; i < count; ++i)
        rightHalves.add (engine.channels[(size_t) i]->pairedRight.load());
    return pairString (rightHalves);
}

void rebuildStripViews (StripArea& area)
{
    auto& engine = area.engine;
    const int count = channelCountOf (engine);
    area.layoutChannelCount = count;
    area.layoutBuses = busesInUse (engine);

    deleteLastFirst (area.strips);
    deleteLastFirst (area.busStrips);

    area.layoutPairs = enginePairString (engine);

    for (int i = 0; i < count; ++i)
    {
        // The right half of a pair gets no strip, so a strip's place in the array is not its
        // channel number: with "-a-" the two strips stand for channels 0 and 2. Use strip->index
        // to get the channel.
        if (area.layoutPairs[i] == 'a')
            continue;
        auto* strip = area.strips.add (new ChannelStripView (engine, i, area.actions));
        area.stripHolder.addAndMakeVisible (strip);
    }
    for (int b : area.layoutBuses)
    {
        auto* strip = area.busStrips.add (new BusStripView (engine, b, area.actions));
        area.stripHolder.addAndMakeVisible (strip);
    }

    // Needs the new pairs and buses, and must come before the marking below, which would otherwise
    // show a selection that no longer fits.
    area.selection.repair (area.layoutPairs, area.layoutBuses);
    for (auto* strip : area.busStrips)
    {
        const bool selected = area.selection.isBusSelected (strip->index);
        if (strip->selected != selected)
        {
            strip->selected = selected;
            strip->repaint();
        }
    }

    area.openAudioSettingsButton.setVisible (count == 0);

    const auto countText = channelCountText (count);
    if (area.channelCountButton.getButtonText() != countText)
    {
        area.channelCountButton.setButtonText (countText);
        area.channelCountButton.repaint();
    }

    for (auto* strip : area.strips)
        strip->setSelected (area.selection.isChannelSelected (strip->index));

    area.masterPanel.channel = area.selection.channelAnchor();
    area.masterPanel.selectedCount = area.selection.channels().size();
    area.masterPanel.refresh();
}

void layoutStripViews (StripArea& area)
{
    // Engine indices, not array places, because largestSlotCount looks the chains up in the
    // engine.
    std::vector<int> channels, buses;
    for (auto* strip : area.strips)
        channels.push_back (strip->index);
    for (auto* strip : area.busStrips)
        buses.push_back (strip->index);

    const auto layout = layoutStripHolder (area.strips.size(), area.busStrips.size(), area.viewport.getWidth(),
                                           area.viewport.getHeight(), area.viewport.getScrollBarThickness(),
                                           largestSlotCount (area.engine, channels, buses));

    area.stripHolder.setSize (layout.holderWidth, layout.holderHeight);

    // Strips that keep their bounds are not laid out again by setBounds, so
    // a change of rows alone is passed on to them here.
    const bool rowsChanged = ChannelStripView::slotRows != layout.slotRows;
    // Set before any view is placed, because setBounds can call resized at once and the layout
    // there must find the new row count.
    ChannelStripView::slotRows = layout.slotRows;

    auto place = [rowsChanged] (juce::Component& view, juce::Rectangle<int> bounds)
    {
        const bool moved = view.getBounds() != bounds;
        view.setBounds (bounds);
        if (rowsChanged && ! moved)
            view.resized();
    };
    // The layout holds one rectangle per view, since it was given the sizes of these two arrays.
    for (int i = 0; i < area.strips.size(); ++i)
        place (*area.strips[i], layout.channels[(size_t) i]);
    area.addTile.setBounds (layout.addTile);
    for (int j = 0; j < area.busStrips.size(); ++j)
        place (*area.busStrips[j], layout.buses[(size_t) j]);
}
} // namespace cindral
