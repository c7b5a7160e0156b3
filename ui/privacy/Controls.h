#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvo::privacy
{
/** A large answer button; the primary one is filled gold. */
class ChoiceButton : public juce::Button
{
public:
    ChoiceButton (const juce::String& text, bool primary);
    ~ChoiceButton() override;

    const bool primary;

protected:
    void paintButton (juce::Graphics&, bool mouseOver, bool down) override;
};

/** A gold text link, underlined on hover and while focused. */
class Link : public juce::Button
{
public:
    Link (const juce::String& text, float size);
    ~Link() override;

    /** The text's width on one line, rounded up, plus 2. */
    int widthNeeded() const;

    const float size;

protected:
    void paintButton (juce::Graphics&, bool mouseOver, bool down) override;
};

/** An on/off switch without a text. */
class Switch : public juce::ToggleButton
{
public:
    Switch();
    ~Switch() override;

protected:
    void paintButton (juce::Graphics&, bool mouseOver, bool down) override;
};

/** A tick box with its label. */
class Tick : public juce::ToggleButton
{
public:
    explicit Tick (const juce::String& label);
    ~Tick() override;

protected:
    void paintButton (juce::Graphics&, bool mouseOver, bool down) override;
};
} // namespace halvo::privacy
