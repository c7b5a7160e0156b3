// What the Setup menu's commands do: the audio windows, the desk behind the
// interface, the automatic routing switches, the engine options and the look.

#include "ui/main/MainComponent.h"

#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "ui/main/Usage.h"
#include "ui/main/MenuCommands.h"

namespace cindral
{
namespace cmd = menucommands;

// Runs one Setup menu command by its id. Most switches flip a live value first, then store it; ids
// not handled here go on to runDeskCommand, which ignores those it doesn't know either.
void MainComponent::runSetupCommand (int id)
{
    auto* settings = context.userSettings;
    // Settings may be absent, so each write goes through this check. The value is worked out
    // before the call, so a switch still changes for the running session when nothing can be
    // stored.
    auto store = [settings] (const char* key, const juce::var& value)
    {
        if (settings != nullptr)
            settings->setValue (key, value);
    };

    switch (id)
    {
        case cmd::audioSettings: showAudioSettings(); break;
        case cmd::audioIO:       showAudioIO (0); break;
        case cmd::routingWindow: showRouting(); break;
        case cmd::pluginManager: showPluginManager(); break;

        case cmd::manualDesk:
        {
            // Manual desks are kept by device key; without a current device there is nothing to
            // mark, and nothing is stored.
            const auto currentDeviceKey = deviceRouting.currentKey();
            if (currentDeviceKey.isEmpty())
                break;
            // Only a true answer makes this device the last desk, and routing follows only when
            // automatic routing is on. The list below is stored either way, one key per line.
            if (deviceRouting.toggleManualDesk (currentDeviceKey))
            {
                store ("lastDesk", currentDeviceKey);
                if (deviceRouting.autoRoute())
                    routeNow (true);
            }
            store ("manualDesks", deviceRouting.manualDesks().joinIntoString ("\n"));
            break;
        }

        case cmd::autoRoute:
            // Flipping the switch doesn't call routeNow; the two route commands below do that on
            // request, as inserts (true) or as a mixer (false).
            deviceRouting.setAutoRoute (! deviceRouting.autoRoute());
            store ("autoRoute", deviceRouting.autoRoute());
            break;
        case cmd::autoSwitchToDesk:
            deviceRouting.setAutoSwitchToDesk (! deviceRouting.autoSwitchToDesk());
            store ("autoSwitchToDesk", deviceRouting.autoSwitchToDesk());
            break;
        case cmd::routeAsInserts: routeNow (true); break;
        case cmd::routeAsMixer:   routeNow (false); break;
        case cmd::forgetRouting:
        {
            // The call to forget changes the routing memory and also returns the value to store,
            // so the memory and the setting stay in step.
            store ("deviceRouting", deviceRouting.forget (deviceRouting.currentKey()));
            break;
        }

        case cmd::sandbox:
        {
            const bool on = ! engine.sandboxThirdParty.load();
            engine.sandboxThirdParty.exchange (on);   // read when the next slot is made
            usage::count (on ? "sandbox_on" : "sandbox_off");
            store ("sandboxThirdParty", on);
            effects->showMessage ("Plugin sandbox",
                                  on ? "Third-party plugins you add from now on run in their own sandbox. If one crashes, only that plugin stops."
                                     : "Third-party plugins you add from now on run inside Pondera. Slightly lighter on CPU, but a crashing plugin can close the app.");
            break;
        }
        case cmd::latencyCompensation:
        {
            const bool on = ! engine.latencyCompensation.load();
            // The flag is set before the update is asked for, so that the update can work from the
            // new choice.
            engine.latencyCompensation.exchange (on);
            engine.updateLatencyCompensation();
            usage::count (on ? "latency_comp_on" : "latency_comp_off");
            store ("latencyCompensation", on);
            refreshAll();
            break;
        }
        case cmd::resetFaults:
            engine.resetAllFaults();
            refreshAll();
            break;

        case cmd::welcomeAtStart:
            // A missing value counts as true, so the first use of this command stores false.
            store ("welcome.atStart", ! (settings != nullptr && settings->getBoolValue ("welcome.atStart", true)));
            break;

        default:
            runDeskCommand (id);
            break;
    }
}

// Second half of the command switch, for the desk. The set-up commands name a desk model for the
// panel, while copying names, mirroring and pushing pass an empty one.
void MainComponent::runDeskCommand (int id)
{
    using Action = WingPanel::Action;
    switch (id)
    {
        case cmd::deskGuide:     showDeskGuide(); break;
        case cmd::wingSetup:     showWingPanel (Action::setUp, "WING"); break;
        case cmd::wingCardSetup: showWingPanel (Action::setUp, "WING card"); break;
        case cmd::x32Setup:      showWingPanel (Action::setUp, "X32"); break;
        case cmd::deskOnly:      wingQuickSwitch (false); break;
        case cmd::deskThrough:   wingQuickSwitch (true); break;
        case cmd::deskNames:     showWingPanel (Action::copyNames, {}); break;
        case cmd::deskMirror:    showWingPanel (Action::mirror, {}); break;
        case cmd::deskPush:      showWingPanel (Action::push, {}); break;
        default: break;
    }
}
} // namespace cindral
