/*
 * Wraps text into a JUCE layout and measures its height through that same layout, so measured and
 * drawn paragraphs agree when given equal arguments.
 */
#include "halvoui/Paragraph.h"

#include <cmath>

namespace halvoui
{
juce::TextLayout paragraph (const juce::String& text, const juce::Font& font, float lineSpacing,
                            float width, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (lineSpacing);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    // Keeps the wrapping width at 1 px or more, even for a zero or negative width.
    layout.createLayout (attributed, juce::jmax (width, 1.0f));
    return layout;
}

int paragraphHeight (const juce::String& text, const juce::Font& font, float lineSpacing, float width)
{
    // Empty text takes no room, not even one line's height.
    if (text.isEmpty())
        return 0;
    return juce::roundToInt (paragraph (text, font, lineSpacing, width).getHeight());
}
} // namespace halvoui
