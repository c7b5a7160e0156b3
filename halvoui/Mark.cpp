/*
 * Lays out and paints the logo mark on a grid of 24 units across the area's width, with drawMark
 * taking its bars from markBars.
 */
#include "halvoui/Mark.h"

#include "halvoui/Colours.h"
#include "halvoui/Skin.h"

namespace halvoui
{
std::array<juce::Rectangle<float>, 4> markBars (juce::Rectangle<float> area)
{
    const float u = area.getWidth() / 24.0f;
    const float centreY = area.getCentreY();
    // Bars and gaps are both 2 units wide, spanning units 5 to 19, which leaves equal margins of
    // 5. In a 24 px area the heights are 4.2, 10.8, 6.6 and 3 px.
    const float lefts[] { 5.0f, 9.0f, 13.0f, 17.0f };
    const float heights[] { 0.35f, 0.9f, 0.55f, 0.25f };

    std::array<juce::Rectangle<float>, 4> bars;
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const float h = 12.0f * u * heights[i];
        bars[i] = { area.getX() + lefts[i] * u, centreY - 0.5f * h, 2.0f * u, h };
    }
    return bars;
}

void drawMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::ColourGradient gold (colours::goldLight, 0.0f, area.getY(), colours::goldDark, 0.0f, area.getBottom(), false);
    gold.addColour (0.45, skin (juce::Colour (0xffddb066)));
    g.setGradientFill (gold);
    g.fillRoundedRectangle (area, area.getWidth() * 0.25f);

    const float u = area.getWidth() / 24.0f;
    g.setColour (colours::ink);
    for (const auto& bar : markBars (area))
        g.fillRoundedRectangle (bar, u);
}
} // namespace halvoui
