/*
 * Supplies the fonts and wrapped text that the privacy cards draw, and opens addresses through a
 * replaceable function. Measuring and drawing both go through layout(), so text breaks at the same
 * places in both as long as the caller passes the same font, width and line spacing.
 */
#include "ui/privacy/Look.h"

namespace halvo::privacy
{
namespace look
{
    juce::Font font (float height, bool bold)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height,
                           bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Font spaced (juce::Font font, float kerning)
    {
        // The font is a copy, so the caller's stays as it was. The factor is a share of the font
        // height: 0.08 at height 13 adds about one pixel per character.
        font.setExtraKerningFactor (kerning);
        return font;
    }

    static juce::TextLayout layout (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                    int width, float lineSpacing)
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::topLeft);
        attributed.setWordWrap (juce::AttributedString::byWord);
        // Only the space beyond a single line is passed on: height 14 at 1.45 gives 6.3 pixels.
        attributed.setLineSpacing (font.getHeight() * (lineSpacing - 1.0f));
        attributed.append (text, font, colour);

        juce::TextLayout result;
        result.createLayout (attributed, (float) juce::jmax (1, width));
        return result;
    }

    int textHeight (const juce::String& text, const juce::Font& font, int width, float lineSpacing)
    {
        // The colour is arbitrary, as it does not affect the height.
        return (int) std::ceil (layout (text, font, juce::Colours::white, width, lineSpacing).getHeight());
    }

    void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Colour colour, juce::Rectangle<int> area, float lineSpacing)
    {
        const auto laid = layout (text, font, colour, area.getWidth(), lineSpacing);
        laid.draw (g, juce::Rectangle<float> ((float) area.getX(), (float) area.getY(),
                                              (float) juce::jmax (1, area.getWidth()), laid.getHeight()));
    }
} // namespace look

std::function<void (const juce::String&)>& launcher()
{
    // One function for the whole process, created on first use; returning a reference lets an
    // assignment to launcher() replace it.
    static std::function<void (const juce::String&)> open = [] (const juce::String& address)
    {
        juce::Process::openDocument (address, {});
    };
    return open;
}

void openAddress (const juce::String& address)
{
    if (auto& open = launcher())
        open (address);
}
} // namespace halvo::privacy
