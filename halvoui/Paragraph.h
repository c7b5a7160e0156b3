#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvoui
{
/** `text` laid out left-aligned and wrapped at word boundaries in `width`
    pixels, with `lineSpacing` extra between lines, in one font and colour. */
juce::TextLayout paragraph (const juce::String& text, const juce::Font& font, float lineSpacing,
                            float width, juce::Colour colour = juce::Colours::white);

/** The height of such a paragraph, to the nearest whole pixel. */
int paragraphHeight (const juce::String& text, const juce::Font& font, float lineSpacing, float width);
} // namespace halvoui
