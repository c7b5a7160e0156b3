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

    /** A fader drawn with a brass send marker across its cap. */
    static const juce::Identifier sendMode;       ///< "sendMode"

    CindralLookAndFeel();
    ~CindralLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The face a text button of this height draws its text in, for layouts
        that must know before the button exists how wide its text is. */
    static juce::Font textButtonFont (int buttonHeight, bool primary = false, bool small = false);
    /** The inset each side of a text button's text. */
    static constexpr int buttonTextInset = 6;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    void applyColours() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindralLookAndFeel)
};
} // namespace cindral
