#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
/** The row of channel colours in the mix-target bar: a "COLOUR" caption and
    one square per palette colour; clicking a square hands its colour to
    onPick (the owner colours the selected channels). The current channel's
    colour is outlined. */
class Swatches : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    Swatches();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The swatch under x (component coordinates), or -1 for the caption,
        past the end, or a palette of `paletteSize` colours. */
    static int swatchAt (int x, int paletteSize);
    /** Same, over the channel palette. */
    static int swatchAt (int x);

    /** The tooltip for a swatch index (-1: the general one). */
    static juce::String tooltipFor (int swatch);

    /** The width that shows every palette colour. */
    static int wantedWidth();

    static constexpr int labelWidth = 54;
    static constexpr int pitch = 21;
    static constexpr int size = 16;

    std::function<void (juce::Colour)> onPick;
    /** The colour of the channel the main window shows; may be empty. */
    std::function<juce::Colour()> currentColour;
    int hovered = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Swatches)
};
} // namespace cindral
