#include "ui/CindralLookAndFeel.h"

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"

namespace cindral
{
const juce::Identifier CindralLookAndFeel::primaryButton { "primary" };
const juce::Identifier CindralLookAndFeel::bipolarKnob { "bipolar" };
const juce::Identifier CindralLookAndFeel::compact { "compact" };
const juce::Identifier CindralLookAndFeel::smallFont { "smallFont" };

CindralLookAndFeel::CindralLookAndFeel()
{
    // The maker's constructor ran only its own version.
    applyColours();
}

CindralLookAndFeel::~CindralLookAndFeel() = default;

juce::Font CindralLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    using halvoui::FontKind;

    if (halvoui::flag (button, compact) || halvoui::flag (button, smallFont))
        return halvoui::font (FontKind::medium, 9.5f);

    return halvoui::font (halvoui::flag (button, primaryButton) ? FontKind::semiBold : FontKind::medium,
                          juce::jlimit (11.0f, 13.5f, 0.36f * (float) buttonHeight + 1.0f));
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

    for (const auto& [id, colour] : table)
        setColour (id, colour);
}
} // namespace cindral
