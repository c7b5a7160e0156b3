// Buttons of the maker's look-and-feel: text buttons in the dark and the
// filled gold styles, and the toggle box.

#include "halvoui/LookAndFeel.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"

namespace halvoui
{
namespace
{
juce::Colour skinned (juce::uint32 literal) { return skin (juce::Colour (literal)); }

// Runs straight down between the two y positions, with an extra stop 45 % of the way: from 0.5 to
// 29.5 it lies at 13.55.
juce::ColourGradient goldGradient (float top, float bottom)
{
    juce::ColourGradient gradient (colours::goldLight, 0.0f, top, colours::goldDark, 0.0f, bottom, false);
    gradient.addColour (0.45, skinned (0xffddb066));
    return gradient;
}

// True only for a colour set on the component itself. findColour alone could not tell, as it falls
// back on the look-and-feel's colour.
bool hasOwnColour (const juce::Component& c, int id)
{
    return c.isColourSpecified (id);
}
} // namespace

// Paints from back to front: backing or glow, body, top light, press shade, disabled veil. The
// background colour JUCE passes in is ignored, so a button's own buttonColourId has no effect
// here.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto r = geometry::buttonBody (w, h);
    const float c = geometry::buttonCorner (h);
    const bool enabled = button.isEnabled();
    const bool primaryStyle = flag (button, primary);
    const bool on = button.getToggleState();

    const auto topLight = [&] (juce::uint8 alpha) {
        g.setColour (skin (juce::Colours::white.withAlpha (alpha)));
        g.drawLine (c + 0.5f, 1.5f, w - 0.5f - c, 1.5f, 1.0f);
    };

    if (! primaryStyle && ! on)
    {
        g.setColour (skin (juce::Colours::black));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, c + 0.5f);

        // Hovering lightens only the upper colour, and only while the button is enabled.
        g.setGradientFill (juce::ColourGradient::vertical (skinned (highlighted && enabled ? 0xff302d29 : 0xff2a2825), 0.5f,
                                                           skinned (0xff1e1c1a), h - 0.5f));
        g.fillRoundedRectangle (r, c);
        topLight (0x12);

        if (down)
        {
            g.setColour (skin (juce::Colours::black.withAlpha ((juce::uint8) 0x40)));
            g.fillRoundedRectangle (r, c);
        }
    }
    else
    {
        // A primary button stays gold even when it is toggled on and has its own on-colour.
        const bool ownOnColour = ! primaryStyle && hasOwnColour (button, juce::TextButton::buttonOnColourId);
        const auto base = ownOnColour ? button.findColour (juce::TextButton::buttonOnColourId) : colours::gold;

        g.setColour (base.withAlpha ((juce::uint8) (highlighted ? 0x59 : 0x38)));
        g.fillRoundedRectangle (0.5f, 2.5f, w - 1.0f, h - 1.0f, c);

        if (ownOnColour)
            g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.08f), 0.5f, base.darker (0.2f), h - 0.5f));
        else
            g.setGradientFill (goldGradient (0.5f, h - 0.5f));
        g.fillRoundedRectangle (r, c);
        topLight (0x66);

        if (down)
        {
            g.setColour (skin (juce::Colours::black.withAlpha ((juce::uint8) 0x1f)));
            g.fillRoundedRectangle (r, c);
        }
    }

    // Comes last so that it dulls either style, together with any press shade: 0x8c is about 55 %
    // of the panel colour.
    if (! enabled)
    {
        g.setColour (colours::bg1.withAlpha ((juce::uint8) 0x8c));
        g.fillRoundedRectangle (r, c);
    }
}

// A button's own on-text colour counts only while it is toggled on; a primary button that is off
// uses the ink colour regardless. An own off-text colour also replaces the dimmer disabled colour.
void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();

    juce::Colour colour;
    if (flag (button, primary) || on)
    {
        colour = colours::ink;
        if (on && hasOwnColour (button, juce::TextButton::textColourOnId))
            colour = button.findColour (juce::TextButton::textColourOnId);
    }
    else
    {
        colour = enabled ? colours::text : colours::text3;
        if (hasOwnColour (button, juce::TextButton::textColourOffId))
            colour = button.findColour (juce::TextButton::textColourOffId);
    }

    // Scales the alpha instead of setting it, so a translucent colour stays fainter than a solid
    // one: 255 becomes 153, 128 becomes 77.
    if (! enabled)
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.6f)));

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    drawFittedText (g, button.getButtonText(),
                    { 6, 0, juce::jmax (button.getWidth() - 12, 0), button.getHeight() },
                    juce::Justification::centred, 1, 0.85f);
}

// The box is sized from the button's height alone. The enabled state changes just the text colour,
// and hovering just the outline of an unticked box.
void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float h = (float) button.getHeight();
    const auto box = geometry::toggleBox (h);
    const float s = box.getWidth();
    const bool enabled = button.isEnabled();

    if (button.getToggleState())
    {
        g.setGradientFill (goldGradient (box.getY(), box.getBottom()));
        g.fillRoundedRectangle (box, 4.0f);

        juce::Path tick;
        // The tick is laid out in fractions of the box so that it scales along; in a box 16 wide
        // its corners lie at about (4, 8), (6.9, 11.5) and (12.2, 4.5).
        tick.startNewSubPath (box.getX() + 0.25f * s, box.getY() + 0.5f * s);
        tick.lineTo (box.getX() + 0.43f * s, box.getY() + 0.72f * s);
        tick.lineTo (box.getX() + 0.76f * s, box.getY() + 0.28f * s);
        g.setColour (colours::ink);
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (skinned (0xff0b0b0a));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (highlighted ? colours::text3 : colours::hair2);
        // Moving in by half a pixel keeps the 1 px stroke, which is centred on its path, inside
        // the box.
        g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);
    }

    // A box 16 wide puts the text at x = 25.
    const int textX = juce::roundToInt (s + 9.0f);
    g.setColour (enabled ? colours::text : colours::text3);
    g.setFont (font (FontKind::medium, 12.5f));
    drawFittedText (g, button.getButtonText(),
                    { textX, 0, juce::jmax (button.getWidth() - textX, 0), button.getHeight() },
                    juce::Justification::centredLeft, 2);
}
} // namespace halvoui
