/*
 * Breaks a take's report into lines, works out where the title, text and buttons go, and draws
 * them as a panel. One layout function feeds button placement, painting and the height given to
 * the owner, so these agree for the same width and text. Nothing is cached: each call wraps the
 * text again. Showing a report stores its content first and calls the owner last, because the
 * owner may ask for the new height in that callback.
 */
#include "ui/main/RecordingSummary.h"

#include "halvoui/Fonts.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/RouteBanner.h"
#include "ui/Theme.h"

namespace cindral
{
namespace recsummary
{
namespace
{
    constexpr int closeWidth = 30, buttonHeight = 26, labelPadding = 34;

    float widthOf (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    /** Breaks a word wider than the box between characters. */
    void addLongWord (juce::StringArray& lines, juce::String& line, const juce::String& word, const juce::Font& font, int width)
    {
        for (auto c : word)
        {
            const auto next = line + juce::String::charToString (c);
            // The check for a non-empty line lets a character wider than the box still get a line
            // of its own, instead of adding an empty line before it.
            if (line.isNotEmpty() && widthOf (font, next) > (float) width)
            {
                lines.add (line);
                line = juce::String::charToString (c);
            }
            else
            {
                line = next;
            }
        }
    }

    // Fills lines greedily, and runs of spaces shrink to one. With room for five equally wide
    // characters, "ab cdefghi j" gives "ab", "cdefg" and "hi j": the rest of a broken word stays
    // open for the next word.
    void wrapParagraph (juce::StringArray& lines, const juce::String& paragraph, const juce::Font& font, int width)
    {
        juce::String line;
        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            if (word.isEmpty())
                continue;
            const auto joined = line.isEmpty() ? word : line + " " + word;
            if (widthOf (font, joined) <= (float) width)
            {
                line = joined;
                continue;
            }
            if (line.isNotEmpty())
                lines.add (line);
            line.clear();
            if (widthOf (font, word) <= (float) width)
                line = word;
            else
                addLongWord (lines, line, word, font, width);
        }
        // Added even when empty, which is how a blank paragraph keeps its line.
        lines.add (line);
    }
} // namespace

juce::Font textFont() { return halvoui::font (halvoui::FontKind::regular, 13.0f); }
juce::Font titleFont() { return halvoui::font (halvoui::FontKind::semiBold, 14.0f); }

juce::StringArray wrap (const juce::String& text, const juce::Font& font, int width)
{
    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines (text))
        wrapParagraph (lines, paragraph, font, std::max (width, 1));
    return lines;
}

// Places the buttons from the right, close first, so in a narrow box the title gives way before
// them. For width 400 and a label of 90, close spans x 358 to 388, the files button 226 to 350 and
// the title 20 to 218. Three lines of text then start at y 42, end at 96 and make the height 108.
Layout layoutFor (int width, const juce::String& text, int showFilesLabelWidth)
{
    Layout out;
    // Sizes here are held to zero or to what is left of the row, so a tiny width gives empty
    // rectangles, not negative ones.
    auto row = juce::Rectangle<int> (inset, inset, std::max (width - 2 * inset, 0), buttonHeight);
    out.close = row.removeFromRight (std::min (closeWidth, row.getWidth()));
    row.removeFromRight (std::min (buttonGap, row.getWidth()));
    if (showFilesLabelWidth > 0)
    {
        out.showFiles = row.removeFromRight (std::min (showFilesLabelWidth + labelPadding, row.getWidth()));
        row.removeFromRight (std::min (buttonGap, row.getWidth()));
    }
    out.title = row.withTrimmedLeft (std::min (textLeft - inset, row.getWidth()));

    const int textWidth = std::max (width - textLeft - inset, 0);
    out.lines = wrap (text, textFont(), textWidth);
    const int textTop = inset + buttonHeight + 4;
    out.text = { textLeft, textTop, textWidth, out.lines.size() * lineHeight };
    out.height = out.text.getBottom() + inset;
    return out;
}
} // namespace recsummary

RecordingSummaryBox::RecordingSummaryBox()
{
    close.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x00D7));
    close.setTooltip ("Close");
    close.onClick = [this] { hide(); };
    showFiles.getProperties().set (CindralLookAndFeel::primaryButton, true);
    showFiles.onClick = [this]
    {
        // The action may show another report: run a copy that lives here.
        const auto run = showFilesAction;
        if (run)
            run();
    };
    addAndMakeVisible (close);
    addChildComponent (showFiles);
    setVisible (false);
}

void RecordingSummaryBox::show (const juce::String& newTitle, const juce::String& newText, std::function<void()> filesAction)
{
    title = newTitle;
    text = newText;
    showFilesAction = std::move (filesAction);
    showFiles.setVisible (showFilesAction != nullptr);
    setVisible (true);
    // Called directly because new content can leave the size unchanged, and the buttons still have
    // to be placed.
    resized();
    repaint();
    // The text decides the height: the owner lays the box out again.
    if (onVisibilityChange)
        onVisibilityChange();
}

void RecordingSummaryBox::hide()
{
    // Keeps the owner from being told again when the box is already hidden.
    if (! isVisible())
        return;
    setVisible (false);
    if (onVisibilityChange)
        onVisibilityChange();
}

int RecordingSummaryBox::showFilesLabelWidth() const
{
    // Zero tells the layout to leave out the button and its gap.
    if (showFilesAction == nullptr)
        return 0;
    return (int) halvoui::font (halvoui::FontKind::medium, 13.0f).getStringWidthFloat (showFiles.getButtonText());
}

recsummary::Layout RecordingSummaryBox::layout() const
{
    return recsummary::layoutFor (getWidth(), text, showFilesLabelWidth());
}

int RecordingSummaryBox::heightFor (int width) const
{
    return recsummary::layoutFor (width, text, showFilesLabelWidth()).height;
}

juce::StringArray RecordingSummaryBox::getLines() const
{
    return layout().lines;
}

void RecordingSummaryBox::resized()
{
    const auto l = layout();
    close.setBounds (l.close);
    showFiles.setBounds (l.showFiles);
}

void RecordingSummaryBox::paint (juce::Graphics& g)
{
    RouteBanner::paintPanel (g, getLocalBounds(), RouteBanner::toneColour (RouteBanner::amber));

    const auto l = layout();
    g.setColour (theme::colour::text);
    g.setFont (recsummary::titleFont());
    g.drawText (title, l.title, juce::Justification::centredLeft, true);

    g.setColour (theme::colour::text2);
    g.setFont (recsummary::textFont());
    // Lines are drawn without an ellipsis, as they were already wrapped to this width; only the
    // title may be shortened.
    for (int i = 0; i < l.lines.size(); ++i)
        g.drawText (l.lines[i], l.text.getX(), l.text.getY() + i * recsummary::lineHeight, l.text.getWidth(),
                    recsummary::lineHeight, juce::Justification::centredLeft, false);
}
} // namespace cindral
