// The controller follows two broadcasters: the engine (every edit) and the
// engine's audio device manager (hot-plugging, a device lost or back, a
// switch). Engine edits refresh the strips in place unless the layout
// changed.
//
// Device changes: when a desk is lost the operating system falls back to
// another device, and carrying on would play the show's routing (channel N
// on output N, monitor mixes on theirs) into the laptop's speakers. So a lost
// desk holds every output silent until it is back or the user picks another
// device; a returning desk gets the routing it had; a newly plugged desk is
// switched to or offered. One change can arrive as a burst of messages: the
// follow-up waits 400 ms and acts only if the device it saw is still current.

#include "ui/main/MainComponent.h"

#include "desk/DeskRecognition.h"
#include "desk/RoutingMemory.h"
#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "platform/DeviceWatch.h"
#include "platform/RescanningDeviceType.h"
#include "telemetry/Session.h"
#include "ui/main/DeviceOutputs.h"
#include "ui/main/DeviceWait.h"

namespace cindral
{
namespace
{
    juce::String deviceNameOf (const juce::String& key) { return key.fromFirstOccurrenceOf ("|", false, false); }

    /** A notice that tells of a take the device ended stays until it is closed. */
    notices::Kind noticeKind (bool takeEnded) { return takeEnded ? notices::Kind::takeEnded : notices::Kind::ordinary; }

    juce::ValueTree rememberedFor (const juce::ValueTree& memoryRoot, const juce::String& key)
    {
        autoroute::Memory memory;
        memory.root = memoryRoot;
        return memory.get (key);
    }
} // namespace

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &engine.deviceManager)
        deviceManagerChanged();
    else if (source == &engine)
        handleEngineChange();
}

void MainComponent::handleEngineChange()
{
    // Several edits may arrive as one message; the signature makes a burst of
    // them cost one rebuild at most.
    if (layoutOutOfDate())
    {
        rebuildStrips();
        return;
    }
    refreshAll();
}

void MainComponent::deviceManagerChanged()
{
    if (welcomeView.isVisible())
        refreshWelcomeAudio();

    // A take the new device's rate ended: kept for the banner that the
    // follow-up shows, which would otherwise cover the recording's own.
    if (const auto notice = engine.recording.takeNotice(); ! notice.empty())
        deviceRouting.noteRecordingStop (juce::String (notice));

    const auto fresh = deviceRouting.takeDeviceList (listDeviceKeys());

    auto current = keyOfCurrentDevice();
    if (current.isEmpty() && launchDeviceAwaited())
        current = deviceRouting.currentKey();   // not open yet: no change
    // The launch's own device, opened once its server answered: the session
    // keeps its routing; only a routing mode still waiting for a device is applied.
    else if (current.isNotEmpty() && current == deviceRouting.currentKey() && deviceRouting.quietRoutingWaits())
        applyRoutingModeQuietly();
    if (current.isNotEmpty() && keyOfCurrentDevice().isNotEmpty() && waitTitle.isNotEmpty())
        launchDeviceOpened (current);
    if (const auto& lostDeviceKey = deviceRouting.lostDevice(); lostDeviceKey.isNotEmpty() && current.isNotEmpty())
    {
        // Back, or replaced by the user's choice: the loss is over, and its
        // banner must not go on saying otherwise. (Routing brought back with
        // it has a banner of its own, which follows.)
        const bool lossStoppedTake = deviceRouting.lossStoppedTake();
        if (current == lostDeviceKey && banner.isVisible() && banner.getTitle().startsWith ("Lost "))
        {
            // The files the loss ended are still worth a look once it is over.
            std::vector<RouteBanner::Action> actions;
            if (lossStoppedTake)
            {
                juce::Component::SafePointer<MainComponent> self (this);
                const auto folder = recordingControl.lastTakeFolder();
                actions.push_back ({ "Show the files", [self, folder]
                                     {
                                         if (self != nullptr)
                                             self->effects->revealFolder (folder);
                                     } });
            }
            banner.show (RouteBanner::Tone::green, deviceNameOf (current) + " is back",
                         "Pondera opened it again." + (lossStoppedTake ? juce::String (" The recording stopped at the loss; its files are kept.") : juce::String()),
                         std::move (actions), lossStoppedTake ? 0 : 12, noticeKind (lossStoppedTake));
        }
        deviceRouting.lossOver();
    }
    if (current != deviceRouting.currentKey())
    {
        const auto old = deviceRouting.setCurrentKey (current);
        juce::Component::SafePointer<MainComponent> self (this);
        effects->afterDelay (400, [self, old, current]
        {
            if (self != nullptr)
                self->deviceChangeSettled (old, current);
        });
    }

    if (! deviceRouting.autoSwitchToDesk())
        return;
    for (const auto& key : fresh)
    {
        if (deskFor (key).kind == autoroute::Desk::Kind::plainInterface || key == current)
            continue;

        const bool currentIsDesk = deskFor (current).kind != autoroute::Desk::Kind::plainInterface;
        if (currentIsDesk && ! engine.outputsHeld.load() && key != deviceRouting.awaitedDesk())
        {
            juce::Component::SafePointer<MainComponent> self (this);
            banner.show (RouteBanner::Tone::brass, deskFor (key).displayName() + " connected",
                         "Pondera is using " + deviceNameOf (current) + ". Switch to the new desk?",
                         { { "Switch to it", [self, key]
                             {
                                 if (self != nullptr)
                                     self->switchToDevice (key);
                             } } },
                         30);
        }
        else
        {
            switchToDevice (key);
        }
        break;
    }
}

