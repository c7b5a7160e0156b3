#pragma once

#include "remote/LiveModel.h"
#include "remote/RemoteServer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace cindral
{
class AudioEngine;

/** The phone remote's side of the main window: its server, the state the
    server hands out (the live model as JSON, written by the window's timer,
    read on the server's pool threads) and the channels' recent activity the
    live model shows.

    The window stays the server's host: it answers the actions, since they
    act on its views, and reads state() for remoteState(). */
class PhoneRemote
{
public:
    explicit PhoneRemote (RemoteServer::Host& host) : remoteServer (host) {}

    RemoteServer& server() { return remoteServer; }
    const RemoteServer& server() const { return remoteServer; }

    /** Gives the server the PIN stored in `settings`, or a fresh one, which
        is stored (none: a fresh one, kept for this run only). */
    void usePin (juce::PropertiesFile* settings);

    /** The JSON of the live model published last. Any thread. */
    juce::String state() const;
    /** Makes `model` what state() returns from now on. Message thread. */
    void publish (const LiveModel& model);

    /** Takes the channels' peaks since the last call into their falling
        activity levels; true when any channel carries signal. Message thread. */
    bool updateActivity (AudioEngine& engine);
    /** A channel's activity level (0 for a channel out of range). */
    float activity (int channel) const;

private:
    std::vector<float> channelActivity = std::vector<float> (128, 0.0f);
    juce::CriticalSection liveJsonLock;
    juce::String liveJson { "{}" };
    /** Declared last, so it goes first: no request reaches a half-destroyed host. */
    RemoteServer remoteServer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneRemote)
};
} // namespace cindral
