#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace cindral
{
class AudioEngine;
class SessionControl;
class WelcomeView;
class WindowEffects;

/** The start page's data as the main window fills it: whom it greets, the
    last mix and its continue button, the routing mode shown as current, the
    recent sessions, the audio block and its meters; the choices made in
    that block, the name dialog, and the way from the mixer back to the
    start page. The page itself (WelcomeView) only draws what it is given.

    The window owns one and forwards its start page operations here. The
    page, the engine, the session part, the settings and the data folder are
    handed over once; what it needs of the rest of the window comes through
    Window. Message thread only. */
class StartPageControl
{
public:
    /** What the start page part needs of the window the page covers. */
    class Window
    {
    public:
        virtual ~Window() = default;
        /** Whether volunteer mode locks the faders and plug-ins. */
        virtual bool mixLocked() const = 0;
        /** Asks for the engineer PIN, which ends volunteer mode. */
        virtual void askToUnlock() = 0;
        /** Where questions and messages go, as of now (tests put a recorder in place after construction). */
        virtual WindowEffects& windowEffects() = 0;
        /** The keys of the audio devices the machine offers, scanned where the list is out of date. */
        virtual juce::StringArray listDeviceKeys() const = 0;
        /** The open device's active inputs and outputs (the engine's counts while none is open), at most 128 each. */
        virtual void currentDeviceSize (int& inputs, int& outputs) const = 0;
    };

    /** `settings` may be null (no settings file: the name is never stored). */
    StartPageControl (Window& window, WelcomeView& page, AudioEngine& engine, SessionControl& sessions,
                      juce::PropertiesFile* settings, const juce::File& dataFolder);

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
    Window& window;
    WelcomeView& page;
    AudioEngine& engine;
    SessionControl& sessions;
    juce::PropertiesFile* const settings;
    /** Where the autosave the page offers to continue lies. */
    const juce::File dataFolder;
    /** Going home from the mixer offers to continue the mix in memory. */
    bool cameBackHome = false;
    std::vector<float> peaks;

    JUCE_DECLARE_NON_COPYABLE (StartPageControl)
    // Answers to its questions come later: they reach the part through
    // this, and do nothing once the window is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (StartPageControl)
};
} // namespace cindral
