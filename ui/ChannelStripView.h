#pragma once

#include "ui/InsertSlotView.h"
#include "ui/MixerActions.h"
#include "ui/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class AudioEngine;
class Channel;

/** The strip of one input channel. Its controls write the channel's atomics
    and then report through MixerActions; it never listens to the engine: the
    owner calls the refresh operations, which rewrite only what changed. */
class ChannelStripView : public juce::Component
{
public:
    ChannelStripView (AudioEngine& engine, int index, MixerActions& actions);
    ~ChannelStripView() override;

    void refreshFromEngine();
    void refreshFader();
    void refreshInserts();
    void updateReadouts();
    void setSelected (bool);
    void updateMeter();
    /** The recorder's own level of this channel's input while it is armed:
        the peak since the last call (0..1; negative hides the bar) and
        whether the source clipped. Repaints only when the bar moves. */
    void showRecordLevel (float peak, bool clipped);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** How many slot rows every channel and bus strip shows; the main window sets it. */
    static inline int slotRows = 6;

    /** The pan readout's text for a pan of -1..+1: "C", "L30", "R100". */
    static juce::String panText (float pan);
    /** A typed pan ("C", "0", "L30", "R100", "100"); false when it is not one. */
    static bool parsePan (const juce::String& text, float& out);

    AudioEngine& engine;
    Channel& channel;
    const int index;
    MixerActions& actions;

    bool selected = false;
    int mixTarget = -1;
    float lastFaderDb = 0.0f;

    juce::Label nameLabel;
    LiveSlider trim, pan, fader;
    ValueLabel trimValue, panValue, faderValue;
    juce::TextButton fxButton { "FX" }, muteButton { "M" }, soloButton { "S" }, armButton { "R" },
        widthButton { "MONO" }, routeButton { "Main" }, inputButton { "IN 01" };
    MeterBar meterL { true }, meterR { true };
    juce::OwnedArray<InsertSlotView> slots;
    RightClickCatcher catcher;
    bool deskMixes = false;

    juce::Rectangle<int> faderZone, headerArea, trimCaption, panCaption, pluginsCaption, faderArea, scaleArea,
        valueRow, meterColumn;
    int insertCount = -1;
    juce::TextButton focusButton { "AUTO" };
    int focusKey = -1, focusKey2 = 0;
    float recordLevel = -1.0f;   ///< shown under the arm button; negative: hidden
    bool recordClip = false;

private:
    void setUpKnob (juce::Slider& knob, double low, double high, double interval);
    void wireControls();
    void popupMenu();
    void switchClicked (juce::TextButton& button, MixerActions::Switch which);
    void refreshWidth();
    void refreshInput();
    void refreshRoute();
    void refreshFocusButton();
    bool computeDeskMixes() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripView)
};
} // namespace cindral
