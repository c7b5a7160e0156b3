#pragma once

#include "desk/DeskPanelCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The network desk panel: finds a WING or X32 / M32, shows what it will
    change, and sets, switches and restores the desk's routing. Every decision
    and desk job is the headless core's; this component draws the core's
    state and hands it the user's clicks. Message thread. */
class WingPanel : public juce::Component, private juce::Timer
{
public:
    using Page = deskpanel::Page;
    using Action = deskpanel::Action;

    /** `port` 0: the driver's control port (tests point it at a stand-in). */
    WingPanel (juce::PropertiesFile& settings, int hostChannels, std::unique_ptr<remote::Desk> desk, int port = 0);
    ~WingPanel() override;

    std::function<void()> onClose;

    /** The core: its callbacks (report, mirror, host strips, names) are the host's to set. */
    deskpanel::Core& core() { return *state; }

    void startMode (Action a);

    static juce::String originalKey (const juce::String& prefix, const juce::String& serial);
    static juce::String lastChannelKey (const juce::String& prefix, const juce::String& serial);
    static bool isSetUp (const juce::PropertiesFile& settings);
    static juce::String lastDeskName (const juce::PropertiesFile& settings);
    static bool quickSwitch (const juce::PropertiesFile& settings, bool through, juce::String& message);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The plan table. */
    class Lines : public juce::Component
    {
    public:
        std::vector<deskpanel::Line> lines;
        void paint (juce::Graphics& g) override;
    };

    // The controls, open to the tests that click them.
    juce::OwnedArray<juce::TextButton> consoleButtons;
    juce::TextEditor ipField;
    juce::TextButton connectButton { "Connect" }, searchAgainButton { "Search again" };
    juce::ComboBox lastChannelBox;
    juce::TextButton mainButton, secondButton, closeButton;
    juce::TextButton mirrorCard, pushCard;
    Lines lines;
    juce::Viewport viewport;

private:
    void timerCallback() override;
    void refresh();
    void updateButtons();
    void drawProgress (juce::Graphics& g, juce::Rectangle<float> area, bool determinate) const;
    void drawCard (juce::Graphics& g, juce::Rectangle<float> area) const;

    std::unique_ptr<deskpanel::Core> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WingPanel)
};
} // namespace cindral
