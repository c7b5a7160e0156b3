/*
 * Lays out and draws a tile that offers three ways to add channels. Layout and painting both take
 * their vertical origin from contentTop, so buttons and text keep their places relative to each
 * other at any height.
 */
#include "ui/main/AddTile.h"

#include "halvoui/Fonts.h"
#include "ui/Theme.h"

#include <algorithm>

namespace cindral
{
AddTile::AddTile()
{
    for (auto* button : { &monoButton, &stereoButton, &severalButton })
        addAndMakeVisible (button);
}

int AddTile::contentTop (int height)
{
    // A tile 600 high gives 100; at 400 or less the result is 0 and the content starts at the top
    // edge.
    return std::max (height / 2 - 200, 0);
}

void AddTile::resized()
{
    const int top = contentTop (getHeight());
    // Leaves 12 pixels free on each side; a tile narrower than 24 gets zero-width buttons, not
    // negative ones.
    const int w = std::max (getWidth() - 24, 0);
    monoButton.setBounds (12, top + 76, w, 28);
    stereoButton.setBounds (12, top + 110, w, 28);
    severalButton.setBounds (12, top + 144, w, 28);
}

void AddTile::paint (juce::Graphics& g)
{
    using halvoui::FontKind;
    namespace colour = theme::colour;
    const int w = getWidth();
    const int top = contentTop (getHeight());

    const auto tile = juce::Rectangle<int> (2, 2, std::max (w - 4, 0), std::max (getHeight() - 4, 0)).toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (tile, 8.0f);
    juce::Path dashed;
    const float dashes[] = { 6.0f, 5.0f };
    // This yields the dashes as shapes of their own, 6 long with gaps of 5, so the result is
    // filled below and not stroked.
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (colour::brass.withAlpha ((juce::uint8) 0x73));
    g.fillPath (dashed);

    g.setColour (colour::brass);
    g.setFont (halvoui::font (FontKind::regular, 34.0f));
    g.drawText ("+", juce::Rectangle<int> (0, top, w, 44), juce::Justification::centred, false);
    g.setFont (halvoui::font (FontKind::semiBold, 12.0f));
    g.drawText ("Add channel", juce::Rectangle<int> (0, top + 46, w, 18), juce::Justification::centred, false);

    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 10.0f));
    g.drawFittedText ("On the next free input", juce::Rectangle<int> (8, top + 186, std::max (w - 16, 0), 28),
                      juce::Justification::centred, 2);
}
} // namespace cindral
