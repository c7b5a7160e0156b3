// Getting a plug-in onto a chain: the add-plug-in search, placing and
// replacing, removing one plug-in, and which buses an action on one bus
// reaches.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/PluginListOrder.h"
#include "telemetry/Session.h"
#include "ui/PluginSearch.h"
#include "ui/main/PluginChoice.h"

namespace cindral
{
// Opens the plug-in search for a chain. A slot of 0 or more means that slot is to be replaced; a
// negative slot means adding. The search only reports what was picked: placePlugin or loadPreset
// does the work.
void MainComponent::showAddPluginMenu (int chainId, int slot, juce::Component& anchor)
{
    const auto offered = pluginchoice::candidates (pluginlist::inOrderFound (engine.knownPlugins));
    const auto recent = pluginchoice::recentRows (recentPlugins, offered);

    juce::Component::SafePointer<MainComponent> self (this);
    // With nothing to offer, a small menu leads to the plug-in manager and no search is opened.
    if (offered.isEmpty())
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("No plugins found yet");
        menu.addItem (1, "Scan for plugins...");
        effects->showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&anchor), [self] (int chosen)
        {
            if (self != nullptr && chosen == 1)
                self->showPluginManager();
        });
        return;
    }

    std::vector<int> targets { chainId };
    // Adding on an aux bus reaches the buses selected along with it. The selection works with bus
    // numbers, so the chain id is converted there and back: firstAuxBus + 2 is bus 2. Replacing
    // stays on the one chain, because a slot number means nothing on another.
    if (slot < 0 && chainid::isAuxBus (chainId))
    {
        targets.clear();
        for (const int bus : selectedBusesWith (chainId - chainid::firstAuxBus))
            targets.push_back (chainid::forAuxBus (bus));
    }

    juce::String title;
    if (slot >= 0)
    {
        // Either the chain or the slot can be missing; the title then just says "plugin".
        const auto* chain = engine.chainFor (chainId);
        const auto* replaced = chain != nullptr ? chain->getSlot (slot) : nullptr;
        title = "Replace " + (replaced != nullptr ? replaced->description.name : juce::String ("plugin")) + " with";
    }
    else if (targets.size() > 1)
    {
        title = "Add to " + juce::String ((int) targets.size()) + " selected buses";
    }
    else
    {
        title = "Add to " + engine.chainName (chainId);
    }

    halvo::telemetry::Session::get().count ("plugin_search");

    std::vector<chainpresets::Preset> presets;
    // Presets are offered only when adding; for a replacement the list stays empty.
    if (slot < 0)
    {
        const auto fitting = chainpresets::forChain (chainpresets::scan (chainpresets::folder()), chainId);
        presets.assign (fitting.begin(), fitting.end());
    }

    auto search = std::make_unique<PluginSearch> (title, offered, recent, std::move (presets));
    // Captures ids and not pointers to the chain or slot, since the chain may change while the
    // search is open. placePlugin looks both up again.
    search->onPlugin = [self, chainId, slot, targets] (const juce::PluginDescription& description)
    {
        if (self != nullptr)
            self->placePlugin (chainId, slot, description, targets);
    };
    search->onPreset = [self, targets] (const chainpresets::Preset& preset)
    {
        // The false makes the preset join what is already on the chains instead of replacing it.
        if (self != nullptr)
            self->loadPreset (preset, targets, false);
    };
    search->onManage = [self]
    {
        if (self != nullptr)
            self->showPluginManager();
    };
    search->setSize (400, 520);
    search->rebuild();
    // The call-out is given this window as its parent, so the anchor's bounds are converted to the
    // window's coordinates.
    effects->showCallOut (std::move (search), getLocalArea (&anchor, anchor.getLocalBounds()), this);
}

// Handles chainId first, replacing or adding, then adds the same plug-in to the other targets. A
// failure on one chain does not stop the others.
void MainComponent::placePlugin (int chainId, int slot, const juce::PluginDescription& description,
                                 const std::vector<int>& targets)
{
    juce::String error;
    bool placed = false;
    bool replaced = false;

    // An aux bus place not in use holds no slots, so it is only ever added to, and refused.
    auto* chain = engine.chainFor (chainId);
    auto* old = chain != nullptr && slot >= 0 ? chain->getSlot (slot) : nullptr;
    if (old != nullptr)
    {
        // The new plug-in is made before the old one goes: when it does not
        // load, the old one keeps its place and its settings.
        if (auto fresh = engine.createSlot (description, error, chain->busChannels.load()))
        {
            // The editor has to close before reset() releases the old slot it is showing.
            closeEditor (old);
            chain->replaceInsert (slot, std::move (fresh)).reset();
            // This path goes around engine.addPlugin, so it brings the latency compensation up to
            // date and notifies the engine's listeners itself.
            engine.updateLatencyCompensation();
            engine.sendChangeMessage();
            placed = replaced = true;
        }
    }
    else
    {
        placed = engine.addPlugin (chainId, description, slot, error);
    }

    if (placed)
    {
        // Only a plug-in that was really placed becomes a recent one. The list is stored as one
        // text with an identifier on each line.
        recentPlugins = pluginchoice::withRecent (recentPlugins, description.createIdentifierString());
        if (auto* settings = context.userSettings)
            settings->setValue ("recentPlugins", recentPlugins.joinIntoString ("\n"));
        // A replacement is counted as such whoever made the plug-in; only insertions are split
        // into own and other.
        halvo::telemetry::Session::get().count (replaced ? "plugin_replace"
                                                : PluginSearch::isOwn (description) ? "plugin_insert_halvo"
                                                                                    : "plugin_insert_other");
    }
    else
    {
        effects->showMessage ("Couldn't add plugin", error);
        halvo::telemetry::Session::get().error ("plugin_load_failed");
    }

    // With targets 1, 2, 3 and chainId 2, chain 2 is already done and 1 and 3 follow. They get
    // slot -1, which adds, and each failure is shown under its own chain's name.
    for (const int target : targets)
    {
        if (target == chainId)
            continue;
        juce::String targetError;
        if (! engine.addPlugin (target, description, -1, targetError))
            effects->showMessage ("Couldn't add the plugin to " + engine.chainName (target), targetError);
    }

    refreshAll();
}

// The editor closes first, while the slot it shows still exists. If the chain or slot is missing
// there is nothing to close, and the engine still gets the call.
void MainComponent::removePlugin (int chainId, int slot)
{
    if (auto* chain = engine.chainFor (chainId))
        if (auto* doomed = chain->getSlot (slot))
            closeEditor (doomed);
    engine.removePlugin (chainId, slot);
    halvo::telemetry::Session::get().count ("plugin_remove");
}
} // namespace cindral
