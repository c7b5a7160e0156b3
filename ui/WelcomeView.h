#pragma once

#include "ui/welcome/WelcomeBackdrop.h"
#include "ui/welcome/WelcomePill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace cindral
{
/** The start page. It covers the main window, greets the user, shows the
    sound card with its choices and channel meters, where the user stopped,
    and the recent sessions. It owns no session, device or setting: its owner
    writes the data in and receives every user action through the `on...`
    callbacks; an empty callback is not called. */
class WelcomeView : public juce::Component,
                    public juce::SettableTooltipClient,
                    public juce::Timer
{
public:
    using Pill = welcome::Pill;

    /** The sound card as the owner describes it. Item i of each box is entry
        i of `keys`, `rates` and `buffers`. */
    struct Audio
    {
        juce::StringArray keys;   ///< device type + "|" + device name
        juce::StringArray labels;
        juce::String current;     ///< the open device's key; empty for none
        juce::Array<double> rates;
        double rate = 0.0;
        juce::Array<int> buffers;
        int buffer = 0;
        int inputs = 0, outputs = 0;
        double latencyMs = 0.0;   ///< round trip; 0 or less when unknown
        juce::String problem;     ///< lower-case sentence; empty when all is well
    };

    WelcomeView();
    ~WelcomeView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    /** Sets the fade and slide of the pills and boxes for this moment of the intro. */
    void applyIntro();
    /** The two cards and the recent row; the last step of `paint`. */
    void paintCards (juce::Graphics& g);
    static juce::String whenText (juce::Time when, juce::Time now);

    /** The audio card's latency line for a `width` wide area: the figure and
        its verdict on one line, or, where that line is wider, the verdict on
        a line of its own under the figure (the two fit the area's height). */
    static juce::AttributedString latencyLine (const Audio& audio, float width);

    std::function<void()> onContinue, onNewSession, onOpenSession, onVolunteer, onInputsOutputs,
        onMoreSettings, onLearn, onChangeName;
    std::function<void (const juce::File&)> onOpenRecent;
    std::function<void (const juce::String&)> onDevice;
    std::function<void (double)> onSampleRate;
    std::function<void (int)> onBufferSize;
    std::function<void (bool)> onUsage;

    Pill continuePill { "Continue", Pill::Kind::gold };
    Pill newSessionPill { "New session", Pill::Kind::outline };
    Pill openPill { "Open...", Pill::Kind::outline };
    Pill volunteerPill { "Volunteer view", Pill::Kind::outline };
    Pill inputsOutputsPill { "Inputs & outputs...", Pill::Kind::outline };
    Pill moreSettingsPill { "More settings...", Pill::Kind::outline };
    Pill deskPill;
    Pill mixPill { "Mix in Pondera", Pill::Kind::outline };
    juce::ComboBox deviceBox, rateBox, bufferBox;
    juce::Rectangle<float> usageLabelArea;

    bool hasLast = false;
    juce::String lastName, lastScene;
    int lastChannels = 0, lastScenes = 0;
    juce::int64 lastModified = 0;

    Audio audio;
    juce::StringArray recent;
    juce::String greetName;
    juce::String versionText;
    bool updatingAudio = false;
    juce::Array<float> levels;
    juce::Array<double> lastSound;

    juce::Rectangle<float> nameArea, contentArea, audioCard, sessionCard, infoArea, meterArea, latencyArea,
        learnArea, recentLabelArea;
    juce::Array<juce::Rectangle<float>> tiles;
    float top = 0.0f;
    bool showRecent = false;
    juce::String hover;
    std::array<float, 4> lift {};
    double introStart = 0.0, pulseStart = 0.0, lastMove = 0.0;
    float phase = 4.0f;

    /** The clocks the page reads: milliseconds on the high-resolution counter
        and the wall clock. Tests replace them. */
    std::function<double()> clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<juce::Time()> wallClock = [] { return juce::Time::getCurrentTime(); };

    /** The cached backdrop (its images, composite phase and counters). */
    welcome::Backdrop backdrop;

    /** The eased intro value for an item with `delay` seconds: 0 before it,
        rising to 1 over 0.7 s; 1 with reduce motion on. */
    float introValue (double delay) const;

private:
    void paintHeader (juce::Graphics& g);
    void paintAudioCard (juce::Graphics& g);
    void paintSessionCard (juce::Graphics& g);
    void paintRecent (juce::Graphics& g);
    void setHover (const juce::String& id);
    void boxChanged (juce::ComboBox& box);
    double secondsSincePulse() const { return (clockMs() - pulseStart) / 1000.0; }
    juce::Rectangle<int> pulseArea() const;

    juce::String shownDateLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeView)
};
} // namespace cindral
