#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cindral::textfit
{
/** `text` broken into lines no wider than `width` in `font`, at spaces and
    line breaks only: JUCE's own fitting also breaks after a hyphen, which
    tears words such as "Wi-Fi" in two. A single word wider than the box
    keeps a line of its own. */
juce::StringArray wrapAtSpaces (const juce::String& text, const juce::Font& font, float width);

/** Whether `text` fits a box of `area`'s size in `font` within `maxLines`
    lines (wrapped as wrapAtSpaces does, each line the font's height). */
bool fits (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines);

/** Draws `text` wrapped as wrapAtSpaces does in `area`, at most `maxLines`
    lines and only whole lines that the area holds; the last one shown ends
    in an ellipsis when text was left out. `justification` places each line
    across and the block of lines up and down. */
void drawWrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                  juce::Colour colour, int maxLines, juce::Justification justification = juce::Justification::topLeft);
} // namespace cindral::textfit