void MainComponent::deviceChangeSettled (const juce::String& oldKey, const juce::String& newKey)
{
    if (deviceRouting.currentKey() != newKey)
        return;   // a later change supersedes this one

    if (oldKey.isNotEmpty() && ! listDeviceKeys().contains (oldKey))
        halvo::telemetry::Session::get().error ("audio_device_lost");

    // The routing the old device played with, for when it comes back; not
    // while held, when the engine carries a lost desk's routing.
    if (oldKey.isNotEmpty() && ! engine.outputsHeld.load())
        rememberRoutingFor (oldKey);

    deviceSwitched (oldKey, newKey);

    // A take ended by the new device's rate matters more than a routing
    // result, so its banner comes last (a loss took the sentence already).
    if (deviceRouting.hasRecordingStopNotice())
        banner.show (RouteBanner::Tone::amber, "The recording stopped", deviceRouting.takeRecordingStopNotice(), {}, 0,
                     notices::Kind::takeEnded);
}

void MainComponent::holdOutputsForLostDesk (const juce::String& oldKey, const autoroute::Desk& oldDesk, const juce::String& newKey)
{
    juce::Component::SafePointer<MainComponent> self (this);
    engine.outputsHeld.store (true);
    deviceRouting.awaitDesk (oldKey);
    auto detail = juce::String ("Outputs are held silent. Pondera switches back as soon as it is reconnected.");
    const bool takeEnded = deviceRouting.hasRecordingStopNotice();
    if (takeEnded)
        detail << " " << deviceRouting.takeRecordingStopNotice();
    banner.show (RouteBanner::Tone::amber, "Lost " + oldDesk.displayName(), detail,
                 { { "Use " + (newKey.isEmpty() ? juce::String ("this computer") : deviceNameOf (newKey)) + " instead", [self]
                     {
                         if (self != nullptr)
                             self->useThisComputerInstead();
                     } } },
                 0, noticeKind (takeEnded));
}

void MainComponent::showRoutingRestored (const juce::String& deviceName)
{
    juce::Component::SafePointer<MainComponent> self (this);
    banner.show (RouteBanner::Tone::green, deviceName + " is back",
                 "The routing you used with it last time is restored.",
                 { { "Desk setup steps", [self]
                     {
                         if (self != nullptr)
                             self->showDeskGuide();
                     } },
                   routingUndoAction() },
                 20);
}

