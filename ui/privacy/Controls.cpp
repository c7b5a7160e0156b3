/*
 * Draws the buttons, links, switches and tick boxes of the privacy cards, each in its own
 * paintButton. JUCE's button classes handle clicks and toggling; the painting here only reads the
 * resulting state (hover, down, focus, toggle). The switch and the tick box keep a fixed drawing
 * size and centre it in the component's height.
 */
#include "ui/privacy/Controls.h"

#include "ui/privacy/Look.h"

namespace halvo::privacy
{
namespace
{
    // Run by all four constructors; keyboard focus is what brings up the rings and the link's
    // underline without the mouse.
    void prepare (juce::Button& button)
    {
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setWantsKeyboardFocus (true);
    }
} // namespace

ChoiceButton::ChoiceButton (const juce::String& text, bool isPrimary)
    : juce::Button (text), primary (isPrimary)
{
    prepare (*this);
}

ChoiceButton::~ChoiceButton() = default;

void ChoiceButton::paintButton (juce::Graphics& g, bool mouseOver, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Inset by half a pixel so that the 1 pixel outline, centred on this edge, stays inside the
    // bounds; a component of zero size gives an empty area, not a negative one.
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    if (primary)
    {
        // Down is tested first because the mouse is normally also over a button being pressed.
        g.setColour (down ? colours::goldDown : mouseOver ? colours::goldOver : colours::gold);
        g.fillRoundedRectangle (area, 10.0f);
    }
    else
    {
        if (mouseOver)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (area, 10.0f);
        }
        g.setColour (down ? colours::muted : colours::idle);
        g.drawRoundedRectangle (area, 10.0f, 1.0f);
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::goldOver);
        g.drawRoundedRectangle ({ -1.5f, -1.5f, w + 3.0f, h + 3.0f }, 12.0f, 1.5f);
    }

    g.setColour (primary ? colours::onGold : colours::heading);
    g.setFont (look::font (15.0f, primary));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

Link::Link (const juce::String& text, float fontSize)
    : juce::Button (text), size (fontSize)
{
    prepare (*this);
}

Link::~Link() = default;

int Link::widthNeeded() const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (look::font (size, false), getButtonText(), 0.0f, 0.0f);
    // Measured in the same font as paintButton uses. A text 83.2 wide gives 84 + 2 = 86; the
    // underline takes the 2 off again.
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()) + 2;
}

void Link::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    const auto colour = mouseOver ? colours::goldOver : colours::gold;
    g.setColour (colour);
    g.setFont (look::font (size, false));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredLeft, true);

    // The underline uses the text's colour, still set on g, and its offset follows the font size:
    // size 15 in a height of 20 puts it at 10 + 9 = 19.
    if (mouseOver || hasKeyboardFocus (false))
        g.fillRect (0, getHeight() / 2 + (int) (size * 0.6f), widthNeeded() - 2, 1);
}

Switch::Switch()
    : juce::ToggleButton (juce::String())
{
    prepare (*this);
}

Switch::~Switch() = default;

void Switch::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    const bool on = getToggleState();
    const float left = ((float) getWidth() - 52.0f) / 2.0f;
    const float top = ((float) getHeight() - 30.0f) / 2.0f;

    g.setColour (on ? (mouseOver ? colours::goldOver : colours::gold)
                    : (mouseOver ? colours::idleOver : colours::idle));
    g.fillRoundedRectangle ({ left, top, 52.0f, 30.0f }, 15.0f);

    g.setColour (on ? colours::onGold : colours::heading);
    // The 24 wide knob keeps 3 clear at either end of the track: off, it starts at 3; on, it ends
    // at 25 + 24 = 49 of 52.
    g.fillEllipse (left + (on ? 25.0f : 3.0f), top + 3.0f, 24.0f, 24.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::goldOver);
        g.drawRoundedRectangle ({ left - 2.5f, top - 2.5f, 57.0f, 35.0f }, 17.0f, 1.5f);
    }
}

Tick::Tick (const juce::String& label)
    : juce::ToggleButton (label)
{
    prepare (*this);
}

Tick::~Tick() = default;

void Tick::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    const bool ticked = getToggleState();
    // Centres the 18 high box: a height of 30 gives t = 6. The points of the mark are offset from
    // t too, so it moves with the box.
    const float t = (float) getHeight() / 2.0f - 9.0f;
    const juce::Rectangle<float> box (0.0f, t, 18.0f, 18.0f);

    if (ticked)
    {
        g.setColour (colours::gold);
        g.fillRoundedRectangle (box, 4.0f);
    }
    g.setColour (ticked ? colours::gold : mouseOver ? colours::muted : colours::idle);
    g.drawRoundedRectangle (box, 4.0f, 1.2f);

    if (ticked)
    {
        juce::Path mark;
        mark.startNewSubPath (4.5f, t + 9.0f);
        mark.lineTo (7.8f, t + 13.0f);
        mark.lineTo (14.0f, t + 5.0f);
        g.setColour (colours::onGold);
        g.strokePath (mark, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::goldOver);
        g.drawRoundedRectangle ({ -2.0f, t - 2.0f, 22.0f, 22.0f }, 5.0f, 1.2f);
    }

    g.setColour (colours::body);
    g.setFont (look::font (14.0f, false));
    // The label starts 10 to the right of the box, and gets zero width when the component is
    // narrower than 28.
    g.drawText (getButtonText(), juce::Rectangle<int> (28, 0, juce::jmax (0, getWidth() - 28), getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace halvo::privacy
