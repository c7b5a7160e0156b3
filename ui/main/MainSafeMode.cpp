// The Safe Mode button: after an unclean exit it releases the plug-ins that
// start-up held back; otherwise it restarts the plug-ins fault detection
// took out, or says what it watches.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "ui/main/Usage.h"

namespace cindral
{
namespace
{
    /** Runs `bring` on every slot `wanted` picks, chain by chain and slot by
        slot, and returns one line per slot it failed for. The chain is asked
        for one slot at a time: `bring` replaces the slot it is given. */
    juce::StringArray forEachSlot (AudioEngine& engine, const std::function<bool (const InsertSlot&)>& wanted,
                                   const std::function<bool (int chain, int slot, juce::String& error)>& bring)
    {
        juce::StringArray failures;
        for (const int chainId : engine.getAllChainIds())
        {
            auto* chain = engine.chainFor (chainId);
            if (chain == nullptr)
                continue;
            for (int i = 0; i < chain->getNumSlots(); ++i)
            {
                const auto* slot = chain->getSlot (i);
                if (slot == nullptr || ! wanted (*slot))
                    continue;
                const auto pluginName = slot->description.name;
                juce::String error;
                if (! bring (chainId, i, error))
                    failures.add (engine.chainName (chainId) + ": " + pluginName + " - " + error);
            }
        }
        return failures;
    }
} // namespace

void MainComponent::safeModeClicked()
{
    // Starting held-back or restarting taken-out plug-ins needs the engineer PIN.
    if (volunteerMode)
    {
        showLockedMenu (topBar, topBar.safeCell);
        return;
    }

    juce::Component::SafePointer<MainComponent> self (this);

    if (context.marker != nullptr && context.marker->existedAtStart)
    {
        effects->ask ({ "Recovering from an unexpected shutdown",
                        "Pondera didn't close normally last time, so third-party plugins were held back. "
                        "Your channel settings and Halvo Audio plugins are running.\n\nStart the held-back plugins now?",
                        { "Start them", "Not yet" } },
                      [self] (int button)
                      {
                          if (button == 0 && self != nullptr)
                              self->startHeldBackPlugins();
                      });
        return;
    }

    if (const int faulted = engine.countFaultedPlugins(); faulted > 0)
    {
        effects->ask ({ "Plugins taken out for safety",
                        juce::String (faulted) + " plugin(s) crashed, stopped responding, used too much CPU or produced invalid audio. "
                        "Each one was bypassed on its own and your audio kept playing.\n\nRestart them now?",
                        { "Restart", "Leave bypassed" } },
                      [self] (int button)
                      {
                          if (button == 0 && self != nullptr)
                              self->restartFaultedPlugins();
                      });
        return;
    }

    effects->showMessage ("Safe Mode is armed",
                          "Pondera is watching every plugin. If one produces invalid audio or keeps overloading the CPU, "
                          "it is bypassed automatically and the rest of your mix keeps playing.\n\n"
                          "If Pondera ever closes unexpectedly, it restarts with third-party plugins held back.");
}

void MainComponent::startHeldBackPlugins()
{
    usage::count ("safe_mode_start");
    const auto failures = forEachSlot (engine, [] (const InsertSlot& slot) { return slot.plugin == nullptr; },
                                       [this] (int chain, int slot, juce::String& error) { return engine.bringOnline (chain, slot, error); });
    if (context.marker != nullptr)
        context.marker->existedAtStart = false;
    refreshAll();
    if (! failures.isEmpty())
        effects->showMessage ("Some plugins didn't start", failures.joinIntoString ("\n"));
}

void MainComponent::restartFaultedPlugins()
{
    usage::count ("safe_mode_start");
    // A crashed or stalled sandbox needs a new worker; the other faults only
    // need the flag cleared, which resetAllFaults does for all of them.
    const auto failures = forEachSlot (engine,
                                       [] (const InsertSlot& slot)
                                       {
                                           return slot.faulted.load() && fault::lostItsWorker (slot.faultReason.load());
                                       },
                                       [this] (int chain, int slot, juce::String& error) { return engine.restartSlot (chain, slot, error); });
    engine.resetAllFaults();
    refreshAll();
    if (! failures.isEmpty())
        effects->showMessage ("Some plugins didn't restart", failures.joinIntoString ("\n"));
}
} // namespace cindral
