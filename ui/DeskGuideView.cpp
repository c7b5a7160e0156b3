/*
 * Shows a guide as a scrolling page of numbered steps that can be ticked off, between a fixed
 * header and a footer with the closing button. The outer view owns the guide text and the Body;
 * the Body keeps a pointer to that guide, so the guide must outlive it. Resizing the view places
 * the viewport and then calls layOut, which wraps the text, stores the boxes and sets the Body's
 * height. Painting and clicking work from those stored boxes, so layOut must run before either has
 * rows to use. Ticks are kept apart from the rows and survive a new layout.
 */
#include "ui/DeskGuideView.h"

#include "halvoui/Fonts.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
namespace colour = theme::colour;
using halvoui::FontKind;

juce::TextLayout layoutFor (const juce::String& text, juce::Font font, juce::Colour colour, float width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font, colour);
    juce::TextLayout layout;
    // Font and colour are fixed into the layout here, so a change of either shows only after
    // layOut runs again. The minimum of 1 keeps a very narrow view from asking for a zero or
    // negative wrap width.
    layout.createLayout (s, juce::jmax (width, 1.0f));
    return layout;
}

void drawBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c, juce::uint8 fillAlpha, juce::uint8 lineAlpha)
{
    g.setColour (c.withAlpha (fillAlpha));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (c.withAlpha (lineAlpha));
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
    // inside the filled box.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f),
                            juce::jmax (box.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}
} // namespace

// One tick per step, matched to the rows by index. The count is taken once, so the guide's steps
// must not grow or shrink afterwards.
DeskGuideView::Body::Body (const deskguide::Guide& g, juce::String check)
    : guide (&g), checkText (std::move (check)), ticked (g.steps.size(), false)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DeskGuideView::Body::~Body() = default;

void DeskGuideView::Body::layOut (int width)
{
    // Margins of 24 on each side. At width 600 the column is 552; box text wraps at 524, with 14
    // of padding per side, and step text at 506, since 46 is kept for the 28-wide marker and a
    // gap. Paint repeats these offsets, so change them together.
    const float cw = (float) width - 48.0f;
    check = layoutFor (checkText, halvoui::font (FontKind::regular, 13.0f), colour::greenText, cw - 28.0f);
    checkBox = { 24.0f, 24.0f, cw, check.getHeight() + 20.0f };
    float y = 24.0f + check.getHeight() + 20.0f + 18.0f;

    rows.clear();
    for (const auto& step : guide->steps)
    {
        Row row;
        row.title = layoutFor (step.title, halvoui::font (FontKind::semiBold, 15.0f), colour::text, cw - 46.0f);
        row.text = layoutFor (step.text, halvoui::font (FontKind::regular, 13.5f), colour::text2, cw - 46.0f);
        // The 34 minimum leaves room for the marker, which ends 30 below the row's top; the 18 is
        // space before the next row. A title of 18 and text of 32 give 18 + 6 + 32 + 18 = 74.
        row.bounds = { 24.0f, y, cw, juce::jmax (row.title.getHeight() + 6.0f + row.text.getHeight(), 34.0f) + 18.0f };
        y += row.bounds.getHeight();
        rows.push_back (std::move (row));
    }

    undo = layoutFor (guide->fallback, halvoui::font (FontKind::regular, 13.5f), colour::text, cw - 28.0f);
    // The extra 44 holds the heading above the text, which paint starts 34 down, and the bottom
    // padding.
    undoBox = { 24.0f, y + 10.0f, cw, undo.getHeight() + 44.0f };
    // Rounding up keeps the last fraction of a pixel inside the Body. This height is what the
    // viewport scrolls over.
    setSize (width, (int) std::ceil (undoBox.getBottom() + 24.0f));
}

void DeskGuideView::Body::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Rows are stacked without overlap, so one release flips at most one tick. The whole row
    // reacts, including the space below its text, and the row under the release point is the one
    // that counts.
    for (size_t i = 0; i < rows.size() && i < ticked.size(); ++i)
    {
        if (rows[i].bounds.contains (p))
        {
            ticked[i] = ! ticked[i];
            repaint();
        }
    }
}

