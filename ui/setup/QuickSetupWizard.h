#pragma once

#include "ui/setup/QuickSetupRules.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cindral
{
class AudioEngine;

/** Three pages of answers (the interface, the channel list, the outputs and
    monitor mixes) that "Build my mix" turns into a new mix. The wizard
    reads and edits the engine directly and keeps no copy of the mix; what a
    build cannot do as asked comes back as notes through `onBuilt`. It never
    closes itself: "Skip setup" and a finished build call `onClose`. */
class QuickSetupWizard : public juce::Component,
                         private juce::Timer
{
public:
    explicit QuickSetupWizard (AudioEngine& engine);
    ~QuickSetupWizard() override;

    /** Just before "Build my mix" replaces the mix, while every plug-in of
        the old one still exists; may be empty. */
    std::function<void()> onAboutToBuild;
    /** After a build, with its notes; may be empty. */
    std::function<void (juce::StringArray)> onBuilt;
    /** "Skip setup", and after a build; may be empty. */
    std::function<void()> onClose;

    void showPage (int page);
    void chooseTemplate (int index);
    void updateSummaries();
    setup::Plan makePlan() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Reached by tests and by the owner's windows.
    int getPage() const noexcept { return page; }
    const juce::String& getDeviceText() const noexcept { return deviceText; }
    const juce::String& getSummary() const noexcept { return summary; }
    bool isSummaryWarning() const noexcept { return summaryWarn; }
    const juce::StringArray& getOutputLines() const noexcept { return outputLines; }
    juce::TextEditor& channelList() noexcept { return channels; }
    juce::ComboBox& channelCountBox() noexcept { return countBox; }
    juce::ComboBox& mainOutputBox() noexcept { return mainBox; }
    juce::ComboBox& wedgesBox() noexcept { return wedgeBox; }
    juce::ComboBox& inEarsBox() noexcept { return inEarBox; }
    juce::ToggleButton& livestreamToggle() noexcept { return livestream; }
    juce::TextButton& backButton() noexcept { return back; }
    juce::TextButton& nextButton() noexcept { return next; }
    juce::TextButton& skipButton() noexcept { return skip; }
    juce::OwnedArray<juce::TextButton>& templateButtons() noexcept { return templates; }
    juce::AudioDeviceSelectorComponent& deviceSelector() noexcept { return *selector; }

    /** Runs the device-line poll now (the timer does it every 250 ms). */
    void pollDevice() { timerCallback(); }
    int repaintRequests = 0;   ///< device-line repaints asked for, for tests

private:
    void timerCallback() override;
    void buildMix();
    int deviceInputs() const;
    int deviceOutputs() const;
    quicksetup::Answers answers() const;

    AudioEngine& engine;
    int page = 0;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    juce::String deviceText;
    juce::OwnedArray<juce::TextButton> templates;
    juce::TextEditor channels;
    juce::ComboBox countBox;
    juce::String summary;
    bool summaryWarn = false;
    juce::ComboBox mainBox, wedgeBox, inEarBox;
    juce::ToggleButton livestream { "Livestream / recording mix (stereo, follows your faders)" };
    juce::StringArray outputLines;
    juce::TextButton back { "Back" }, next { "Next" }, skip { "Skip setup" };
    juce::Rectangle<int> header, body, footer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickSetupWizard)
};
} // namespace cindral
