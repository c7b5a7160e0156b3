#pragma once

#include "remote/LiveModel.h"
#include "remote/RemoteServer.h"
#include "ui/RouteBanner.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace cindral
{
class AudioEngine;

/** The phone remote's side of the main window: its server, the actions a
    phone sends (mix actions on channels and plug-ins; live actions, which
    the volunteer view shares), the live model it serves (as JSON, written
    by the window's timer, read on the server's pool threads) and the
    channels' recent activity that model shows.

    The window stays the server's host and hands each request here; what
    the actions need of the window's views comes through Window. Message
    thread only, except state(). */
class PhoneRemote
{
public:
    /** What the remote needs of the window it acts on. */
    class Window
    {
    public:
        virtual ~Window() = default;
        /** Whether volunteer mode locks the faders and plug-ins. */
        virtual bool mixLocked() const = 0;
        /** The session's name as the window shows it. */
        virtual juce::String sessionName() const = 0;
        /** The channels the strips show, in strip order (a stereo pair's right half has none). */
        virtual std::vector<int> shownChannels() const = 0;
        /** Redraws the first strip that shows `channel`. */
        virtual void channelChanged (int channel) = 0;
        /** Redraws every strip and the main section. */
        virtual void mixChanged() = 0;
        /** Shows a message in the window's banner for `seconds` (0: until closed). */
        virtual void tell (RouteBanner::Tone tone, const juce::String& title, const juce::String& detail, int seconds) = 0;
        /** The window's one-step desk switch, with its identity check and its
            banner; true when the desk switched. `told` gets the sentence. */
        virtual bool switchDesk (bool through, juce::String* told) = 0;
    };

    /** `settings` may be null (no settings file: no desk switch, a PIN for this run only). */
    PhoneRemote (RemoteServer::Host& host, Window& window, AudioEngine& engine, juce::PropertiesFile* settings)
        : window (window), engine (engine), settings (settings), remoteServer (host)
    {
    }

    RemoteServer& server() { return remoteServer; }
    const RemoteServer& server() const { return remoteServer; }

    /** Gives the server the PIN stored in the settings, or a fresh one, which
        is stored (no settings: a fresh one, kept for this run only). */
    void usePin();

    /** Answers one request of a phone: a mix action or a live action. */
    juce::var act (const juce::var& request);
    /** "channel", "fader", "plugin" or "control" on a channel; refused while the mix is locked. */
    juce::var mixAction (const juce::var& request);
    /** "go", "back", "mute" (a channel, `on`) or "desk" (through Pondera when `on`). */
    juce::var liveAction (const juce::String& action, int channel, bool on);

    /** The snapshot the volunteer view shows and the phone reads, as of now. */
    LiveModel liveModel() const;
    /** The JSON of the live model published last. Any thread. */
    juce::String state() const;
    /** Makes `model` what state() returns from now on. */
    void publish (const LiveModel& model);

    /** Takes the channels' peaks since the last call into their falling
        activity levels; true when any channel carries signal. */
    bool updateActivity();
    /** A channel's activity level (0 for a channel out of range). */
    float activity (int channel) const;

private:
    Window& window;
    AudioEngine& engine;
    juce::PropertiesFile* const settings;
    std::vector<float> channelActivity = std::vector<float> (128, 0.0f);
    juce::CriticalSection liveJsonLock;
    juce::String liveJson { "{}" };
    /** Declared last, so it goes first: no request reaches a half-destroyed host. */
    RemoteServer remoteServer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneRemote)
};
} // namespace cindral
