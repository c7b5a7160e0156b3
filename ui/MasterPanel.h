#pragma once

#include "ui/InsertSlotView.h"
#include "ui/MixerActions.h"
#include "ui/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class AudioEngine;
struct SlotReadout;

/** The right-hand column: the inspector of the shown channel (number,
    selection count, name, routing, one row per plug-in, chain latency) and
    the Main L/R panel (input, outputs, master effects and their slots, meters,
    fader, level). It reads the engine back in refresh and writes only the
    main bus's level and FX-off flag itself. */
class MasterPanel : public juce::Component
{
public:
    /** One plug-in line of the inspector. */
    struct Row
    {
        juce::String name;
        juce::Colour colour;
        juce::String status;
    };

    MasterPanel (AudioEngine& engine, MixerActions& actions);

    void refresh();
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The inspector's routing line for a channel. */
    static juce::String routingLineFor (AudioEngine& engine, int channel);

    std::function<void()> onAudioSettings, onPlugins, onMainOutputs, onRouting, onMainInputs;
    std::function<void (juce::Component&)> onMainMenu, onChannelMenu;

    AudioEngine& engine;
    int channel = 0;
    int selectedCount = 1;
    LiveSlider fader;
    MeterBar meterLeft { true }, meterRight { true };
    ValueLabel levelLabel;
    juce::TextButton outputButton, inputButton, fxButton { "ON" }, audioButton { "Audio" }, pluginsButton { "Plugins" },
        routingButton { "Routing" };
    juce::OwnedArray<InsertSlotView> slots;
    RightClickCatcher catcher;
    juce::Component menuAnchor;

    juce::Array<Row> rows;
    juce::String routingLine, latencyText;
    bool latencyHigh = false;
    bool mainOff = false;
    juce::Rectangle<int> headerArea, mainArea, ioLabelArea, noticeArea, masterFxArea;

private:
    /** The steps of refresh, in its order. */
    void refreshRows (double rate);
    static Row rowFor (const SlotReadout& slot, bool chainOff, double rate);
    void refreshMainButtons();
    void refreshMainOff();
    void refreshEffectsSwitch();
    void refreshFader();
    void paintInspector (juce::Graphics&);
    void paintMain (juce::Graphics&);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};
} // namespace cindral
