/*
 * Draws the row of palette colours and turns a pointer position into a colour. Painting and hit
 * testing share labelWidth and pitch, so a change to either moves the squares and their hit areas
 * together. The mouse handlers keep the index under the pointer in hovered, whose square paint
 * enlarges, and a release hands the chosen colour to onPick.
 */
#include "ui/main/Swatches.h"

#include "halvoui/Fonts.h"
#include "model/ChannelColours.h"
#include "ui/Theme.h"

#include <algorithm>

namespace cindral
{
namespace
{
    const char* const generalTip =
        "Colour the selected channels. Select several with Shift + click or Shift + arrow keys.";

    int paletteSize() { return (int) colours::palette().size(); }
} // namespace

Swatches::Swatches()
{
    setTooltip (generalTip);
}

int Swatches::swatchAt (int x, int size)
{
    // Checked first, because integer division rounds towards zero: x = 50 would give -4 / 21 = 0
    // and hit the first square.
    if (x < labelWidth)
        return -1;
    // The 5 pixels after a square belong to it: x = 54 to 74 give 0, and 75 gives 1.
    const int i = (x - labelWidth) / pitch;
    return i < size ? i : -1;
}

int Swatches::swatchAt (int x)
{
    return swatchAt (x, paletteSize());
}

juce::String Swatches::tooltipFor (int swatch)
{
    const auto& palette = colours::palette();
    if (swatch < 0 || swatch >= (int) palette.size())
        return generalTip;
    const auto& named = palette[(size_t) swatch];
    // A copy, so that appending the hint leaves the palette's own name as it was.
    auto tip = named.name;
    if (named.hint.isNotEmpty())
        tip << " (" << named.hint << ")";
    return tip + ": colour the selected channels";
}

int Swatches::wantedWidth()
{
    return pitch * paletteSize() + labelWidth;
}

void Swatches::paint (juce::Graphics& g)
{
    const auto current = currentColour ? currentColour() : juce::Colours::transparentBlack;
    const int h = getHeight();

    g.setColour (theme::colour::text3);
    theme::drawTracked (g, "COLOUR", juce::Rectangle<int> (0, 0, std::min (getWidth(), labelWidth), h).toFloat(),
                        halvoui::font (halvoui::FontKind::medium, 10.0f), 0.14f, juce::Justification::centredLeft);

    const auto& palette = colours::palette();
    for (int i = 0; i < (int) palette.size(); ++i)
    {
        const auto colour = palette[(size_t) i].colour;
        auto square = juce::Rectangle<float> ((float) (labelWidth + pitch * i), (float) ((h - size) / 2), (float) size,
                                              (float) size);
        if (i == hovered)
            square = square.expanded (1.5f);
        g.setColour (colour);
        g.fillRoundedRectangle (square, 4.0f);
        if (colour == current)
        {
            g.setColour (theme::colour::text);
            g.drawRoundedRectangle (square.expanded (2.5f), 5.5f, 1.5f);
        }
    }
}

void Swatches::mouseMove (const juce::MouseEvent& e)
{
    const int over = swatchAt (e.x);
    // Returning here spares a repaint for each move within the same square.
    if (over == hovered)
        return;
    hovered = over;
    setTooltip (tooltipFor (over));
    repaint();
}

void Swatches::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void Swatches::mouseUp (const juce::MouseEvent& e)
{
    // The position of the release decides, not that of the press; the caption gives -1 and picks
    // nothing.
    const int picked = swatchAt (e.x);
    if (picked >= 0 && onPick)
        onPick (colours::palette()[(size_t) picked].colour);
}
} // namespace cindral
