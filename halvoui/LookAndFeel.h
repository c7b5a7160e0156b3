#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvoui
{
/** The maker's restyling of JUCE's widgets: the palette for every colour id
    and the embedded Inter faces for every text. The product's own
    look-and-feel derives from it; the application never installs this one
    directly. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Component properties read by the drawing code (absent reads as false). */
    static const juce::Identifier primary;  ///< "primary": the filled gold main-action button
    static const juce::Identifier bipolar;  ///< "bipolar": a knob whose scale lights from its centre

    LookAndFeel();
    ~LookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** Makes every colour id follow the current palette. Called on
        construction (by each derived constructor too) and after every skin
        change; overrides call this version first. */
    virtual void applyColours();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

/** A boolean component property, false when absent. */
bool flag (const juce::Component&, const juce::Identifier& name);
} // namespace halvoui
