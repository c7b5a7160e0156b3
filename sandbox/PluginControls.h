#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The short list of a plug-in's parameters that the phone remote and the
    user keys work with, for plug-ins in this process and in a sandbox alike. */
namespace cindral::controls
{
struct Control
{
    int index = -1;          ///< the parameter's index in the plug-in's list
    juce::String name;       ///< at most 40 characters, as the plug-in gives it
    juce::String text;       ///< display text with its unit
    float value = 0.0f;      ///< normalised 0..1
    int steps = 0;           ///< 2 for on/off, n for up to 32 steps, else 0
    bool main = false;       ///< one of the few controls to show first
};

inline constexpr int maxControls = 48;

/** The controls of a processor in this process: at most 48, in parameter order. */
std::vector<Control> listDirect (juce::AudioProcessor& processor);

/** Sets a parameter to a normalised value (clamped) as a user gesture;
    writes its new display text into text. False for an index naming no parameter. */
bool setDirect (juce::AudioProcessor& processor, int index, float value, juce::String& text);

/** The first number in a display text; with wantMs a time shown in seconds
    comes back in milliseconds. NaN when the text holds no number. */
double numberIn (const juce::String& text, bool wantMs);

/** Finds the position at which the parameter's text shows target (within 5%
    or 2 units) and sets it there; inMs reads times shown in seconds as ms. */
bool setToNumberDirect (juce::AudioProcessor& processor, int index, double target, bool inMs, juce::String& text);

/** The controls of any plug-in: asks the worker for a sandboxed one (empty
    when it can't answer). */
std::vector<Control> list (juce::AudioPluginInstance& plugin);

/** Sets a control of any plug-in; text is written only when it was set. */
bool set (juce::AudioPluginInstance& plugin, int index, float value, juce::String& text);

/** Marks four to six controls main: by key words first, then the first ones. */
void markMain (std::vector<Control>& controls);
} // namespace cindral::controls
