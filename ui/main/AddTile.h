#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The dashed tile after the last channel strip, with the buttons that add
    channels. The owner wires the buttons' onClick. */
class AddTile : public juce::Component
{
public:
    AddTile();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Top of the tile's content block for a tile `height` high: the block
        is centred, never above the tile. */
    static int contentTop (int height);

    juce::TextButton monoButton { "Mono" };
    juce::TextButton stereoButton { "Stereo" };
    juce::TextButton severalButton { "Several..." };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddTile)
};
} // namespace cindral
