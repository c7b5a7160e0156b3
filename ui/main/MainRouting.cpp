// The routing modes: plug-ins on a desk (every channel back on its own
// output) or a mixer (every channel to Main L/R). Choosing, applying and
// showing the outcome, remembering the routing per device, and the three
// questions the desk features ask about the current device.

#include "ui/main/MainComponent.h"

#include "desk/RoutingMemory.h"
#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "model/ChannelOps.h"
#include "telemetry/Session.h"
#include "ui/main/RoutingMode.h"

namespace cindral
{
namespace
{
    // Sets where channels and buses go, either as inserts on a desk or as a mix to Main L/R. A
    // choice runs from the menu through a question to routeNow, which keeps a snapshot for Undo,
    // routes, shows the banner and stores the result for the device. applyRoutingModeQuietly does
    // the routing alone, from the stored mode. The engine holds the routing itself, while
    // deviceRouting holds the current device's key, the undo snapshot and the routings remembered
    // per device.
    juce::String settingText (const AppContext& context, const char* key, const juce::String& fallback)
    {
        return context.userSettings != nullptr ? context.userSettings->getValue (key, fallback) : fallback;
    }

    // Both models are handled as one family, so callers test for it here instead of comparing with
    // "X32" alone.
    bool isX32Family (const juce::String& model) { return model == "X32" || model == "M32"; }
} // namespace

autoroute::Desk MainComponent::deskFor (const juce::String& key) const
{
    return deviceRouting.deskFor (key);
}

// A recognised desk model wins over the stored setting. Otherwise the stored family counts: on an
// audio network "WING" becomes "WING card", while a stored "X32" is returned as it is.
juce::String MainComponent::networkFamily() const
{
    const auto desk = deskFor (deviceRouting.currentKey());
    if (desk.model == "WING")
        return "WING";
    if (isX32Family (desk.model))
        return "X32";
    const auto remembered = settingText (context, "remote.family", "WING");
    if (desk.kind == autoroute::Desk::Kind::audioNetwork && remembered.startsWith ("WING"))
        return "WING card";
    return remembered;
}

// Tells whether the current device belongs to the given family. "X32" also accepts an M32, and
// "WING card" is matched by the kind of connection because it isn't a model name; any other family
// must equal the model exactly.
bool MainComponent::onDeskUsb (const juce::String& family) const
{
    const auto desk = deskFor (deviceRouting.currentKey());
    if (family == "X32")
        return isX32Family (desk.model);
    if (family == "WING card")
        return desk.kind == autoroute::Desk::Kind::audioNetwork;
    return desk.model == family;
}

// Unlike routeNow, this keeps no undo snapshot, shows no banner and stores nothing for the device.
void MainComponent::applyRoutingModeQuietly()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    // With nothing to play on (no device open yet, as when a JACK server or
    // an interface comes up after the window), Main would be routed onto
    // nothing and stay there: the routing is made again when a device with
    // outputs opens.
    deviceRouting.setQuietRoutingWaits (outputs <= 0 || engine.deviceManager.getCurrentAudioDevice() == nullptr);
    // Only the exact word picks the mixer: anything else stored is a desk.
    if (settingText (context, "routing.mode", "desk") == "mixer")
        autoroute::routeAsMixer (engine, inputs, outputs);
    else
        autoroute::routeAsInserts (engine, inputs, outputs);
}

// Takes the steps in a fixed order: the undo snapshot must be captured before the routing is
// changed, or Undo would return to the new routing. The stored mode isn't touched here;
// chooseRoutingMode writes it.
void MainComponent::routeNow (bool asInserts)
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    halvo::telemetry::Session::get().count ("route_auto");
    // The user's choice replaces the quiet routing, so that one must no longer wait for a device
    // to open.
    deviceRouting.setQuietRoutingWaits (false);
    deviceRouting.keepUndo (autoroute::capture (engine));
    // A routing the user chose ends any hold for a missing desk.
    engine.outputsHeld.exchange (false);
    const auto result = asInserts ? autoroute::routeAsInserts (engine, inputs, outputs)
                                  : autoroute::routeAsMixer (engine, inputs, outputs);
    showRouteResult (asInserts ? "Routed as inserts" : "Routed as a mixer", result, false);
    // This has to come after outputsHeld is cleared, since nothing is stored for the device while
    // the outputs are held.
    rememberCurrentRouting();
}

void MainComponent::chooseRoutingMode (bool desk)
{
    const juce::String undoLine = "This changes where every channel goes. Undo is on the banner afterwards.";
    WindowEffects::Question question;
    question.title = desk ? "Plug-ins on a desk (1 to 1)" : "Mix in Pondera";
    question.message = juce::String (desk ? "Every channel comes in on its own input and goes back on the same output, before its fader. "
                               "Nothing goes to Main and Main L/R is switched off (give it an input to process the desk's main mix)."
                             : "Every channel goes to Main L/R, the faders work, and Main plays on outputs 1-2. "
                               "Direct outs back to the desk are switched off.")
                       + "\n\n" + undoLine;
    question.buttons = { "Route it", "Cancel" };

    // The answer can come after the window is closed, so the callback holds a SafePointer and
    // checks it before touching anything.
    juce::Component::SafePointer<MainComponent> self (this);
    effects->ask (question, [self, desk] (int button)
    {
        // Button 0 is "Route it"; Cancel or any other answer leaves both the setting and the
        // routing as they were.
        if (button != 0 || self == nullptr)
            return;
        auto& me = *self;
        // applyRoutingModeQuietly reads this setting back, so the two words must stay the same in
        // both places.
        if (auto* s = me.getContext().userSettings)
            s->setValue ("routing.mode", desk ? "desk" : "mixer");
        me.routeNow (desk);
        me.refreshAll();
        me.refreshModeBand();
        if (me.getWelcomeView().isVisible())
            me.refreshWelcome();
    });
}

