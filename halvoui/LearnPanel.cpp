/*
 * A column of text cards scrolls beneath a fixed header, and a click on the cross tells the owner
 * to close the panel. Layout turns the cards and the scroll offset into rectangles, and painting
 * only reads those, so a change of size or scroll has to lay out again before the next paint. Card
 * heights are worked out apart from the drawing: cardHeight adds up the paddings and text heights
 * that paintCard consumes from the top down, so the two must change together.
 */
#include "halvoui/LearnPanel.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Mark.h"
#include "halvoui/Paragraph.h"
#include "halvoui/Skin.h"

namespace halvoui
{
namespace
{
constexpr int sideMargin = 14, firstCardY = 64, cardGap = 10, bottomMargin = 14;
// Used for measuring in cardHeight and for drawing in paintCard, like the two fonts below;
// separate values would make text overrun its card or leave a gap.
constexpr float bodyLineSpacing = 1.4f, stepLineSpacing = 1.35f;

juce::Font bodyFont() { return font (FontKind::regular, 12.5f); }
juce::Font stepFont() { return font (FontKind::regular, 12.0f); }

/** Takes `amount` (or what is left) off the top of `area`. */
juce::Rectangle<float> takeTop (juce::Rectangle<float>& area, float amount)
{
    return area.removeFromTop (juce::jmin (area.getHeight(), amount));
}
} // namespace

LearnPanel::LearnPanel (std::vector<LearnCard> newCards, const juce::String& productName, const juce::String& versionName)
    : cards (std::move (newCards)), product (productName), version (versionName)
{
    setOpaque (true);
}

LearnPanel::~LearnPanel() = default;

// The fixed 52 px are 12 above the content, 20 for the title, 6 below it and 14 at the bottom; a
// new card adds 16 for its gold heading line. Text widths mirror paintCard: in a panel 360 wide
// the card is 332, its body wraps at 304 and its steps at 282.
int LearnPanel::cardHeight (const LearnCard& card, int width)
{
    const int cw = width - 28;
    int height = paragraphHeight (card.body, bodyFont(), bodyLineSpacing, (float) (cw - 28)) + (card.isNew ? 16 : 0) + 52;
    for (const auto& step : card.steps)
        height += paragraphHeight (step, stepFont(), stepLineSpacing, (float) (cw - 50)) + 8;
    return height;
}

// The returned height leaves the scroll out, so it can serve to limit the scroll. The gap after
// the last card counts too: a single card 100 high gives 64 + 100 + 10 + 14 = 188.
int LearnPanel::layout (int width)
{
    cardAreas.clear();
    int y = firstCardY - scroll;
    int total = firstCardY;
    for (const auto& card : cards)
    {
        const int h = cardHeight (card, width);
        cardAreas.emplace_back (sideMargin, y, width - 2 * sideMargin, h);
        y += h + cardGap;
        total += h + cardGap;
    }
    return total + bottomMargin;
}

// Needs an up-to-date contentHeight. Content 900 high in a panel of 600 allows 0 to 300; content
// that fits pins the scroll to 0.
void LearnPanel::clampScroll()
{
    scroll = juce::jlimit (0, juce::jmax (contentHeight - getHeight(), 0), scroll);
}

void LearnPanel::resized()
{
    closeArea = { getWidth() - 40, 14, 28, 28 };
    // This first layout supplies the height that clampScroll needs; the second one moves the cards
    // in case the clamp changed the scroll, as when the panel grows taller.
    contentHeight = layout (getWidth());
    clampScroll();
    layout (getWidth());
}

void LearnPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scroll -= juce::roundToInt (wheel.deltaY * 240.0f);
    clampScroll();
    layout (getWidth());
    repaint();
}

// Calls a local copy of onClose, so the callable survives if the panel and its member are
// destroyed while it runs; nothing after the call may touch the panel.
void LearnPanel::mouseUp (const juce::MouseEvent& e)
{
    if (! closeArea.contains (e.getPosition()))
        return;

    // The owner may delete the panel from its callback.
    if (const auto close = onClose)
        close();
}

void LearnPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::bg1);
    g.setColour (colours::hair2);
    g.fillRect (0, 0, 1, getHeight());

    // Skips cards wholly under the header or below the panel. The second bound keeps the index
    // valid when no layout has run yet.
    for (size_t i = 0; i < cards.size() && i < cardAreas.size(); ++i)
        if (cardAreas[i].getBottom() > headerHeight && cardAreas[i].getY() <= getHeight())
            paintCard (g, cards[i], cardAreas[i]);

    // Painted after the cards to hide those scrolled under it; starting at x = 1 spares the
    // hairline on the left edge.
    g.setColour (colours::bg1);
    g.fillRect (1, 0, getWidth() - 1, headerHeight);
    g.setColour (colours::hair);
    g.fillRect (1, headerHeight - 1, getWidth() - 1, 1);

    drawMark (g, { 16.0f, 14.0f, 24.0f, 24.0f });
    g.setColour (colours::text);
    g.setFont (font (FontKind::semiBold, 15.0f));
    g.drawText ("Learn " + product, juce::Rectangle<int> (46, 14, getWidth() - 100, 28), juce::Justification::centredLeft, true);

    const auto cross = closeArea.toFloat().reduced (9.0f);
    g.setColour (closeArea.contains (getMouseXYRelative()) && isMouseOver() ? colours::text : colours::text2);
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.6f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.6f);
}

void LearnPanel::paintCard (juce::Graphics& g, const LearnCard& card, juce::Rectangle<int> areaInt) const
{
    const auto area = areaInt.toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (skin (juce::Colours::black.withAlpha ((juce::uint8) (card.isNew ? 0x73 : 0x4c))));
    g.fillRoundedRectangle (area.translated (0.0f, card.isNew ? 2.0f : 1.0f), 10.0f);

    const auto top = skin (juce::Colour (card.isNew ? 0xff1d1c19 : 0xff1a1917));
    const auto bottom = skin (juce::Colour (card.isNew ? 0xff171614 : 0xff141311));
    g.setGradientFill (juce::ColourGradient::vertical (top, y, bottom, y + h));
    g.fillRoundedRectangle (area, 10.0f);

    g.setColour (colours::hair);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 10.0f, 1.0f);
    g.setColour (skin (juce::Colours::white.withAlpha ((juce::uint8) 0x09)));
    g.fillRoundedRectangle (x + 5.0f, y + 0.5f, w - 10.0f, 1.0f, 0.5f);

    if (card.isNew)
    {
        g.setColour (colours::gold);
        g.fillRoundedRectangle (x + 14.0f, y, 26.0f, 2.0f, 1.0f);
    }

    const float cw = juce::jmax (w - 28.0f, 0.0f);
    auto content = juce::Rectangle<float> (x + 14.0f, y + 12.0f, cw, juce::jmax (h - 24.0f, 0.0f));

    if (card.isNew)
    {
        const auto head = takeTop (content, 16.0f);
        g.setColour (colours::gold);
        g.setFont (font (FontKind::semiBold, 9.0f).withExtraKerningFactor (0.16f));
        g.drawText ((juce::String::fromUTF8 ("What\xe2\x80\x99s new in ") + version).toUpperCase(), head,
                    juce::Justification::centredLeft, false);
    }

    g.setColour (colours::text);
    g.setFont (font (FontKind::semiBold, 14.5f));
    g.drawText (card.title, takeTop (content, 20.0f), juce::Justification::centredLeft, true);
    takeTop (content, 6.0f);

    const auto body = paragraph (card.body, bodyFont(), bodyLineSpacing, cw, colours::text2);
    body.draw (g, takeTop (content, body.getHeight()));

    for (int i = 0; i < card.steps.size(); ++i)
    {
        // The same 8 px that cardHeight adds for each step.
        takeTop (content, 8.0f);
        const float rowTop = content.getY();

        g.setColour (card.isNew ? colours::gold.withAlpha ((juce::uint8) 0x38) : colours::bg4);
        const juce::Rectangle<float> disc (content.getX(), rowTop - 1.0f, 16.0f, 16.0f);
        g.fillEllipse (disc);
        g.setColour (card.isNew ? colours::goldText : colours::text2);
        g.setFont (font (FontKind::semiBold, 9.5f));
        g.drawText (juce::String (i + 1), disc, juce::Justification::centred, false);

        // The 22 px are the 16 px disc and a 6 px gap.
        const auto step = paragraph (card.steps[i], stepFont(), stepLineSpacing, cw - 22.0f, colours::text);
        auto row = takeTop (content, step.getHeight());
        step.draw (g, row.withX (row.getX() + 22.0f).withWidth (juce::jmax (cw - 22.0f, 0.0f)));
    }
}
} // namespace halvoui
