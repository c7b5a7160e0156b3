/*
 * Shows one message box at a time and holds further ones in a first-in, first-out queue.
 * Visibility is the state that decides: add() fills a hidden note at once and queues behind a
 * visible one, while next() works through the queue and then hides the note. The text on screen
 * feeds both heightFor() and paint(), so a change of text calls onVisibilityChange for a new
 * layout before the repaint.
 */
#include "ui/main/RecoveryNote.h"

#include "halvoui/Fonts.h"
#include "halvoui/Paragraph.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
    constexpr int pad = 20, titleHeight = 22, titleGap = 8, buttonGap = 16, buttonHeight = 30, bottomPad = 16;
    constexpr int okWidth = 88, clearGap = 16, sideMargin = 24;
    constexpr float lineSpacing = 3.0f;

    juce::Font textFont() { return halvoui::font (halvoui::FontKind::regular, 14.0f); }
    juce::Font titleFont() { return halvoui::font (halvoui::FontKind::semiBold, 16.0f); }
} // namespace

RecoveryNote::RecoveryNote()
{
    ok.getProperties().set (CindralLookAndFeel::primaryButton, true);
    ok.onClick = [this] { next(); };
    addAndMakeVisible (ok);
    setVisible (false);
}

void RecoveryNote::add (const juce::String& newTitle, const juce::String& newText, TextSource newSource)
{
    if (isVisible())
    {
        // The source is stored without being called; next() asks it when the box's turn comes, so
        // the text is not out of date by then.
        waiting.push_back ({ newTitle, newText, std::move (newSource) });
        return;
    }
    title = newTitle;
    source = std::move (newSource);
    text = source ? source() : newText;
    setVisible (true);
    if (onVisibilityChange)
        onVisibilityChange();
    repaint();
}

void RecoveryNote::next()
{
    if (! waiting.empty())
    {
        // Everything needed is taken from the front box before pop_front() destroys it.
        title = waiting.front().title;
        source = std::move (waiting.front().source);
        text = source ? source() : waiting.front().text;
        waiting.pop_front();
        if (onVisibilityChange)
            onVisibilityChange();   // a new text may need another height
        repaint();
        return;
    }
    source = {};
    setVisible (false);
    if (onVisibilityChange)
        onVisibilityChange();
}

bool RecoveryNote::refresh()
{
    if (! isVisible() || ! source)
        return false;
    auto now = source();
    // Equal text ends here, so repeated calls cost no layout or repaint.
    if (now == text)
        return false;
    text = std::move (now);
    if (onVisibilityChange)
        onVisibilityChange();   // the new text may need another height
    repaint();
    return true;
}

int RecoveryNote::heightFor (int width) const
{
    const auto textWidth = (float) juce::jmax (0, width - 2 * pad);
    // The fixed parts add up to 112, so a 60 px paragraph needs 172.
    return pad + titleHeight + titleGap + halvoui::paragraphHeight (text, textFont(), lineSpacing, textWidth)
         + buttonGap + buttonHeight + bottomPad;
}

juce::Rectangle<int> RecoveryNote::placeIn (juce::Rectangle<int> window, int clearBelow, int height)
{
    // In a window 1000 px wide, starting at x 0, the box is 560 wide at x 220; in one 500 px wide
    // it shrinks to 452.
    const int width = juce::jmax (0, juce::jmin (maxWidth, window.getWidth() - 2 * sideMargin));
    const int top = clearBelow + clearGap;
    const int room = juce::jmax (0, window.getBottom() - sideMargin - top);
    return { window.getCentreX() - width / 2, top, width, juce::jmin (height, room) };
}

void RecoveryNote::resized()
{
    ok.setBounds (getWidth() - pad - okWidth, getHeight() - bottomPad - buttonHeight, okWidth, buttonHeight);
}

void RecoveryNote::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme::colour::raised);
    g.fillRoundedRectangle (body, 10.0f);
    g.setColour (theme::colour::line2);
    g.drawRoundedRectangle (body, 10.0f, 1.0f);

    g.setColour (theme::colour::text);
    g.setFont (titleFont());
    g.drawText (title, pad, pad, getWidth() - 2 * pad, titleHeight, juce::Justification::centredLeft, true);

    // placeIn() may give less height than heightFor() asked for; the text area then shrinks, down
    // to zero, and the clip below keeps long text from running over the button.
    const auto textArea = juce::Rectangle<int> (pad, pad + titleHeight + titleGap, getWidth() - 2 * pad,
                                                juce::jmax (0, ok.getY() - buttonGap - (pad + titleHeight + titleGap)));
    g.saveState();
    g.reduceClipRegion (textArea);
    halvoui::paragraph (text, textFont(), lineSpacing, (float) textArea.getWidth(), theme::colour::text2)
        .draw (g, textArea.toFloat());
    g.restoreState();
}
} // namespace cindral
