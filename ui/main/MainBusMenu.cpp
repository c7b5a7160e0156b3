// The aux bus menu, renaming a bus and adding a new mix. The menus are
// busmenu's data; here the chosen ids act on the engine and the views.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "telemetry/Session.h"
#include "ui/main/BusMenu.h"

namespace cindral
{
// Bus -1 is the main mix and has its own menu. For an aux bus the menu is built from the present
// state, but the choice arrives later in a callback. That callback therefore works from captured
// values and looks the bus up again before it acts.
void MainComponent::showBusMenu (int bus, juce::Component& target)
{
    if (bus == -1)
    {
        showMainBusMenu (target);
        return;
    }
    auto* clicked = engine.auxBus (bus);
    if (clicked == nullptr || ! clicked->active.load())
        return;

    // Presets go onto every bus the menu speaks for; everything else acts on the clicked bus.
    const auto buses = selectedBusesWith (bus);
    // A bus's chain id is 1000 plus its index, so buses 0 and 2 give 1000 and 1002; a channel's
    // chain id is its bare index. handlePresetResult takes either kind, which lets both menus
    // share it.
    std::vector<int> chains;
    for (const int each : buses)
        chains.push_back (1000 + each);
    const auto label = buses.size() > 1 ? juce::String ((int) buses.size()) + " buses" : clicked->name;
    std::vector<chainpresets::Preset> presets;
    const auto menu = busmenu::busMenu (engine, bus, (int) buses.size(), mixSelection.mixTarget(), [&] (juce::PopupMenu& m)
    {
        // The presets must be in place before the callback below copies them, and the base id
        // given here must be the one handlePresetResult gets, or a chosen id would point at the
        // wrong preset.
        presets = addPresetMenu (m, 1000 + bus, presetMenuBaseId, label);
    });

    juce::Component::SafePointer<MainComponent> self (this);
    juce::Component::SafePointer<juce::Component> control (&target);
    effects->showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&target),
                       [self, bus, control, chains, presets] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        auto& me = *self;
        // Presets are tried before the clicked bus is looked up, so they can still reach the
        // captured buses when the clicked one has gone.
        if (me.handlePresetResult (chosen, presetMenuBaseId, presets, chains))
            return;
        auto* b = me.getEngine().auxBus (bus);
        if (b == nullptr || ! b->active.load())
            return;
        // The strip the menu pointed at may have been rebuilt meanwhile.
        auto& anchor = control != nullptr ? *control.getComponent() : static_cast<juce::Component&> (me);

        // A break leads to the refreshAll after the switch and a return skips it. The group case
        // returns because it refreshes by itself, after the strips are rebuilt.
        switch (chosen)
        {
            case busmenu::selectAll:
                me.selectAllBuses();
                return;
            case busmenu::group:
                me.getEngine().setBusGroup (bus, ! b->group.load());
                me.rebuildStrips();
                me.refreshAll();
                return;
            case busmenu::showSends:
                // A toggle: with the faders on bus 3, choosing this on bus 3 gives -1, the main
                // mix, while choosing it on bus 5 gives 5.
                me.setMixTarget (me.selection().mixTarget() == bus ? -1 : bus);
                break;
            case busmenu::input:
                me.showBusInputs (bus, anchor);
                break;
            case busmenu::output:
                me.showBusOutputs (bus, anchor);
                break;
            case busmenu::rename:
                me.renameBus (bus);
                break;
            case busmenu::stereo:
            {
                // Going to mono also clears the right output, so a bus with one side keeps no
                // second output. Going to stereo leaves the outputs as they are.
                const bool stereo = ! b->stereo.load();
                settings::setStereo (*b, stereo);
                if (! stereo)
                    settings::setOutRight (*b, storedNumber (BusOutput::none));
                break;
            }
            case busmenu::preFader:
                settings::setPreFader (*b, ! b->preFader.load());
                break;
            case busmenu::remove:
                // The faders leave this mix before it is removed; otherwise the mix target would
                // still name a bus that is gone.
                if (me.selection().mixTarget() == bus)
                    me.setMixTarget (-1);
                // The audio I/O window removes a mix the same way: editors first.
                me.removeMix (bus);
                break;
            default:
                return;
        }
        me.refreshAll();
    });
}

void MainComponent::renameBus (int bus)
{
    auto* b = engine.auxBus (bus);
    if (b == nullptr || ! b->active.load())
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->askText ({ "Rename bus", {}, { "Rename", "Cancel" } }, b->name, false,
                      [self, bus] (int button, const juce::String& typed)
                      {
                          if (self == nullptr || button != 0)
                              return;
                          // A name of blanks only trims to nothing, and the bus then keeps its old
                          // name.
                          const auto name = typed.trim();
                          auto* renamed = self->getEngine().auxBus (bus);
                          if (name.isEmpty() || renamed == nullptr || ! renamed->active.load())
                              return;
                          renamed->name = name;
                          self->rebuildTargetBar();
                          self->refreshAll();
                      });
}

// A group goes on to newGroup, which asks for a name before it makes anything. A mix is made at
// once under a name from nextName, and its output menu opens straight after.
void MainComponent::showAddBusMenu (juce::Component& target)
{
    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (busmenu::addBusMenu(), juce::PopupMenu::Options().withTargetComponent (&target), [self] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        auto& me = *self;
        if (chosen == busmenu::newGroupId)
        {
            // Channels go into the new group only when at least two are selected; with one
            // selected the group starts empty.
            std::vector<int> channels;
            if (const auto& selected = me.selection().channels(); selected.size() >= 2)
                channels.assign (selected.begin(), selected.end());
            me.newGroup (channels);
            return;
        }
        const auto* kind = busmenu::mixKind (chosen);
        if (kind == nullptr)
            return;

        const int bus = me.getEngine().addAuxBus (busmenu::nextName (me.getEngine(), kind->baseName), kind->stereo, kind->preFader);
        if (bus < 0)
        {
            me.windowEffects().showMessage ("No more buses", "Pondera has room for " + juce::String (numAuxBuses) + " buses.");
            return;
        }
        halvo::telemetry::Session::get().count ("bus_add");
        me.rebuildStrips();
        // The faders now set the sends to the new mix, whose strip is at the right end.
        me.setMixTarget (bus);
        // The full holder width is more than the viewport can scroll, so it stops at the end: a
        // 3000 pixel holder in a 1000 pixel view lands on 2000. The strips must be rebuilt first,
        // so that the width includes the new one.
        me.getStripViewport().setViewPosition (me.getStripHolder().getWidth(), 0);
        me.showBusOutputs (bus, me.getAddBusButton());
    });
}
} // namespace cindral
