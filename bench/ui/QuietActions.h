/*
 * Drops what a mixer view reports and answers its questions with constants. It holds no state, so
 * one timed pass cannot change what the next one reads here. Declare it before the panel that
 * takes it by reference, so that it is destroyed after it.
 */
#pragma once

#include "ui/MixerActions.h"

namespace bench_support
{
/** An owner of the mixer views that does nothing, for timing the views alone. */
class QuietActions : public cindral::MixerActions
{
public:
    void selectChannel (int, juce::ModifierKeys) override {}
    // Stays false even after selectChannel, which stores nothing.
    bool isChannelSelected (int) const override { return false; }
    void showChannelMenu (int, juce::Component&) override {}
    void channelEdited (int) override {}
    void faderMoved (int, float) override {}
    void channelSwitched (int, Switch, bool) override {}
    // Negative, so it equals no zero-based index.
    int getMixTarget() const override { return -1; }
    void insertClicked (int, int, juce::Component&, bool) override {}
    void insertToggled (int, int) override {}
    void insertDropped (int, int, int, int, bool) override {}
    void showBusMenu (int, juce::Component&) override {}
    void showFocusMenu (int, juce::Component&) override {}
    void showBusOutputs (int, juce::Component&) override {}
    void selectBus (int, juce::ModifierKeys) override {}
    bool isBusSelected (int) const override { return false; }
    void busFaderMoved (int, float) override {}
    void busSwitched (int, bool) override {}
    void stereoToggled (int) override {}
    void showChannelOutputs (int, juce::Component&) override {}
    void showChannelInputs (int, juce::Component&) override {}
};
} // namespace bench_support
