#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace halvoui
{
/** The maker's logo mark: a gold rounded square with four dark level bars. */
void drawMark (juce::Graphics& g, juce::Rectangle<float> area);

/** The four bars of the mark in `area`, left to right. */
std::array<juce::Rectangle<float>, 4> markBars (juce::Rectangle<float> area);
} // namespace halvoui
