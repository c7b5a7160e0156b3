// The start page's data: whom it greets, the last mix and its continue
// button, the routing mode shown as current, the recent sessions and the audio
// block; the choices made in that block, the name dialog, and the way from the
// mixer back to the start page. The page itself only draws what it is given.

#include "ui/main/StartPageControl.h"

#include "app/core/Autosave.h"
#include "app/core/Greeting.h"
#include "engine/AudioEngine.h"
#include "platform/UserInfo.h"
#include "ui/WelcomeView.h"
#include "ui/main/RoutingMode.h"
#include "ui/main/SessionControl.h"
#include "ui/main/SessionRules.h"
#include "ui/main/WindowEffects.h"
#include "ui/welcome/WelcomeAudio.h"

namespace cindral
{
namespace
{
    // Share of a level kept per updateMeters call: after a peak of 1.0, silent ticks show 0.86,
    // then about 0.74.
    constexpr float meterFall = 0.86f;
    // Linear peak, about -50 dB, that a channel must exceed to count as sounding.
    constexpr float meterSignal = 0.0032f;
} // namespace

StartPageControl::StartPageControl (Window& w, WelcomeView& p, AudioEngine& e, SessionControl& s,
                                    juce::PropertiesFile* settingsFile, const juce::File& folder)
    : window (w), page (p), engine (e), sessions (s), settings (settingsFile), dataFolder (folder)
{
}

juce::String StartPageControl::welcomeName() const
{
    // The passwd entry, not JUCE's full name: on Linux that is the login name,
    // which the login-name rule would always turn away.
    const auto typed = settings != nullptr ? settings->getValue ("userName") : juce::String();
    return shell::greetingName (typed, platform::userFullName(), juce::SystemStats::getLogonName());
}

void StartPageControl::refresh()
{
    page.greetName = welcomeName().trim();
    page.repaint();

    const bool mixing = mixesInPondera (channelRoutings (engine), engine.mainBus.input.load());
    // The two pills must show opposite states, so either one being out of step sets both.
    if (page.mixPill.on != mixing || page.deskPill.on == mixing)
    {
        page.mixPill.on = mixing;
        page.deskPill.on = ! mixing;
        page.mixPill.repaint();
        page.deskPill.repaint();
    }

    const auto saved = shell::autosaveFile (dataFolder);
    const auto sessionFile = sessions.file();
    const bool hasSession = sessionFile.existsAsFile();
    // After going home the mix in memory is enough for a last mix, even when neither file exists;
    // lastModified is then 0.
    page.hasLast = hasSession || saved.existsAsFile() || cameBackHome;
    page.lastName = hasSession ? sessionFile.getFileNameWithoutExtension() : juce::String ("Your last mix");
    page.lastChannels = engine.activeChannelCount.load();
    const auto& scenes = engine.sceneManager;
    page.lastScenes = scenes.getNumScenes();
    const int scene = scenes.getCurrentIndex();
    // The current index may lie outside the list, for example when no scene is current, and the
    // name is then empty.
    page.lastScene = scene >= 0 && scene < scenes.getNumScenes() ? scenes.getScene (scene)->name : juce::String();
    // Same order of preference as the name above: the session file's time wins over the
    // autosave's.
    page.lastModified = hasSession           ? sessionFile.getLastModificationTime().toMilliseconds()
                        : saved.existsAsFile() ? saved.getLastModificationTime().toMilliseconds()
                                               : 0;

    const auto text = sessionrules::continueText (page.lastName, page.hasLast);
    if (page.continuePill.getButtonText() != text)
    {
        page.continuePill.setButtonText (text);
        page.continuePill.repaint();
    }

    const auto recent = settings != nullptr ? SessionControl::recent (*settings) : juce::StringArray();
    page.recent = shell::recentForStartPage (recent.joinIntoString ("\n"), sessionFile);
    // The page's bounds have not changed, so JUCE would not lay it out again by itself after the
    // new data.
    page.resized();
    page.repaint();

    refreshAudio();
}

void StartPageControl::refreshAudio()
{
    welcome::AudioFacts facts;
    facts.keys = window.listDeviceKeys();
    window.currentDeviceSize (facts.inputs, facts.outputs);
    // latencyTotal counts only while compensation is switched on; otherwise the page is given 0.
    facts.compensationSamples = engine.latencyCompensation.load() ? engine.latencyTotal.load() : 0;
    facts.engineRate = engine.sampleRate.load();
    welcome::showAudio (page, welcome::describeAudio (engine.deviceManager, facts));
}

void StartPageControl::changeDeviceSetup (double rate, int bufferSize)
{
    auto& devices = engine.deviceManager;
    // Starts from the running setup, so a value passed as 0 and everything else about the device
    // stay as they are.
    auto setup = devices.getAudioDeviceSetup();
    if (rate > 0.0)
        setup.sampleRate = rate;
    if (bufferSize > 0)
        setup.bufferSize = bufferSize;
    // The second argument marks the setup as the user's own choice, which makes JUCE include it in
    // the device state it saves.
    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        window.windowEffects().showMessage (rate > 0.0 ? "Couldn't change the sample rate" : "Couldn't change the buffer size", error);
    // Filled again either way, so the boxes show what the device really runs at.
    refreshAudio();
}

void StartPageControl::askUserName()
{
    // The answer comes after this method has returned, when this object may be gone, so the
    // callback holds a weak reference and tests it first.
    juce::WeakReference<StartPageControl> self (this);
    window.windowEffects().askFields ({ "Your name", "What should the welcome page call you?", { "Save", "Cancel" } },
                                  { { "name", "First name", welcomeName(), false, {} } },
                                  [self] (int button, const juce::StringArray& texts)
                                  {
                                      // Buttons are numbered in the order they were listed: 0 is
                                      // "Save", and other results leave the name alone.
                                      if (button != 0 || self == nullptr)
                                          return;
                                      // Empty stores empty: the name comes from the system again.
                                      if (auto* s = self->settings)
                                          s->setValue ("userName", texts[0].trim().substring (0, 30));
                                      self->page.greetName = self->welcomeName().trim();
                                      self->page.repaint();
                                  });
}

void StartPageControl::show()
{
    // Filled before it becomes visible, so the page does not appear with old data.
    refresh();
    page.setVisible (true);
    page.toFront (true);
}

// Returns false when the page is already up or the mix is locked. closeButtonQuits deals with the
// lock before calling this, so there false means the page is already showing.
bool StartPageControl::closeSessionToHome()
{
    if (page.isVisible() || window.mixLocked())
        return false;

    juce::WeakReference<StartPageControl> self (this);
    auto goHome = [self]
    {
        if (self == nullptr)
            return;
        // The order matters: what belongs to the mix is closed first, then the autosave is
        // written, and cameBackHome is set before show(), whose refresh reads both the flag and
        // the autosave's file time.
        self->sessions.mixAboutToBeReplaced();
        self->sessions.autosave();
        self->cameBackHome = true;
        // The lock is tested again because it may have come on while the recording question was
        // open. The autosave is still written, but the mixer stays in view.
        if (! self->window.mixLocked())
            self->show();
    };

    if (engine.recording.isTakeRunning())
    {
        // The take keeps running either way; only the view changes.
        window.windowEffects().ask ({ "Pondera is recording",
                             "Go to the home screen anyway? The recording keeps going (stop it from REC when you're back in the mixer).",
                             { "Go to the home screen", "Cancel" } },
                           [goHome] (int button)
                           {
                               if (button == 0)
                                   goHome();
                           });
        // True as soon as the question is up, whatever the answer will be, so the close button
        // does not quit during a take.
        return true;
    }
    goHome();
    return true;
}

bool StartPageControl::closeButtonQuits()
{
    // Closing must not be a way round the PIN: a locked window stays, and
    // asks for it.
    if (window.mixLocked())
    {
        window.askToUnlock();
        return false;
    }
    return ! closeSessionToHome();
}

void StartPageControl::updateMeters()
{
    // Keeps the stored channel count within the channels that exist, since it is used as an index
    // limit below.
    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    peaks.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& ch = *engine.channels[(size_t) i];
        // Reads and clears each peak in one step, so a value stored meanwhile is kept for the next
        // tick. A second reader of these peaks would take them away from this meter.
        peaks[(size_t) i] = std::max (ch.peakLeft.exchange (0.0f), ch.peakRight.exchange (0.0f));
    }

    // A changed channel count starts all meters again from zero, with no last sound.
    if (page.levels.size() != count || page.lastSound.size() != count)
    {
        page.levels.clearQuick();
        page.lastSound.clearQuick();
        page.levels.insertMultiple (0, 0.0f, count);
        page.lastSound.insertMultiple (0, 0.0, count);
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < count; ++i)
    {
        const float peak = juce::jlimit (0.0f, 1.0f, peaks[(size_t) i]);
        // Rises at once and falls slowly: from 0.5, a peak of 0.6 shows 0.6, while a peak of 0.2
        // shows 0.43.
        page.levels.set (i, std::max (page.levels[i] * meterFall, peak));
        if (peak > meterSignal)
            page.lastSound.set (i, now);
    }

    // The levels above are kept up to date while the page is hidden; only the drawing is skipped.
    if (page.isShowing())
        page.repaint (page.meterArea.getSmallestIntegerContainer().expanded (4).getIntersection (page.getLocalBounds()));
}
} // namespace cindral
