// The phone remote's host side, the live actions it shares with the volunteer
// view, and the routing mode menu.

#include "ui/main/MainComponent.h"

#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "ui/main/RoutingMode.h"

namespace cindral
{
namespace
{
    juce::var result (bool ok, const juce::String& message)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("ok", ok);
        object->setProperty ("message", message);
        return juce::var (object);
    }
} // namespace

juce::String MainComponent::remoteState()
{
    const juce::ScopedLock sl (liveJsonLock);
    return liveJson;
}

juce::var MainComponent::remoteAction (const juce::var& request)
{
    const auto action = request.getProperty ("action", {}).toString();
    if (action == "go" || action == "back" || action == "mute" || action == "desk")
        return performLiveAction (action, (int) request.getProperty ("channel", -1), (bool) request.getProperty ("on", false));

    if (action == "channel" || action == "fader" || action == "plugin" || action == "control")
    {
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
    model.latency = rate > 0.0 && device != nullptr
                        ? (device->getInputLatencyInSamples() + device->getOutputLatencyInSamples()) * 1000.0 / rate
                        : 0.0;
    model.setHealth ({ device != nullptr, engine.outputsHeld.load(), engine.countFaultedPlugins() });

    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    for (int i = 0; i < count; ++i)
    {
        const auto& ch = *engine.channels[(size_t) i];
        if (ch.pairedRight.load())
            continue;
        LiveModel::Channel c;
        c.i = i;
        c.name = ch.name;
        c.colour = juce::Colour (ch.colour);
        c.mute = ch.mute.load();
        c.stereo = ch.stereo.load();
        c.level = i < (int) channelActivity.size() ? channelActivity[(size_t) i] : 0.0f;
        c.fader = ch.faderDb.load();
        c.plugins = ch.chain.getNumSlots();
        model.channels.push_back (c);
    }
    return model;
}

bool MainComponent::switchRemote (bool on)
{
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

void MainComponent::applyRoutingModeQuietly()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    const auto mode = context.userSettings != nullptr ? context.userSettings->getValue ("routing.mode", "desk") : juce::String ("desk");
    if (mode == "mixer")
        autoroute::routeAsMixer (engine, inputs, outputs);
    else
        autoroute::routeAsInserts (engine, inputs, outputs);
}

void MainComponent::chooseRoutingMode (bool desk, bool)
{
    juce::Component::SafePointer<MainComponent> self (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        desk ? juce::String::fromUTF8 ("Plug-ins on a desk (1 to 1)") : juce::String ("Mix in Pondera"),
                                        desk ? "Each channel comes in on its own input and goes back on the same output. The desk mixes."
                                             : "Every channel goes to Main L/R and the faders here mix.",
                                        "Route it", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([self, desk] (int chosen)
                                        {
                                            if (chosen == 0 || self == nullptr)
                                                return;
                                            if (auto* s = self->context.userSettings)
                                                s->setValue ("routing.mode", desk ? "desk" : "mixer");
                                            self->routeUndo = {};
                                            self->applyRoutingModeQuietly();
                                            self->refreshModeBand();
                                            self->rebuildStrips();
                                        }));
}

void MainComponent::showRoutingModeMenu (juce::Component& at)
{
    juce::PopupMenu menu;
    const auto mode = routingModeOf (channelRoutings (engine), engine.mainBus.input.load());
    menu.addItem (1, juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1"), true, mode.oneToOne);
    menu.addItem (2, "Mix in Pondera");
    if (mode.oneToOne && context.userSettings != nullptr && context.userSettings->getBoolValue (bandHiddenKey, false))
        menu.addItem (3, "Show the routing line again");
    juce::Component::SafePointer<MainComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at), [self] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        if (chosen == 3)
        {
            if (auto* s = self->context.userSettings)
                s->setValue (bandHiddenKey, false);
            self->refreshModeBand();
            return;
        }
        self->chooseRoutingMode (chosen == 1);
    });
}
} // namespace cindral
