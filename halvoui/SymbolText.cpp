#include "halvoui/SymbolText.h"

namespace halvoui
{
namespace
{
// Spaces of about the symbols' widths hold their places in the layout.
constexpr juce::juce_wchar trianglePlace = 0x2007;  // figure space
constexpr juce::juce_wchar ellipsisPlace = 0x2001;  // em quad

bool hasSymbols (const juce::String& text)
{
    return text.containsChar (smallDownTriangle) || text.containsChar (midlineEllipsis);
}

juce::String withPlaces (const juce::String& text)
{
    return text.replaceCharacter (smallDownTriangle, trianglePlace)
               .replaceCharacter (midlineEllipsis, ellipsisPlace);
}

void drawSymbols (juce::Graphics& g, juce::GlyphArrangement& glyphs)
{
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        const auto c = glyph.getCharacter();
        if (c != trianglePlace && c != ellipsisPlace)
            continue;

        const float h = glyph.getBottom() - glyph.getTop();
        const float cx = 0.5f * (glyph.getLeft() + glyph.getRight());
        const float cy = glyph.getBaselineY() - 0.26f * h;

        if (c == trianglePlace)
        {
            const float w = 0.34f * h, th = 0.2f * h;
            juce::Path triangle;
            triangle.addTriangle (cx - 0.5f * w, cy - 0.5f * th, cx + 0.5f * w, cy - 0.5f * th, cx, cy + 0.5f * th);
            g.fillPath (triangle);
        }
        else
        {
            const float d = 0.1f * h, gap = 0.26f * h;
            for (int k = -1; k <= 1; ++k)
                g.fillEllipse (cx + (float) k * gap - 0.5f * d, cy - 0.5f * d, d, d);
        }
    }
}
} // namespace

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (withPlaces (text));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsesIfTooBig)
{
    if (! hasSymbols (text))
    {
        g.drawText (text, area, justification, useEllipsesIfTooBig);
        return;
    }

    // The same layout Graphics::drawText makes.
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (g.getCurrentFont(), withPlaces (text), 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    glyphs.draw (g);
    drawSymbols (g, glyphs);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maximumNumberOfLines, float minimumHorizontalScale)
{
    if (! hasSymbols (text))
    {
        g.drawFittedText (text, area, justification, maximumNumberOfLines, minimumHorizontalScale);
        return;
    }

    if (area.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), withPlaces (text), (float) area.getX(), (float) area.getY(),
                          (float) area.getWidth(), (float) area.getHeight(), justification,
                          maximumNumberOfLines, minimumHorizontalScale);
    glyphs.draw (g);
    drawSymbols (g, glyphs);
}
} // namespace halvoui
