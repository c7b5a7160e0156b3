#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The 30-pixel band under the top bar that explains the one-to-one routing
    mode, with a button to mix in the application instead and one to hide the
    band. The owner wires both buttons' onClick. */
class ModeBand : public juce::Component
{
public:
    ModeBand();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The band's explanation, painted on one line. */
    static const char* const message;

    juce::TextButton mixButton { "Mix in Pondera instead" };
    juce::TextButton hideButton { "Hide" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeBand)
};
} // namespace cindral
