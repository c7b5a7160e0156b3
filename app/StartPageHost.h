#pragma once

#include "app/core/AppContext.h"
#include "ui/WelcomeView.h"

namespace cindral
{
/** The main window's content until the main window controller lands: the
    themed area with the start page over it. It offers the page what the
    application has now: the audio device from the engine, the recent
    sessions and the greeting name from the settings. Actions that need the
    controller (new, open, volunteer, routing) are left unset, so their pills
    do nothing yet. */
class StartPageHost : public juce::Component
{
public:
    explicit StartPageHost (const AppContext& context);
    ~StartPageHost() override;

    /** Refills the page (it does not show it). */
    void refreshWelcome();
    /** Refills the page's sound card record and boxes. */
    void refreshWelcomeAudio();
    /** Refills the page, shows it in front and gives it the keyboard. */
    void showStartPage();

    void paint (juce::Graphics& g) override;
    void resized() override;

    WelcomeView welcome;

private:
    void switchTo (const juce::String& key);
    void changeSetup (double rate, int buffer, const juce::String& failureTitle);

    AppContext context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartPageHost)
};
} // namespace cindral
