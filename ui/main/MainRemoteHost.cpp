// The phone remote's host side: the state it reads, the requests it hands
// to the remote's part (PhoneRemote), what that part needs of the window,
// switching its server on and off, and its panel window.
//
// Everything here but remoteState() runs on the message thread: the server
// posts each action there and waits for the answer.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/RemotePanel.h"

namespace cindral
{
juce::String MainComponent::remoteState()
{
    return remoteSide.state();
}

juce::var MainComponent::remoteAction (const juce::var& request)
{
    return remoteSide.act (request);
}

juce::var MainComponent::performMixAction (const juce::var& request)
{
    return remoteSide.mixAction (request);
}

juce::var MainComponent::performLiveAction (const juce::String& action, int channel, bool on)
{
    return remoteSide.liveAction (action, channel, on);
}

LiveModel MainComponent::buildLiveModel() const
{
    return remoteSide.liveModel();
}

juce::String MainComponent::sessionName() const
{
    return sessionControl.file().existsAsFile() ? sessionControl.file().getFileNameWithoutExtension() : juce::String ("Untitled");
}

std::vector<int> MainComponent::shownChannels() const
{
    std::vector<int> channels;
    channels.reserve ((size_t) strips.size());
    for (const auto* strip : strips)
        channels.push_back (strip->index);
    return channels;
}

void MainComponent::channelChanged (int channel)
{
    for (auto* strip : strips)
        if (strip->index == channel)
        {
            strip->refreshFromEngine();
            return;
        }
}

void MainComponent::tell (RouteBanner::Tone tone, const juce::String& title, const juce::String& detail, int seconds)
{
    banner.show (tone, title, detail, {}, seconds);
}

bool MainComponent::switchRemote (bool on)
{
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("remote.enabled", on);
    if (! on)
    {
        remoteSide.server().stop();
        return true;
    }
    auto& server = remoteSide.server();
    if (server.isRunning())
        return true;
    if (server.start())
    {
        halvo::telemetry::Session::get().count ("remote_on");
        return true;
    }
    // "remote.enabled" stays on, so the next start of the application tries again.
    banner.show (RouteBanner::Tone::amber, "The phone remote couldn't start",
                 "Network ports " + juce::String (RemoteServer::firstPort) + "-" + juce::String (RemoteServer::lastPort)
                     + " are all in use on this computer.",
                 {}, 0);
    return false;
}

void MainComponent::showRemotePanel()
{
    halvo::telemetry::Session::get().count ("page_remote");
    if (context.userSettings == nullptr)
        return;

    auto panel = std::make_unique<RemotePanel> (remoteSide.server(), *context.userSettings);
    panel->setSize (620, 560);
    auto& view = *panel;
    auto window = effects->openWindow (std::move (panel), { "Phone & tablet remote", this, false, {} });
    ownedWindows.keepLaunched (window->desktopWindow());

    // The window is a desktop window of its own and may outlive this one.
    juce::Component::SafePointer<MainComponent> self (this);
    view.onSwitch = [self] (bool isOn)
    {
        if (self != nullptr)
            self->switchRemote (isOn);
    };
    view.onDone = [window] { window->close(); };
}
} // namespace cindral
