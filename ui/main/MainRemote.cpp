// The phone remote's host side and the live actions it shares with the
// volunteer view.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"

namespace cindral
{
namespace
{
    // Answers the phone remote and describes the live state for display. A request enters at
    // remoteAction, which sorts it by its action name and passes the four live ones to
    // performLiveAction; that one edits the engine directly. Each answer is an object with "ok"
    // and "message", built here. buildLiveModel reads the engine into a fresh LiveModel, while
    // remoteState hands out text prepared beforehand under liveJsonLock.
    juce::var result (bool ok, const juce::String& message)
    {
        // juce::var holds the object by reference count, so nobody has to delete it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("ok", ok);
        object->setProperty ("message", message);
        return juce::var (object);
    }
} // namespace

juce::String MainComponent::remoteState()
{
    // The lock is held until the return value has been made, so the text can't be replaced halfway
    // through being read.
    const juce::ScopedLock sl (liveJsonLock);
    return liveJson;
}

juce::var MainComponent::remoteAction (const juce::var& request)
{
    const auto action = request.getProperty ("action", {}).toString();
    // A request without "channel" becomes -1, which the mute branch refuses as out of range; the
    // other actions don't look at it.
    if (action == "go" || action == "back" || action == "mute" || action == "desk")
        return performLiveAction (action, (int) request.getProperty ("channel", -1), (bool) request.getProperty ("on", false));

    if (action == "channel" || action == "fader" || action == "plugin" || action == "control")
    {
        // Both branches refuse; the volunteer lock only changes the reason given.
        if (volunteerMode)
            return result (false, "Pondera is locked for a volunteer: only scenes, mutes and the desk switch work.");
        return result (false, "That isn't available from the phone yet.");
    }
    return result (false, "Unknown action.");
}

juce::var MainComponent::performLiveAction (const juce::String& action, int channel, bool on)
{
    if (action == "go")
    {
        // With no scenes the step is refused before the scene manager is asked, so the phone gets
        // a reason instead of a false "Next scene".
        if (engine.sceneManager.getNumScenes() == 0)
            return result (false, "There are no scenes yet.");
        engine.sceneManager.go();
        return result (true, "Next scene");
    }
    if (action == "back")
    {
        if (engine.sceneManager.getNumScenes() == 0)
            return result (false, "There are no scenes yet.");
        engine.sceneManager.back();
        return result (true, "Previous scene");
    }
    if (action == "mute")
    {
        // The channel number comes from outside, so it is checked before it indexes the array:
        // with 16 active channels, 0 to 15 pass and 16 is refused.
        if (channel < 0 || channel >= engine.activeChannelCount.load())
            return result (false, "No such channel.");
        engine.channels[(size_t) channel]->mute.store (on);
        refreshAll();
        return result (true, on ? "Muted" : "Unmuted");
    }
    if (action == "desk")
        return result (false, "Switching the desk isn't available here yet.");
    return result (false, "Unknown action.");
}

LiveModel MainComponent::buildLiveModel() const
{
    LiveModel model;
    model.session = sessionFile.existsAsFile() ? sessionFile.getFileNameWithoutExtension() : juce::String ("Untitled");

    juce::StringArray names;
    for (int i = 0; i < engine.sceneManager.getNumScenes(); ++i)
        if (auto* scene = engine.sceneManager.getScene (i))
            names.add (scene->name);
    model.setScenes (names, engine.sceneManager.getCurrentIndex());

    model.engineer = ! volunteerMode;
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    model.cpu = LiveModel::clampCpu (engine.deviceManager.getCpuUsage());
    const double rate = engine.sampleRate.load();
    // Samples become milliseconds: 128 in plus 128 out at 48000 Hz is 256 * 1000 / 48000, about
    // 5.3 ms. Without a device or a rate it is 0, which also avoids a division by zero.
    model.latency = rate > 0.0 && device != nullptr
                        ? (device->getInputLatencyInSamples() + device->getOutputLatencyInSamples()) * 1000.0 / rate
                        : 0.0;
    model.setHealth ({ device != nullptr, engine.outputsHeld.load(), engine.countFaultedPlugins() });

    // The active count is held within the size of the channel array, so the indexing below stays
    // in range.
    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    for (int i = 0; i < count; ++i)
    {
        const auto& ch = *engine.channels[(size_t) i];
        // The right half of a linked pair gets no entry of its own. Because of this the list can
        // have gaps, and c.i carries the engine's channel number, not the position in the list.
        if (ch.pairedRight.load())
            continue;
        LiveModel::Channel c;
        c.i = i;
        c.name = ch.name;
        c.colour = juce::Colour (ch.colour);
        c.mute = ch.mute.load();
        c.stereo = ch.stereo.load();
        // channelActivity may be shorter than the channel list; a channel without an entry shows
        // as silent.
        c.level = i < (int) channelActivity.size() ? channelActivity[(size_t) i] : 0.0f;
        c.fader = ch.faderDb.load();
        c.plugins = ch.chain.getNumSlots();
        model.channels.push_back (c);
    }
    return model;
}

bool MainComponent::switchRemote (bool on)
{
    // The wish is stored before the server is tried, so it stays stored even when the start fails.
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("remote.enabled", on);
    if (! on)
    {
        remote.stop();
        return true;
    }
    if (remote.start())
        return true;
    banner.show (RouteBanner::Tone::amber, "The phone remote couldn't start",
                 "Every port from " + juce::String (RemoteServer::firstPort) + " to " + juce::String (RemoteServer::lastPort)
                     + " is taken by another program.",
                 {}, 0);
    return false;
}
} // namespace cindral