void MainComponent::deviceSwitched (const juce::String& oldKey, const juce::String& newKey)
{
    const auto oldDesk = deskFor (oldKey);
    const auto newDesk = deskFor (newKey);
    const auto newName = deviceNameOf (newKey);

    // Switched away from a desk that is still plugged in: the user's choice, not a loss.
    if (oldDesk.kind != autoroute::Desk::Kind::plainInterface && newDesk.kind == autoroute::Desk::Kind::plainInterface && ! listDeviceKeys().contains (oldKey))
    {
        holdOutputsForLostDesk (oldKey, oldDesk, newKey);
        return;
    }

    if (newKey.isEmpty())
        return;

    engine.outputsHeld.exchange (false);
    if (newDesk.kind != autoroute::Desk::Kind::plainInterface)
    {
        if (context.userSettings != nullptr)
            context.userSettings->setValue ("lastDesk", newKey);
        deviceRouting.stopAwaiting();
    }

    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    deviceRouting.keepUndo (autoroute::capture (engine));

    // The routing mode applied while there was nothing to play on gets its
    // turn now; checking the routing only would leave Main on no output.
    const bool quietRoutingDue = deviceRouting.quietRoutingWaits() && outputs > 0;
    if (quietRoutingDue)
        deviceRouting.setQuietRoutingWaits (false);

    if (! deviceRouting.autoRoute())
    {
        if (quietRoutingDue)
        {
            applyRoutingModeQuietly();
            return;
        }
        const auto result = autoroute::fixMissing (engine, inputs, outputs);
        if (! result.notes.isEmpty())
            showRouteResult (newName, result, false);
        return;
    }

    const auto remembered = rememberedFor (deviceRouting.memory(), newKey);
    if (remembered.isValid())
    {
        autoroute::restore (engine, remembered, inputs, outputs);
        showRoutingRestored (newDesk.kind != autoroute::Desk::Kind::plainInterface ? newDesk.displayName() : newName);
        return;
    }

    const auto size = " (" + juce::String (inputs) + " in / " + juce::String (outputs) + " out)";
    if (newDesk.kind != autoroute::Desk::Kind::plainInterface)
    {
        showRouteResult (newDesk.displayName() + " connected" + size, autoroute::routeAsInserts (engine, inputs, outputs), true);
        return;
    }

    const auto mode = context.userSettings != nullptr ? context.userSettings->getValue ("routing.mode", "desk") : juce::String ("desk");
    if (mode != "mixer")
    {
        showRouteResult (newName + size, autoroute::routeAsInserts (engine, inputs, outputs), true);
        return;
    }
    if (quietRoutingDue)
    {
        autoroute::routeAsMixer (engine, inputs, outputs);
        return;
    }
    const auto result = autoroute::fixMissing (engine, inputs, outputs);
    if (! result.notes.isEmpty())
        showRouteResult (newName, result, false);
}

void MainComponent::useThisComputerInstead()
{
    engine.outputsHeld.exchange (false);
    deviceRouting.stopAwaiting();
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    const auto remembered = rememberedFor (deviceRouting.memory(), deviceRouting.currentKey());
    if (remembered.isValid())
        autoroute::restore (engine, remembered, inputs, outputs);
    else
        autoroute::routeAsMixer (engine, inputs, outputs);
}

bool MainComponent::switchToDevice (const juce::String& key)
{
    auto& devices = engine.deviceManager;
    const auto type = key.upToFirstOccurrenceOf ("|", false, false);
    const auto name = deviceNameOf (key);

    if (type != devices.getCurrentAudioDeviceType())
        devices.setCurrentAudioDeviceType (type, true);

    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = name;
    for (auto* t : devices.getAvailableDeviceTypes())
    {
        if (t->getTypeName() != type)
            continue;
        t->scanForDevices();
        if (t->getDeviceNames (false).contains (name))
            setup.outputDeviceName = name;
    }
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;

    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return true;

    juce::Component::SafePointer<MainComponent> self (this);
    banner.show (RouteBanner::Tone::amber, "Couldn't switch to " + name, error,
                 { { "Audio settings", [self]
                     {
                         if (self != nullptr)
                             self->showAudioSettings();
                     } } },
                 0);
    return false;
}

