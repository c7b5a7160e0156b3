/*
 * Draws a one-line message between a dot on the left and two buttons on the right, fitted to the
 * current size. resized() places the buttons from the right edge inwards; paint() takes their
 * widths back to work out where the text ends, so a gap changed in one must change in the other.
 */
#include "ui/main/ModeBand.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"

#include <algorithm>

namespace cindral
{
const char* const ModeBand::message =
    "Plug-ins on a desk: each channel comes in and goes back on the same number. The desk mixes, "
    "so the faders here are off and nothing goes to Main.";

ModeBand::ModeBand()
{
    addAndMakeVisible (mixButton);
    addAndMakeVisible (hideButton);
}

void ModeBand::resized()
{
    const int w = getWidth();
    const int h = std::max (getHeight() - 8, 0);
    const int hideWidth = std::min (std::max (w - 20, 0), 56);
    const int hideX = w - 10 - hideWidth;
    hideButton.setBounds (hideX, 4, hideWidth, h);
    const int mixRight = hideX - 8;
    const int mixWidth = std::clamp (mixRight, 0, 190);
    mixButton.setBounds (mixRight - mixWidth, 4, mixWidth, h);
}

void ModeBand::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll (halvoui::skin (juce::Colour (0xff141c18)));

    g.setColour (halvoui::skin (juce::Colour (0xff1d3a2f)));
    const int line = std::min (h, 1);
    g.fillRect (0, 0, w, line);
    g.fillRect (0, h - line, w, line);

    g.setColour (halvoui::colours::halvo);
    g.fillEllipse (14.0f, (float) h / 2.0f - 3.5f, 7.0f, 7.0f);

    const int textX = 14 + std::min (std::max (w - 28, 0), 16);
    // The 20 is the right margin of 10, the gap of 8 between the buttons and 2 spare: at width 400
    // the mix button starts at 136 and the text ends at 134.
    const int textRight = w - 20 - mixButton.getWidth() - hideButton.getWidth();
    g.setColour (halvoui::skin (juce::Colour (0xffd6efe5)));
    g.setFont (halvoui::font (halvoui::FontKind::regular, 12.5f));
    g.drawFittedText (message, textX, 0, std::max (textRight - textX, 0), h, juce::Justification::centredLeft, 1,
                      0.85f);
}
} // namespace cindral
