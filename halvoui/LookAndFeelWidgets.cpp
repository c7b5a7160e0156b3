// The quieter widgets of the maker's look-and-feel: scroll bars, alert
// boxes, text editors, menus, the menu bar, combo boxes and tooltips.

#include "halvoui/LookAndFeel.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"

#include <cmath>

namespace halvoui
{
// The thumb turns lighter both under the pointer and while held down, with no separate look for
// the two states. Its rectangle comes from scrollThumb, so a change to the inset there changes
// this drawing too.
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                 bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    auto colour = colours::bg4;
    if (isMouseOver || isMouseDown)
        colour = colour.brighter (0.25f);

    g.setColour (colour.withAlpha ((juce::uint8) 230));
    g.fillRoundedRectangle (geometry::scrollThumb (x, y, width, height, vertical, thumbStart, thumbSize), 3.0f);
}

int LookAndFeel::getDefaultScrollbarWidth()
{
    // scrollThumb takes 2 px off each side, so a 10 px bar leaves a 6 px thumb, exactly twice the
    // 3 px corner radius used above, which gives it round ends.
    return 10;
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    g.fillAll (colours::bg2);
    g.setColour (colours::hair2);
    g.drawRect (window.getLocalBounds(), 1);
    // The gold tab runs from x = 14 to x = 40 over the top two rows. It has to come after the
    // outline, which would otherwise cut through it along the top edge.
    g.setColour (colours::gold);
    g.fillRect (14, 0, 26, 2);

    g.setColour (colours::text);
    layout.draw (g, textArea.toFloat());
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets no outline at all, whatever its focus.
    if (! editor.isEnabled())
        return;

    // The half-pixel inset puts the centre of a 1 px stroke in the middle of a pixel row, so the
    // line stays sharp and inside the bounds.
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    // Passing true also counts focus held by a child component. A read-only editor keeps the plain
    // outline even when focused, since it takes no typing.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRoundedRectangle (area, 6.0f, 1.5f);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
    }
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (colours::bg2);
    g.setColour (colours::hair2);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (colours::hair2);
        // The line keeps 8 px clear on both sides: an item 120 px wide and 9 px high gets one 104
        // px long on row 4. jmax stops the length going negative in items narrower than 16 px.
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, juce::jmax (area.getWidth() - 16, 0), 1);
        return;
    }

    // Separators have already returned, hence the fixed false; all other items keep JUCE's own
    // drawing.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, hasSubMenu,
                                             text, shortcutKeyText, icon, textColour);
}

void LookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.fillAll (colours::obsidian);
    g.setColour (colours::hair2);
    // Drawn after the fill, on the bottom pixel row, to divide the bar from what lies below.
    g.fillRect (0, height - 1, width, 1);
}

int LookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent&, int, const juce::String& itemText)
{
    // Must measure with the same font that drawMenuBarItem sets, or names would be squeezed or
    // spaced unevenly. Rounding up keeps a fractional width from being cut: 41.3 px becomes 42,
    // plus 22 for 11 px on either side, so 64.
    return (int) std::ceil (font (FontKind::medium, 13.0f).getStringWidthFloat (itemText)) + 22;
}

void LookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                   bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    if (isMouseOverItem || isMenuOpen)
    {
        // An open menu takes precedence over hovering, here and in the text colour below.
        g.setColour (isMenuOpen ? colours::bg4 : colours::bg3);
        g.fillRoundedRectangle (0.0f, 2.0f, (float) width, (float) height - 4.0f, 4.0f);
    }

    g.setColour (isMenuOpen ? colours::goldText : colours::text);
    g.setFont (font (FontKind::medium, 13.0f));
    drawFittedText (g, itemText, { 0, 0, width, height }, juce::Justification::centred, 1);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    // Only the body, outline and arrow are drawn here; the box's text belongs to the label JUCE
    // places inside it.
    const auto body = juce::Rectangle<float> (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (skin (juce::Colour (0xff1c1b19)));
    g.fillRoundedRectangle (body, 7.0f);
    g.setColour (colours::hair2);
    g.drawRoundedRectangle (body, 7.0f, 1.0f);

    juce::Path arrow;
    // The arrow is placed from the right edge and the middle height, not from the button rectangle
    // JUCE passes. In a 100 by 24 box its top edge runs from x = 84 to 92 at y = 10, with the tip
    // at (88, 15).
    arrow.addTriangle (w - 16.0f, h / 2.0f - 2.0f, w - 8.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f + 3.0f);
    g.setColour (box.isEnabled() ? colours::text2 : colours::text3);
    g.fillPath (arrow);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (colours::bg3);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (colours::hair2);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, 1.0f);

    g.setColour (colours::text);
    g.setFont (font (FontKind::regular, 12.5f));
    // The text keeps 8 px free at the sides and 4 px above and below, and may take up to six
    // lines. The jmax calls keep its area from going negative in a very small tooltip.
    drawFittedText (g, text, { 8, 4, juce::jmax (width - 16, 0), juce::jmax (height - 8, 0) },
                    juce::Justification::centredLeft, 6);
}
} // namespace halvoui
