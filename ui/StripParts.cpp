/*
 * Free functions that place, refresh and paint the insert rows and the frame of a strip; the
 * views, the caption rectangle and the slot count they work on are held by the caller.
 * layOutInserts decides which slot views are visible and where, and slotClaims answers from that
 * visibility and those bounds. refreshInserts writes to the FX button only where its look differs
 * from the chain.
 */
#include "ui/StripParts.h"

#include "halvoui/Skin.h"
#include "ui/ChainReadout.h"
#include "ui/Theme.h"

namespace cindral::strip
{
namespace colour = theme::colour;

void setTextIfChanged (juce::Button& b, const juce::String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText (text);
}

void setToggleIfChanged (juce::Button& b, bool on)
{
    // Without a notification, showing the chain's state does not run the button's handlers as a
    // click would.
    if (b.getToggleState() != on)
        b.setToggleState (on, juce::dontSendNotification);
}

bool slotClaims (const juce::OwnedArray<InsertSlotView>& slots, juce::Point<int> p)
{
    for (auto* v : slots)
        if (v->isVisible() && v->kind == InsertSlotView::Kind::plugin && v->getBounds().contains (p))
            return true;
    return false;
}

void layOutInserts (juce::Rectangle<int>& area, int w, juce::Rectangle<int>& pluginsCaption, juce::Button& fxButton,
                    juce::OwnedArray<InsertSlotView>& slots, int rows)
{
    area.removeFromTop (8);
    auto row = area.removeFromTop (18);
    // Caption and switch share `w`: with w = 100 the caption covers x 8 to 72 and the button 72 to
    // 108.
    pluginsCaption = { 8, row.getY(), w - 36, row.getHeight() };
    fxButton.setBounds (8 + w - 36, row.getY(), 36, row.getHeight());
    area.removeFromTop (4);
    for (int i = 0; i < slots.size(); ++i)
    {
        auto* v = slots[i];
        v->visibleSlots = rows;
        v->setVisible (i < rows);
        if (i < rows)
        {
            // The gap comes before a row, so three rows take 3 * 24 + 2 * 3 = 78 px.
            if (i > 0)
                area.removeFromTop (3);
            v->setBounds (area.removeFromTop (24).withX (8).withWidth (w));
        }
    }
}

bool refreshInserts (const InsertChain& chain, double sampleRate, juce::Button& fxButton,
                     juce::OwnedArray<InsertSlotView>& slots, int& insertCount)
{
    const bool on = ! effectsOff (chain);
    setToggleIfChanged (fxButton, on);
    setTextIfChanged (fxButton, on ? "ON" : "OFF");
    for (auto* v : slots)
        v->updateFrom (chain, sampleRate);
    const int count = slotCount (chain);
    // The slot views are already up to date here; false just means that the number of slots stayed
    // the same.
    if (count == insertCount)
        return false;
    insertCount = count;
    return true;
}

void paintBody (juce::Graphics& g, juce::Rectangle<float> bounds, bool marked)
{
    g.fillAll (colour::panel);
    g.setColour (marked ? colour::stripSel : colour::strip);
    g.fillRoundedRectangle (bounds, 11.0f);
    g.setColour (marked ? colour::brass.withAlpha ((juce::uint8) 0x8c)
                        : halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x0d));
    // The half-pixel inset keeps the one-pixel line inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 11.0f, 1.0f);
}

void paintValueRow (juce::Graphics& g, juce::Rectangle<int> row)
{
    g.setColour (colour::well);
    g.fillRoundedRectangle (row.toFloat(), 6.0f);
    g.setColour (halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x0d));
    g.drawRoundedRectangle (row.toFloat().reduced (0.5f), 6.0f, 1.0f);
}
} // namespace cindral::strip
