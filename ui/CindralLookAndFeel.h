#pragma once

#include "halvoui/LookAndFeel.h"

namespace cindral
{
/** The product's look-and-feel, the default of the whole process: the
    maker's look with the mixer's button sizes and the product's colours for
    lists, tables, progress bars and links. */
class CindralLookAndFeel : public halvoui::LookAndFeel
{
public:
    /** The same property names as the maker's; views may set either. */
    static const juce::Identifier primaryButton;  ///< "primary"
    static const juce::Identifier bipolarKnob;    ///< "bipolar"

    /** Text buttons with small text ("compact" ones are also drawn flat). */
    static const juce::Identifier compact;        ///< "compact"
    static const juce::Identifier smallFont;      ///< "smallFont"

    CindralLookAndFeel();
    ~CindralLookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void applyColours() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindralLookAndFeel)
};
} // namespace cindral
