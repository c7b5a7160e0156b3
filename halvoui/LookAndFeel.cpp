/*
 * Supplies the colours and fonts that JUCE asks for when it draws standard widgets. Construction
 * creates the knob cap cache and fills the colour table through applyColours, which reads the
 * palette as it is at that moment and so has to run again once the palette changes. The font
 * getters choose a kind and a size; getTypefaceForFont then finds the face, falling back on JUCE's
 * own lookup, for which applyColours sets the default sans-serif face.
 */
#include "halvoui/LookAndFeel.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/KnobCap.h"
#include "halvoui/Skin.h"

namespace halvoui
{
const juce::Identifier LookAndFeel::primary { "primary" };
const juce::Identifier LookAndFeel::bipolar { "bipolar" };

bool flag (const juce::Component& component, const juce::Identifier& name)
{
    return (bool) component.getProperties().getWithDefault (name, false);
}

LookAndFeel::LookAndFeel() : capCache (std::make_unique<KnobCapCache>())
{
    // A virtual call made here runs this class's version even for a derived object, since the
    // derived part is not constructed yet.
    applyColours();
}

// Defined here because the header only forward-declares KnobCapCache, and deleting it through the
// unique_ptr needs the full type.
LookAndFeel::~LookAndFeel() = default;

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    if (auto face = routedTypefaceFor (f))
        return face;

    return juce::LookAndFeel::getTypefaceForFont (f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Half the height plus one, capped: a button 20 high gets size 11, and from a height of 23
    // upwards it stays at 12.5.
    return font (flag (button, primary) ? FontKind::semiBold : FontKind::medium,
                 std::min (0.5f * (float) buttonHeight + 1.0f, 12.5f));
}

juce::Font LookAndFeel::getAlertWindowTitleFont()   { return font (FontKind::semiBold, 15.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return font (FontKind::regular, 13.5f); }
juce::Font LookAndFeel::getAlertWindowFont()        { return font (FontKind::regular, 13.0f); }
juce::Font LookAndFeel::getPopupMenuFont()          { return font (FontKind::medium, 13.0f); }
juce::Font LookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&) { return font (FontKind::medium, 13.0f); }
juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (FontKind::medium, 12.5f); }
juce::Font LookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

void LookAndFeel::applyColours()
{
    // Without a regular face the earlier default stays in place.
    if (auto face = typefaceFor (FontKind::regular))
        setDefaultSansSerifTypeface (face);

    namespace c = colours;
    using namespace juce;

    // The bright skin has its own literal, used as it stands; for other skins the dark one goes
    // through skin().
    const auto editorBackground = skinKind() == SkinKind::bright ? Colour (0xfff4f4f4) : skin (Colour (0xff0b0b0a));

    // Built anew on each call, not static, because the colours follow the current skin. Ids not
    // listed keep what LookAndFeel_V4 gave them, and a colour set on a single component still wins
    // over this table.
    const std::pair<int, Colour> table[] {
        { ResizableWindow::backgroundColourId, c::bg1 },
        { TextButton::buttonColourId, c::bg3 },
        { TextButton::buttonOnColourId, c::gold },
        { TextButton::textColourOffId, c::text },
        { TextButton::textColourOnId, c::ink },
        { ComboBox::backgroundColourId, c::bg3 },
        { ComboBox::textColourId, c::text },
        { ComboBox::outlineColourId, c::hair2 },
        { ComboBox::arrowColourId, c::text2 },
        { PopupMenu::backgroundColourId, c::bg2 },
        { PopupMenu::textColourId, c::text },
        { PopupMenu::headerTextColourId, c::text3 },
        { PopupMenu::highlightedBackgroundColourId, skin (Colour (0xff2a2416)) },
        { PopupMenu::highlightedTextColourId, c::goldText },
        { Label::textColourId, c::text },
        { ListBox::backgroundColourId, c::bg2 },
        { ListBox::textColourId, c::text },
        { TextEditor::backgroundColourId, editorBackground },
        { TextEditor::textColourId, c::text },
        { TextEditor::outlineColourId, c::hair2 },
        { TextEditor::focusedOutlineColourId, c::gold },
        { TextEditor::highlightColourId, c::gold.withAlpha ((uint8) 0x59) },
        { AlertWindow::backgroundColourId, c::bg2 },
        { AlertWindow::textColourId, c::text },
        { AlertWindow::outlineColourId, c::hair2 },
        { ScrollBar::thumbColourId, c::bg4 },
        { ToggleButton::textColourId, c::text },
        { ToggleButton::tickColourId, c::gold },
        { ToggleButton::tickDisabledColourId, c::text3 },
        { Slider::thumbColourId, c::gold },
        { Slider::trackColourId, c::bg4 },
        { Slider::backgroundColourId, c::bg3 },
        { Slider::textBoxTextColourId, c::text },
        { Slider::textBoxOutlineColourId, c::hair2 },
        { GroupComponent::textColourId, c::text3 },
        { GroupComponent::outlineColourId, c::hair2 },
        { TooltipWindow::backgroundColourId, c::bg3 },
        { TooltipWindow::textColourId, c::text },
        { TooltipWindow::outlineColourId, c::hair2 },
        { CaretComponent::caretColourId, c::gold },
        { Label::backgroundWhenEditingColourId, skin (Colour (0xff0b0b0a)) },
        { Label::textWhenEditingColourId, c::text },
        { Label::outlineWhenEditingColourId, c::gold },
    };

    for (const auto& [id, colour] : table)
        setColour (id, colour);
}
} // namespace halvoui
