#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace cindral
{
class MainComponent;

/** The start page's data as the main window fills it: whom it greets, the
    last mix and its continue button, the routing mode shown as current, the
    recent sessions, the audio block and its meters; the choices made in
    that block, the name dialog, and the way from the mixer back to the
    start page. The page itself (WelcomeView) only draws what it is given.

    The window owns one and forwards its start page operations here.
    Message thread only. */
class StartPageControl
{
public:
    explicit StartPageControl (MainComponent& window);

    /** The name the start page greets, or empty. */
    juce::String welcomeName() const;
    /** Fills the page from the mix, the settings and the device. */
    void refresh();
    /** Fills the page's audio block from the open device. */
    void refreshAudio();
    /** Refills the start page, shows it in front and gives it the keyboard. */
    void show();
    /** The audio block's sample rate or buffer size choice (0: unchanged). */
    void changeDeviceSetup (double rate, int bufferSize);
    /** The "Your name" dialog. */
    void askUserName();
    /** Goes from the mixer to the start page (asking first during a take);
        false when there is no mixer to leave. */
    bool closeSessionToHome();
    /** The main window's close button: goes home from the mixer, asks for the
        PIN while locked; true only when the application should quit. */
    bool closeButtonQuits();
    /** One tick of the page's channel meters. */
    void updateMeters();

private:
    MainComponent& main;
    /** Going home from the mixer offers to continue the mix in memory. */
    bool cameBackHome = false;
    std::vector<float> peaks;

    JUCE_DECLARE_NON_COPYABLE (StartPageControl)
};
} // namespace cindral