void MainComponent::checkDeskAtLaunch()
{
    const auto lastDesk = context.userSettings != nullptr ? context.userSettings->getValue ("lastDesk") : juce::String();
    if (lastDesk.isEmpty() || lastDesk == deviceRouting.currentKey())
        return;
    if (deskFor (deviceRouting.currentKey()).kind != autoroute::Desk::Kind::plainInterface)
        return;
    // Monitor mixes and Main count as much as direct outs: any of them would
    // play the desk's routing through this computer.
    if (! deviceoutputs::anyInUse (engine))
        return;

    if (deviceRouting.autoSwitchToDesk() && listDeviceKeys().contains (lastDesk))
    {
        switchToDevice (lastDesk);
        return;
    }

    engine.outputsHeld.store (true);
    deviceRouting.awaitDesk (lastDesk);
    juce::Component::SafePointer<MainComponent> self (this);
    banner.show (RouteBanner::Tone::amber, "Waiting for " + deskFor (lastDesk).displayName(),
                 "Outputs are held silent until it is connected, so its routing can't play through this computer.",
                 { { "Use this computer instead", [self]
                     {
                         if (self != nullptr)
                             self->useThisComputerInstead();
                     } } },
                 0);
}

void MainComponent::watchDevices()
{
    auto* watch = context.deviceWatch;
    if (watch == nullptr)
        return;
    // The watch outlives this window, which unhooks these in its teardown.
    watch->onDeviceLost = [this] (const juce::String& type, const juce::String& name)
    {
        deviceLost (autoroute::keyFor (type, name));
    };
    watch->onDeviceHung = [this] (const juce::String& type, const juce::String& name)
    {
        deviceHung (autoroute::keyFor (type, name));
    };
    watch->onDeviceAnswers = [this] (const juce::String& type, const juce::String& name)
    {
        deviceAnswers (autoroute::keyFor (type, name));
    };
    // A returning desk is the desk rules' to switch back to, which they do
    // only when the user lets them.
    watch->mayReopen = [this] (const juce::String& type, const juce::String& name)
    {
        return deviceRouting.autoSwitchToDesk() || deskFor (autoroute::keyFor (type, name)).kind == autoroute::Desk::Kind::plainInterface;
    };
}

void MainComponent::deviceLost (const juce::String& key)
{
    const auto name = deviceNameOf (key);
    const auto type = key.upToFirstOccurrenceOf ("|", false, false);
    juce::Logger::writeToLog ("Lost the audio device " + key);

    auto detail = "The " + type + " device stopped. Pondera opens it again as soon as it is back.";
    std::vector<RouteBanner::Action> actions;
    if (engine.recording.isTakeRunning())
    {
        // A take with no device would sit at its last second for good: end it
        // now, with everything recorded up to the loss in valid files. The
        // writer closes them by itself; the window does not wait for the drive.
        recordingControl.stopAfterDeviceLoss();
        deviceRouting.takeStoppedByLoss();
        const auto stopped = juce::String ("The recording stopped there; its files are kept.");
        detail << " " << stopped;
        // A desk's own loss banner follows and carries the sentence on.
        if (deskFor (key).kind != autoroute::Desk::Kind::plainInterface)
            deviceRouting.noteRecordingStop (stopped);
        juce::Component::SafePointer<MainComponent> self (this);
        const auto folder = recordingControl.lastTakeFolder();
        actions.push_back ({ "Show the files", [self, folder]
                             {
                                 if (self != nullptr)
                                     self->effects->revealFolder (folder);
                             } });
    }
    // Remembered now rather than by the follow-up of the change: a device
    // back within its 400 ms must find its routing, not be routed afresh.
    if (! engine.outputsHeld.load())
        rememberRoutingFor (key);

    deviceRouting.deviceLost (key);
    banner.show (RouteBanner::Tone::amber, "Lost " + name, detail, std::move (actions), 0, noticeKind (deviceRouting.lossStoppedTake()));
}

