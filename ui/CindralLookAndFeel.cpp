/*
 * Draws text buttons and send faders, and picks their fonts and colours, passing the work to
 * halvoui::LookAndFeel where a control asks for nothing special. A view asks by setting a named
 * property on the component or by giving a button its own colours; both are read again at every
 * draw, so the drawing code keeps no state. Background and text are drawn by separate methods that
 * sort a button in the same order: disabled primary first, then the base look, then the flat look.
 * Their tests differ slightly, so a change to one needs a look at the other.
 */
#include "ui/CindralLookAndFeel.h"

#include "halvoui/Fonts.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "halvoui/SliderMotion.h"
#include "halvoui/SymbolText.h"
#include "ui/Theme.h"

namespace cindral
{
// These are keys into a component's property set, and identifiers match by their text. Changing a
// string here cuts off views that set the property under the old name.
const juce::Identifier CindralLookAndFeel::primaryButton { "primary" };
const juce::Identifier CindralLookAndFeel::bipolarKnob { "bipolar" };
const juce::Identifier CindralLookAndFeel::compact { "compact" };
const juce::Identifier CindralLookAndFeel::smallFont { "smallFont" };
const juce::Identifier CindralLookAndFeel::sendMode { "sendMode" };

namespace
{
juce::Colour halvedAlpha (juce::Colour c)
{
    // The cast picks the 0 to 255 overload of withAlpha; the other overload takes a float from 0
    // to 1. An alpha of 200 becomes 100.
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.5f)));
}

/** The button keeps colours of its own: the flat look, not the maker's. */
bool hasOwnColours (const juce::Button& button, bool forText)
{
    // isColourSpecified sees colours set on the button itself, not those of the look-and-feel, so
    // the defaults from applyColours don't count. The "on" colour counts just while the button is
    // toggled on, so such a button can change look when it is clicked.
    return button.isColourSpecified (juce::TextButton::buttonColourId)
        || (forText && button.isColourSpecified (juce::TextButton::textColourOffId))
        || (button.getToggleState() && button.isColourSpecified (juce::TextButton::buttonOnColourId));
}

// Small text gets narrow margins to leave room in tiny buttons: 40 by 20 leaves 36 by 18, while
// the normal insets turn 60 by 30 into 48 by 26. The clamps keep a button narrower than its insets
// from giving a negative size.
juce::Rectangle<int> textArea (const juce::Button& button, bool small)
{
    const int w = button.getWidth(), h = button.getHeight();
    if (small)
        return { 2, 1, juce::jmax (w - 4, 0), juce::jmax (h - 2, 0) };
    constexpr int inset = CindralLookAndFeel::buttonTextInset;
    return { inset, 2, juce::jmax (w - 2 * inset, 0), juce::jmax (h - 4, 0) };
}
} // namespace

CindralLookAndFeel::CindralLookAndFeel()
{
    // The maker's constructor ran only its own version.
    applyColours();
}

CindralLookAndFeel::~CindralLookAndFeel() = default;

juce::Font CindralLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return textButtonFont (buttonHeight, halvoui::flag (button, primaryButton),
                           halvoui::flag (button, compact) || halvoui::flag (button, smallFont));
}

// Small wins over primary and ignores the height. Layout code that measures text with this must
// pass the same flags the button will carry, or the width will not match what is drawn.
juce::Font CindralLookAndFeel::textButtonFont (int buttonHeight, bool primary, bool small)
{
    using halvoui::FontKind;

    if (small)
        return halvoui::font (FontKind::medium, 9.5f);

    // Text grows with the button between two limits: height 20 gives 8.2, raised to 11; height 30
    // gives 11.8; height 40 gives 15.4, cut to 13.5.
    return halvoui::font (primary ? FontKind::semiBold : FontKind::medium,
                          juce::jlimit (11.0f, 13.5f, 0.36f * (float) buttonHeight + 1.0f));
}

void CindralLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                               bool highlighted, bool down)
{
    namespace geometry = halvoui::geometry;
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto r = geometry::buttonBody (w, h);
    const bool primary = halvoui::flag (button, primaryButton);
    const bool isCompact = halvoui::flag (button, compact);
    const bool enabled = button.isEnabled();

    // This comes before the other cases, so a disabled primary button gets the faint brass body
    // even when it is compact or has its own colours.
    if (primary && ! enabled)
    {
        const float corner = geometry::buttonCorner (h);
        g.setColour (theme::colour::brass.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (r, corner);
        g.setColour (theme::colour::brass.withAlpha ((juce::uint8) 0x4c));
        g.drawRoundedRectangle (r, corner, 1.0f);
        return;
    }

    // Passing false leaves text colours out of the test: a button that sets just its "off" text
    // colour keeps the base body, and drawButtonText handles its text.
    if (! hasOwnColours (button, false) && ! isCompact)
    {
        halvoui::LookAndFeel::drawButtonBackground (g, button, colour, highlighted, down);
        return;
    }

    const float c = geometry::flatCorner (h, isCompact);
    const bool on = button.getToggleState();
    auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : colour;
    if (! enabled)
        base = halvedAlpha (base);
    // Hover doesn't brighten a button that is on, but pressing darkens it in either state. Both
    // steps follow the halving for disabled buttons, so they work on the faded colour.
    if (highlighted && ! on)
        base = base.brighter (0.08f);
    if (down)
        base = base.darker (0.15f);

    g.setColour (base);
    g.fillRoundedRectangle (r, c);

    if (! isCompact)
    {
        // A light line along the top edge, stronger when on. It starts and ends a corner radius
        // in, so it doesn't run past the rounded corners.
        g.setColour (halvoui::skin (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x47 : 0x12))));
        g.drawLine (c + 0.5f, 1.5f, w - 0.5f - c, 1.5f, 1.0f);
    }
    else
    {
        // withAlpha replaces the alpha, so the outline has the same strength whatever the text
        // colour's own alpha is. It uses the "off" text colour in both toggle states.
        g.setColour (button.findColour (juce::TextButton::textColourOffId).withAlpha ((juce::uint8) (highlighted ? 0x99 : 0x66)));
        g.drawRoundedRectangle (r, c, 1.0f);
    }
}

void CindralLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const bool primary = halvoui::flag (button, primaryButton);
    const bool small = halvoui::flag (button, compact) || halvoui::flag (button, smallFont);
    // True also counts a text colour of the button's own, which the base drawing is not relied on
    // to use.
    const bool custom = hasOwnColours (button, true);
    const auto font = getTextButtonFont (button, button.getHeight());

    if (primary && ! button.isEnabled())
    {
        g.setColour (theme::colour::brass.withAlpha ((juce::uint8) 0xbf));
        g.setFont (font);
        halvoui::drawFittedText (g, button.getButtonText(), textArea (button, false), juce::Justification::centred, 1);
        return;
    }

    if (! custom && ! small)
    {
        halvoui::LookAndFeel::drawButtonText (g, button, highlighted, down);
        return;
    }

    // For a primary button that reaches this point, the dark brass wins over any text colour set
    // on the button.
    auto colour = primary ? theme::colour::brassDark
                          : button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                       : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = halvedAlpha (colour);

    g.setColour (colour);
    g.setFont (font);
    halvoui::drawFittedText (g, button.getButtonText(), textArea (button, small), juce::Justification::centred, 1);
}

void CindralLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // The base draws track and cap first so that the send marker lands on top of the cap. The
    // marker takes its place from shownProportion, not from sliderPos.
    halvoui::LookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);

    if (style != juce::Slider::LinearVertical || ! halvoui::flag (slider, sendMode))
        return;

    g.setColour (theme::colour::brass);
    g.fillRect (halvoui::geometry::sendMarker ((float) x, (float) y, (float) width, (float) height,
                                               halvoui::shownProportion (slider)));
}

// The radius depends on the slider's direction alone; rotary and increment-button styles fall
// through to 8.
int CindralLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    switch (slider.getSliderStyle())
    {
        case juce::Slider::LinearVertical:
        case juce::Slider::LinearBarVertical:
        case juce::Slider::TwoValueVertical:
        case juce::Slider::ThreeValueVertical:
            return 21;
        case juce::Slider::LinearHorizontal:
        case juce::Slider::LinearBar:
        case juce::Slider::TwoValueHorizontal:
        case juce::Slider::ThreeValueHorizontal:
            return 14;
        default:
            return 8;
    }
}

juce::Font CindralLookAndFeel::getPopupMenuFont()
{
    return halvoui::font (halvoui::FontKind::medium, 13.0f);
}

juce::Font CindralLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return halvoui::font (halvoui::FontKind::medium, 12.5f);
}

void CindralLookAndFeel::applyColours()
{
    // The base colours go in first because setColour overwrites: run after the table, they could
    // replace the product's entries.
    halvoui::LookAndFeel::applyColours();

    namespace c = theme::colour;
    using namespace juce;

    const std::pair<int, Colour> table[] {
        { Slider::rotarySliderFillColourId, c::brass },
        { Slider::rotarySliderOutlineColourId, c::raised },
        { ListBox::outlineColourId, c::line2 },
        { TableHeaderComponent::backgroundColourId, c::strip },
        { TableHeaderComponent::textColourId, c::text2 },
        { TableHeaderComponent::outlineColourId, c::line2 },
        { ListBox::backgroundColourId, c::well },
        { ProgressBar::backgroundColourId, c::well },
        { ProgressBar::foregroundColourId, c::brass },
        { HyperlinkButton::textColourId, c::brass },
        { ComboBox::backgroundColourId, halvoui::skin (Colour (0xff1c1b19)) },
    };

    // These are defaults for the look-and-feel; a component that sets the same colour id on itself
    // still wins.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}
} // namespace cindral
