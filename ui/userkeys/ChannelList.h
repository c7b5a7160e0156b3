#pragma once

#include "ui/userkeys/UserKeyEditor.h"

#include <functional>
#include <vector>

namespace cindral
{
/** The channels a key acts on, in two columns of tick boxes. Kind 6 (solo)
    keeps exactly one. Message thread. */
class UserKeyEditor::Channels : public juce::Component
{
public:
    Channels (AudioEngine& engine, int key);
    ~Channels() override;

    /** The channels that stand on their own, and the height for them. */
    void rebuild();

    /** The list entry under a point, or -1. */
    int entryAt (juce::Point<int> p) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onChange;
    std::vector<int> shown;

private:
    AudioEngine& engine;
    const int keyIndex;

    JUCE_DECLARE_NON_COPYABLE (Channels)
};
} // namespace cindral