void MainComponent::deviceHung (const juce::String& key)
{
    // Not a loss: the device stays open, and closing it would wait on the
    // same server. A take goes on when the server does, so it is not ended.
    juce::Logger::writeToLog ("The audio device stopped answering: " + key);
    const auto type = key.upToFirstOccurrenceOf ("|", false, false);
    auto detail = "The " + type + " server stopped answering, so nothing plays or records. Pondera carries on as soon as it answers again.";
    if (engine.recording.isTakeRunning())
        detail << " The recording goes on then, without the time in between.";
    banner.show (RouteBanner::Tone::amber, deviceNameOf (key) + " stopped answering", detail, {}, 0);
}

void MainComponent::deviceAnswers (const juce::String& key)
{
    juce::Logger::writeToLog ("The audio device answers again: " + key);
    if (banner.isVisible() && banner.getTitle().endsWith (" stopped answering"))
        banner.show (RouteBanner::Tone::green, deviceNameOf (key) + " is back",
                     "It answers again and Pondera carried on.", {}, 12);
}

bool MainComponent::launchDeviceAwaited() const
{
    // The watch opens the saved device once its server answers; until then
    // the window holds that device's key as current (its constructor), and
    // a lost device is the window's own to tell.
    auto* watch = context.deviceWatch;
    return watch != nullptr && deviceRouting.lostDevice().isEmpty() && watch->lostDevice().isNotEmpty()
        && watch->lostDevice() == deviceRouting.currentKey();
}

void MainComponent::followLaunchDeviceWait()
{
    const bool waiting = launchDeviceAwaited();
    const auto texts = waiting ? devicewait::waiting (deviceRouting.currentKey(), context.deviceWatch->jackServerSeen()) : devicewait::Texts();
    waitDevice = texts.statusDevice;
    if (texts.title == waitTitle && texts.emptyMixer == waitLine)
        return;
    waitTitle = texts.title;
    waitLine = texts.emptyMixer;
    repaint (stripPanelArea);
}

void MainComponent::tellLaunchDeviceWait()
{
    followLaunchDeviceWait();
    if (waitTitle.isEmpty())
        return;
    const auto texts = devicewait::waiting (deviceRouting.currentKey(), context.deviceWatch->jackServerSeen());
    juce::Component::SafePointer<MainComponent> self (this);
    waitToldTitle = texts.title;
    banner.show (RouteBanner::Tone::amber, texts.title, texts.detail,
                 { { "Audio settings", [self]
                     {
                         if (self != nullptr)
                             self->showAudioSettings();
                     } } },
                 0);
}

void MainComponent::launchDeviceOpened (const juce::String& key)
{
    followLaunchDeviceWait();
    if (waitToldTitle.isNotEmpty() && banner.isVisible() && banner.getTitle() == waitToldTitle)
    {
        const auto texts = devicewait::opened (key);
        banner.show (RouteBanner::Tone::green, texts.title, texts.detail, {}, 8);
    }
    waitToldTitle.clear();
}

juce::StringArray MainComponent::listDeviceKeys() const
{
    juce::StringArray keys;
    for (auto* type : engine.deviceManager.getAvailableDeviceTypes())
    {
        // The watch marks these stale when the machine's devices change, so
        // that a page asking every second costs nothing in between (a JACK
        // scan opens and closes a client of the server).
        if (auto* rescanning = dynamic_cast<platform::RescanningDeviceType*> (type))
            rescanning->scanIfStale();
        else
            type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            keys.addIfNotAlreadyThere (autoroute::keyFor (type->getTypeName(), name));
    }
    return keys;
}

juce::String MainComponent::keyOfCurrentDevice() const
{
    if (auto* device = engine.deviceManager.getCurrentAudioDevice())
        return autoroute::keyFor (device->getTypeName(), device->getName());
    return {};
}

void MainComponent::currentDeviceSize (int& inputs, int& outputs) const
{
    if (auto* device = engine.deviceManager.getCurrentAudioDevice())
    {
        inputs = std::min (device->getActiveInputChannels().countNumberOfSetBits(), 128);
        outputs = std::min (device->getActiveOutputChannels().countNumberOfSetBits(), 128);
        return;
    }
    inputs = std::min (engine.numInputs.load(), 128);
    outputs = std::min (engine.numOutputs.load(), 128);
}
} // namespace cindral