void DeskGuideView::Body::paint (juce::Graphics& g)
{
    drawBox (g, checkBox, colour::green, 0x14, 0x59);
    check.draw (g, nonNegative (checkBox.getX() + 14.0f, checkBox.getY() + 10.0f, checkBox.getWidth() - 28.0f,
                                checkBox.getHeight() - 20.0f));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto b = row.bounds;
        const juce::Rectangle<float> marker (b.getX(), b.getY() + 2.0f, 28.0f, 28.0f);
        if (i < ticked.size() && ticked[i])
        {
            g.setColour (colour::brass);
            g.fillEllipse (marker);
            juce::Path tick;
            tick.startNewSubPath (b.getX() + 8.0f, b.getY() + 16.0f);
            tick.lineTo (b.getX() + 12.5f, b.getY() + 20.5f);
            tick.lineTo (b.getX() + 20.5f, b.getY() + 11.0f);
            g.setColour (colour::brassDark);
            g.strokePath (tick, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            g.setColour (colour::raised2);
            g.fillEllipse (marker);
            g.setColour (colour::text);
            g.setFont (halvoui::font (FontKind::semiBold, 13.0f));
            g.drawText (juce::String ((int) i + 1), marker, juce::Justification::centred, false);
        }

        // Title, gap and text each take what the row has left, so none gets a negative height. In
        // a row of 74 with a title of 18, the gap is 6 and up to 50 remains for the text.
        const float t = juce::jmin (b.getHeight(), row.title.getHeight());
        row.title.draw (g, { b.getX() + 46.0f, b.getY(), row.title.getWidth() + 1.0f, t });
        const float gap = juce::jmin (6.0f, b.getHeight() - t);
        row.text.draw (g, nonNegative (b.getX() + 46.0f, b.getY() + t + gap, b.getWidth() - 46.0f,
                                       juce::jmin (b.getHeight() - t - gap, row.text.getHeight())));
        if (i + 1 < rows.size())
        {
            g.setColour (colour::line2);
            // The line sits 9 above the row's bottom, halfway through the 18 of spacing. The last
            // row has none, as the fallback box follows it.
            g.fillRect (nonNegative (b.getX() + 46.0f, b.getBottom() - 9.0f, b.getWidth() - 46.0f, 1.0f));
        }
    }

    drawBox (g, undoBox, colour::amber, 0x14, 0x73);
    theme::drawTracked (g, "IF THE LAPTOP STOPS",
                        nonNegative (undoBox.getX() + 14.0f, undoBox.getY() + 12.0f, undoBox.getWidth() - 28.0f,
                                     juce::jmin (14.0f, undoBox.getHeight() - 24.0f)),
                        halvoui::font (FontKind::semiBold, 11.0f), 0.08f,
                        juce::Justification::centredLeft);
    undo.draw (g, nonNegative (undoBox.getX() + 14.0f, undoBox.getY() + 34.0f, undoBox.getWidth() - 28.0f,
                               undoBox.getHeight() - 46.0f));
}

DeskGuideView::DeskGuideView (deskguide::Guide g, juce::String checkText) : guide (std::move (g))
{
    // Body must get the member guide, not the parameter g, which has been moved from and ends with
    // the constructor.
    content = std::make_unique<Body> (guide, std::move (checkText));
    view.setScrollBarsShown (true, false);
    // False leaves ownership with content; with true, the viewport would delete the Body as well.
    view.setViewedComponent (content.get(), false);
    addAndMakeVisible (view);

    done.getProperties().set (CindralLookAndFeel::primaryButton, true);
    done.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (done);
    // Kept last because setting the size triggers resized, which already uses content, view and
    // done.
    setSize (620, 680);
}

DeskGuideView::~DeskGuideView()
{
    // Detaches the Body before the members are destroyed, so the order in which view and content
    // go doesn't matter.
    view.setViewedComponent (nullptr, false);
}

void DeskGuideView::resized()
{
    // The header takes its height first, the footer what is left. At 620 by 680 the viewport gets
    // 512 and the button sits at 486, 630, sized 110 by 36; at height 130 the footer shrinks to 26
    // and the button's height to 0.
    const int header = juce::jmin (getHeight(), 104);
    const int footer = juce::jmin (getHeight() - header, 64);
    const int w = juce::jmax (getWidth() - 48, 0);
    const int doneWidth = juce::jmin (w, 110);
    done.setBounds (getWidth() - 24 - doneWidth, getHeight() - footer + 14, doneWidth, juce::jmax (footer - 28, 0));
    view.setBounds (0, header, getWidth(), getHeight() - header - footer);
    // Needs the view's new bounds, so it comes after them. The scroll bar's width is taken off
    // whether or not the bar shows, so its appearance doesn't rewrap the text.
    content->layOut (view.getWidth() - view.getScrollBarThickness());
}

void DeskGuideView::paint (juce::Graphics& g)
{
    const int h = juce::jmin (getHeight(), 104);
    const float w = (float) juce::jmax (getWidth() - 48, 0);
    g.fillAll (colour::panel);

    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 20.0f));
    // At full header height the title gets the band from 18 to 52, and the intro the rest down to
    // 6 above the header's end. The inner maximum stops the height going negative in a very short
    // view.
    g.drawText (guide.title, juce::Rectangle<float> (24.0f, 18.0f, w, (float) (juce::jmax (juce::jmin (h, 52), 18) - 18)),
                juce::Justification::centredLeft, true);

    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    const int top = juce::jmin (h, 52);
    // The final 1.0 forbids squeezing the letters to fit within the three lines.
    g.drawFittedText (guide.intro, 24, top, (int) w, juce::jmax (h - top, 6) - 6, juce::Justification::topLeft, 3, 1.0f);

    g.setColour (colour::line2);
    g.fillRect (0, 103, getWidth(), 1);
    g.fillRect (0, getHeight() - 64, getWidth(), 1);

    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 12.5f));
    const int footer = juce::jmin (getHeight(), 64);
    g.drawText ("Click a step to tick it off.", 24, getHeight() - footer, (int) w, footer,
                juce::Justification::centredLeft, true);
}
} // namespace cindral
