#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvoui
{
/** The two symbols our texts use that the embedded Inter faces lack, and
    that JUCE 7 would otherwise leave blank (it has no glyph fallback). */
inline constexpr juce::juce_wchar smallDownTriangle = 0x25BE;  // "▾"
inline constexpr juce::juce_wchar midlineEllipsis = 0x22EF;    // "⋯"

/** Graphics::drawText in the current font and colour, one line, with the two
    symbols above drawn as small shapes in their place. */
void drawText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification, bool useEllipsesIfTooBig = false);

/** The width `text` takes when drawn by the two functions here in `font`
    (the symbols take the places held for them). */
float textWidth (const juce::Font& font, const juce::String& text);

/** Graphics::drawFittedText, with the two symbols above drawn as shapes. */
void drawFittedText (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification, int maximumNumberOfLines, float minimumHorizontalScale = 0.0f);
} // namespace halvoui
