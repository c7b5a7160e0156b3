// What the maker's widgets cost to draw against JUCE's own look, side by
// side: the knurled knob (a 216-segment body, eleven dots, a gloss) and the
// fader cap are repainted on every frame of a glide.

#include "halvoui/LookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
template <typename Look>
void knob (benchmark::State& state)
{
    Look look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.6);
    const auto angles = slider.getRotaryParameters();
    juce::Image image (juce::Image::ARGB, 84, 84, true);
    juce::Graphics g (image);

    for (auto _ : state)
        look.drawRotarySlider (g, 0, 0, 84, 84, 0.6f, angles.startAngleRadians, angles.endAngleRadians, slider);
    state.SetItemsProcessed (state.iterations());
}

template <typename Look>
void fader (benchmark::State& state)
{
    Look look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.6);
    juce::Image image (juce::Image::ARGB, 40, 240, true);
    juce::Graphics g (image);

    for (auto _ : state)
        look.drawLinearSlider (g, 0, 10, 40, 220, 98.0f, 230.0f, 10.0f, juce::Slider::LinearVertical, slider);
    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK_TEMPLATE (knob, juce::LookAndFeel_V4);
BENCHMARK_TEMPLATE (knob, halvoui::LookAndFeel);
BENCHMARK_TEMPLATE (fader, juce::LookAndFeel_V4);
BENCHMARK_TEMPLATE (fader, halvoui::LookAndFeel);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
