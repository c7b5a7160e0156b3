#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's layer over the maker's palette: its named colours, the dB
    text of every level readout, letter-spaced captions, and the fader and
    meter laws. */
namespace cindral::theme
{
/** The product's colours under the current skin. Transparent black until
    startUp; recomputed on every skin change, so views read them when they
    paint and never keep copies. */
namespace colour
{
    inline juce::Colour bg0, header, panel, strip, stripSel, well, slot, raised, raised2, edge,
                        line, line2, text, text2, text3, pluginTxt, brass, brassHi, brassDark,
                        sage, thirdParty, green, greenText, amber, red;
} // namespace colour

/** Registers the embedded fonts, installs the colour hook for skin changes
    and applies the Dark skin. The first step of start-up, before any
    look-and-feel or view exists. */
void startUp();

/** Recomputes the colours above from the current palette (the skin hook). */
void applySkin();

/** A level in dB as its readouts show it, without unit: "−∞" at the bottom
    of the range, else one decimal with a "−" (U+2212) or "+" sign, and no
    sign for values that round to 0.0. */
juce::String formatDb (float db);

/** Draws `text` on one line in `area`, letter-spaced by `tracking` (JUCE's
    extra kerning factor), for captions, headings and labels. */
void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Font font, float tracking, juce::Justification justification);

/** The fader law: a level from -60 to +10 dB as a proportion of the fader's
    travel, and back. */
double faderPos (double db);
double faderDb (double position);

/** The meter scale: a level from -60 to 0 dB as a proportion of the meter. */
double meterPos (double db);
} // namespace cindral::theme
