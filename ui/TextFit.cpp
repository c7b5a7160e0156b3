/*
 * Wraps text greedily at spaces, and uses that one wrapping both to test a box and to draw in it,
 * so fits and drawWrapped break a text at the same places for the same font and width.
 */
#include "ui/TextFit.h"

namespace cindral::textfit
{
juce::StringArray wrapAtSpaces (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            // Runs of spaces give empty tokens; skipping them joins the words with one space.
            if (word.isEmpty())
                continue;
            const auto longer = line.isEmpty() ? word : line + " " + word;
            // An empty line takes its word whatever the width, so an overlong word leaves no blank
            // line before it.
            if (line.isNotEmpty() && font.getStringWidthFloat (longer) > width)
            {
                lines.add (line);
                line = word;
            }
            else
            {
                line = longer;
            }
        }
        // A blank paragraph adds an empty line and so keeps its height.
        lines.add (line);
    }
    return lines;
}

bool fits (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines)
{
    const auto lines = wrapAtSpaces (text, font, (float) area.getWidth());
    if (lines.size() > maxLines || (float) lines.size() * font.getHeight() > (float) area.getHeight())
        return false;
    for (const auto& line : lines)
        if (font.getStringWidthFloat (line) > (float) area.getWidth())
            return false;
    return true;
}

void drawWrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                  juce::Colour colour, int maxLines, juce::Justification justification)
{
    const auto lines = wrapAtSpaces (text, font, (float) area.getWidth());
    const float lineHeight = font.getHeight();
    // Whole lines only: 40 px with 15 px lines hold 2.
    const int room = juce::jmin (maxLines, (int) ((float) area.getHeight() / juce::jmax (lineHeight, 1.0f)));
    // One line is drawn even in an area too low for it.
    const int shown = juce::jmax (1, juce::jmin (lines.size(), room));
    g.setColour (colour);
    g.setFont (font);
    auto block = area.toFloat();
    const float height = juce::jmin (block.getHeight(), lineHeight * (float) shown);
    if (justification.testFlags (juce::Justification::verticallyCentred))
        block = block.withSizeKeepingCentre (block.getWidth(), height);
    else if (justification.testFlags (juce::Justification::bottom))
        block = block.removeFromBottom (height);
    // The block already has its vertical place, so lines sit at the top of their strips.
    const auto across = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::top);
    for (int i = 0; i < shown; ++i)
    {
        auto line = lines[i];
        // The wrap kept no width for this mark; drawText may shorten the line again.
        if (i == shown - 1 && shown < lines.size())
            line << juce::String::fromUTF8 (" \xe2\x80\xa6");
        g.drawText (line, block.removeFromTop (lineHeight), across, true);
    }
}
} // namespace cindral::textfit