void MainComponent::showRoutingModeMenu (juce::Component& at)
{
    // Routing every channel anew needs the engineer PIN.
    if (volunteerMode)
    {
        // The same menu can be opened from several components. Only the top bar has a routing cell
        // to point at; for the others an empty rectangle is passed.
        showLockedMenu (at, &at == &topBar ? topBar.routingCell : juce::Rectangle<int>());
        return;
    }
    // The present mode is worked out from the engine's actual routing, not from the stored
    // setting, since single routes may have been changed since.
    const auto present = routingModeOf (channelRoutings (engine), engine.mainBus.input.load());
    const bool bandHidden = context.userSettings != nullptr && context.userSettings->getBoolValue (bandHiddenKey, false);

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (routingModeMenu (present, bandHidden), juce::PopupMenu::Options().withTargetComponent (&at),
                       [self] (int chosen)
    {
        if (self == nullptr)
            return;
        switch (chosen)
        {
            case deskItem: self->chooseRoutingMode (true); break;
            case mixerItem: self->chooseRoutingMode (false); break;
            case routingItem: self->showRouting(); break;
            case showBandItem:
                // The setting is written first because refreshModeBand follows it.
                if (auto* s = self->getContext().userSettings)
                    s->setValue (bandHiddenKey, false);
                self->refreshModeBand();
                break;
            default: break;
        }
    });
}

// Lets buses give way to channels before the routing is captured, so the stored copy already
// includes those changes. The buses give way, and the banner names them, even when nothing is
// stored because no device is known or the outputs are held.
void MainComponent::rememberCurrentRouting()
{
    const auto notes = channelops::busesGiveWay (engine);
    if (! notes.isEmpty())
        banner.show (RouteBanner::Tone::amber,
                     notes.size() == 1 ? juce::String ("A mix gave way to a channel")
                                       : juce::String (notes.size()) + " mixes gave way to channels",
                     notes.joinIntoString (". ") + ".", {}, 10);

    // A stand-in for a lost desk must never inherit the desk's routing.
    if (const auto key = deviceRouting.currentKey(); key.isNotEmpty() && ! engine.outputsHeld.load())
        rememberRoutingFor (key);
}

// deviceRouting returns the text to store, and it is saved under one settings key for all devices.
// Without user settings the routing is remembered only in deviceRouting.
void MainComponent::rememberRoutingFor (const juce::String& key)
{
    const auto stored = deviceRouting.remember (key, autoroute::capture (engine));
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("deviceRouting", stored);
}

void MainComponent::showRouteResult (const juce::String& title, const autoroute::Result& result, bool offerMixer)
{
    auto detail = result.summary;
    if (! result.notes.isEmpty())
        detail += "  " + result.notes.joinIntoString ("  ");

    juce::Component::SafePointer<MainComponent> self (this);
    // Wraps a banner action so that it does nothing once the window is gone; the banner's buttons
    // may be pressed much later.
    auto call = [self] (std::function<void (MainComponent&)> f)
    {
        return [self, f]
        {
            if (self != nullptr)
                f (*self);
        };
    };

    std::vector<RouteBanner::Action> actions;
    const auto desk = deskFor (deviceRouting.currentKey());
    if (desk.model == "WING")
        actions.push_back ({ "Set up the WING for me",
                             call ([] (MainComponent& m) { m.showWingPanel (WingPanel::Action::setUp, "WING"); }) });
    if (isX32Family (desk.model))
        actions.push_back ({ "Set up the " + desk.model + " for me",
                             call ([] (MainComponent& m) { m.showWingPanel (WingPanel::Action::setUp, "X32"); }) });
    // The guide depends on the kind of connection, not on the model, so a desk whose model isn't
    // recognised can still get it.
    if (desk.kind != autoroute::Desk::Kind::plainInterface)
        actions.push_back ({ "Desk setup steps", call ([] (MainComponent& m) { m.showDeskGuide(); }) });
    actions.push_back (routingUndoAction());
    if (offerMixer)
        actions.push_back ({ "Mix in Pondera instead", call ([] (MainComponent& m) { m.routeNow (false); }) });

    // A result without notes is shown in green for 25 seconds. One with notes is shown in brass
    // with 0, as the user has something to read.
    const bool clean = result.notes.isEmpty();
    banner.show (clean ? RouteBanner::Tone::green : RouteBanner::Tone::brass, title, detail, std::move (actions), clean ? 25 : 0);
}

RouteBanner::Action MainComponent::routingUndoAction()
{
    juce::Component::SafePointer<MainComponent> self (this);
    // Once anything else moved the routing, going back to the snapshot
    // would undo that as well.
    return { "Undo",
             [self]
             {
                 if (self != nullptr)
                     self->undoRouting();
             },
             [self, made = autoroute::capture (engine)]
             {
                 // The snapshot `made` is taken when the action is built, so routingUndoAction
                 // must be called after the new routing is in place. The second function then
                 // compares it with the engine's present routing.
                 return self != nullptr && autoroute::capture (self->engine).isEquivalentTo (made);
             } };
}

void MainComponent::undoRouting()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    // As in routeNow, a waiting quiet routing is called off, or the next device to open could
    // replace what is restored here.
    deviceRouting.setQuietRoutingWaits (false);
    // The snapshot is the one routeNow kept, and it is restored against the size of the device
    // open now, which may differ from the one it was taken on.
    autoroute::restore (engine, deviceRouting.routingUndo(), inputs, outputs);
    rebuildStrips();
    refreshAll();
}
} // namespace cindral
