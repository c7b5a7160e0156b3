// What the maker's widgets cost to draw against JUCE's own look, side by
// side: the knurled knob (a 216-segment body, eleven dots, a gloss) and the
// fader cap are repainted on every frame of a glide.

#include "halvoui/LookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
/** Draws one slider of `style` at 0.6 of its range, w × h, over and over. */
template <typename Look, typename Draw>
void drawSlider (benchmark::State& state, juce::Slider::SliderStyle style, int w, int h, Draw draw)
{
    Look look;
    juce::Slider slider (style, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.6);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);

    for (auto _ : state)
        draw (look, g, slider);
    state.SetItemsProcessed (state.iterations());
}

template <typename Look>
void knob (benchmark::State& state)
{
    drawSlider<Look> (state, juce::Slider::RotaryHorizontalVerticalDrag, 84, 84, [] (Look& look, juce::Graphics& g, juce::Slider& slider) {
        const auto angles = slider.getRotaryParameters();
        look.drawRotarySlider (g, 0, 0, 84, 84, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    });
}

template <typename Look>
void fader (benchmark::State& state)
{
    drawSlider<Look> (state, juce::Slider::LinearVertical, 40, 240, [] (Look& look, juce::Graphics& g, juce::Slider& slider) {
        look.drawLinearSlider (g, 0, 10, 40, 220, 98.0f, 230.0f, 10.0f, juce::Slider::LinearVertical, slider);
    });
}
} // namespace

BENCHMARK_TEMPLATE (knob, juce::LookAndFeel_V4);
BENCHMARK_TEMPLATE (knob, halvoui::LookAndFeel);
BENCHMARK_TEMPLATE (fader, juce::LookAndFeel_V4);
BENCHMARK_TEMPLATE (fader, halvoui::LookAndFeel);
