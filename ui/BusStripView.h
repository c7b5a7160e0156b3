#pragma once

#include "ui/InsertSlotView.h"
#include "ui/MixerActions.h"
#include "ui/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class AudioEngine;
class Bus;

/** The strip of one aux bus: name and kind, inserts, fader with two meters
    and typed level, mute, and the input and output buttons. Like the channel
    strip it writes the bus record's atomics, reports through MixerActions and
    is refreshed by its owner. Its fader lines up with the channel faders. */
class BusStripView : public juce::Component
{
public:
    BusStripView (AudioEngine& engine, int bus, MixerActions& actions);

    void refreshFromEngine();
    void refreshFader();
    void refreshInserts();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The Out button's text and whether it names a destination (else amber). */
    static juce::String outputText (AudioEngine& engine, const Bus& bus, bool& routed);

    AudioEngine& engine;
    Bus& bus;
    const int index;
    MixerActions& actions;

    bool isTarget = false;
    bool selected = false;
    float lastFaderDb = 0.0f;
    int insertCount = -1;
    LiveSlider fader;
    ValueLabel faderValue;
    juce::TextButton fxButton { "FX" }, muteButton { "M" }, outButton { "Out" }, inButton { "In" };
    MeterBar meterL { true }, meterR { true };
    RightClickCatcher catcher;
    juce::OwnedArray<InsertSlotView> slots;
    juce::Rectangle<int> headerArea, pluginsCaption, faderArea, valueRow;

private:
    void popupMenu();
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusStripView)
};
} // namespace cindral
