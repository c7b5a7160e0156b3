/*
 * Paints a pill-shaped button in one of two styles. Each style draws its own body and leaves its
 * text colour and font set for the shared caption, so the caption has to follow the branch. The
 * focus ring comes last, over either style.
 */
#include "ui/welcome/WelcomePill.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"

namespace cindral::welcome
{
Pill::Pill (const juce::String& caption, Kind k) : juce::Button (caption), kind (k)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

void Pill::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    namespace c = halvoui::colours;
    // The 4 pixel margin is room for the halo, the hover lift and the focus ring.
    auto body = getLocalBounds().toFloat().reduced (4.0f);
    // Hovering raises the body by 1.5 pixels and pressing drops it back, which gives the click
    // some travel.
    if (highlighted && ! down)
        body.translate (0.0f, -1.5f);
    const float r = body.getHeight() / 2;

    if (kind == Kind::outline)
    {
        g.setColour (on ? c::bg3 : c::bg2.withAlpha ((juce::uint8) 0xeb));
        g.fillRoundedRectangle (body, r);
        if (on)
        {
            g.setColour (c::gold);
            // Inset by half the stroke's thickness, so its outer side meets the body's edge.
            g.drawRoundedRectangle (body.reduced (1.0f), r, 2.0f);
        }
        else
        {
            g.setColour (highlighted ? c::gold.withAlpha ((juce::uint8) 0x99) : c::goldDark.withAlpha ((juce::uint8) 0x73));
            g.drawRoundedRectangle (body.reduced (0.5f), r, 1.0f);
        }
        g.setColour (on ? c::goldLight : c::text);
        g.setFont (halvoui::font (halvoui::FontKind::medium, 13.0f));
    }
    else
    {
        const float e = highlighted ? 1.4f : 1.0f;
        // The glow takes alpha from 0.05 to 0.12, and hovering to at most 0.168.
        const auto halo = c::gold.withAlpha (juce::jlimit (0.0f, 1.0f, (0.07f * glow + 0.05f) * e));
        g.setColour (halo);
        // The three shapes overlap, so the halo is densest next to the body. Adding `grow` to the
        // radius keeps the curves parallel.
        for (float grow : { 4.8f, 3.2f, 1.6f })
            g.fillRoundedRectangle (body.expanded (grow), r + grow);
        g.setGradientFill (juce::ColourGradient (c::goldLight, 0, body.getY(), c::gold, 0, body.getBottom(), false));
        g.fillRoundedRectangle (body, r);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        // Shortened by r at both ends to stay on the straight part of the top edge.
        g.drawLine (body.getX() + r, body.getY() + 1, body.getRight() - r, body.getY() + 1, 1.0f);
        g.setColour (c::ink);
        g.setFont (halvoui::font (halvoui::FontKind::semiBold, 14.5f));
    }

    g.drawText (getButtonText(), body, juce::Justification::centred, false);

    if (hasKeyboardFocus (false))
    {
        g.setColour (c::goldLight.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (body.expanded (2.5f), r + 2.5f, 1.5f);
    }
}
} // namespace cindral::welcome
