// What the insert slot views ask for: clicks, the slot menu, bypass, drags,
// sidechain lines and the overflow menu of a strip that shows too few slots.
// Slots are always found again by chain id and index: a menu's answer may
// come after the chain changed.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/SidechainPicker.h"
#include "ui/main/SlotMenu.h"

namespace cindral
{
namespace
{
    // Gives nullptr both for an unknown chain and for an index without a slot, so callers need a
    // single test.
    InsertSlot* slotAt (AudioEngine& engine, int chainId, int index)
    {
        auto* chain = engine.chainFor (chainId);
        return chain != nullptr ? chain->getSlot (index) : nullptr;
    }

    // The reason counts only while the slot is faulted, so both are tested.
    bool workerDown (const InsertSlot& slot)
    {
        return slot.faulted.load() && fault::lostItsWorker (slot.faultReason.load());
    }

    // The other kind of fault: the worker is still there, but the engine took the slot out. A
    // faulted slot is one or the other, a healthy one is neither.
    bool autoBypassed (const InsertSlot& slot)
    {
        return slot.faulted.load() && ! workerDown (slot);
    }

    // Clears the fault and leaves the latency to the caller: both callers update the compensation
    // afterwards.
    void turnBackOn (InsertSlot& slot)
    {
        slot.clearFault();
    }

    /** The key-source id of a chain's own signal. */
    int ownSource (int chainId)
    {
        if (chainid::isChannel (chainId))
            return keysource::forChannel (chainId);
        // Bus chains are numbered from firstAuxBus, key sources by bus number: chain firstAuxBus +
        // 2 is bus 2. What is neither a channel nor a bus counts as the main bus.
        if (chainid::isAuxBus (chainId))
            return keysource::forAuxBus (chainId - chainid::firstAuxBus);
        return keysource::mainBus;
    }

    juce::String fullChain (const juce::String& name)
    {
        return name + " already has " + juce::String (InsertChain::maxSlots) + " plugins.";
    }
} // namespace

// Selects the strip only when it isn't selected yet, so a click on a slot within a multiple
// selection keeps that selection; copying to the others depends on it. Chains that are neither
// channels nor buses leave the selection alone.
void MainComponent::selectStripOf (int chainId)
{
    if (chainid::isChannel (chainId))
    {
        if (! mixSelection.isChannelSelected (chainId))
            selectChannel (chainId, {});
    }
    else if (chainid::isAuxBus (chainId))
    {
        if (! mixSelection.isBusSelected (chainId - chainid::firstAuxBus))
            selectBus (chainId - chainid::firstAuxBus, {});
    }
}

// Decides what a click on a slot does: an empty place offers the plug-in menu, a right click or a
// lost worker the slot menu, an offline plug-in a new attempt to load, and a running one its
// editor.
void MainComponent::insertClicked (int chainId, int index, juce::Component& view, bool popup)
{
    auto* chain = engine.chainFor (chainId);
    if (chain == nullptr)
        return;
    selectStripOf (chainId);

    auto* slot = chain->getSlot (index);
    if (slot == nullptr)
    {
        // Passes -1 because there is no slot to replace; the menu's replace command passes the
        // real index.
        showAddPluginMenu (chainId, -1, view);
        return;
    }

    // Tested before the missing plug-in below, so a slot that lost its worker gets the menu, which
    // is told of that state, and not a plain attempt to load.
    if (popup || workerDown (*slot))
    {
        showSlotMenu (chainId, index, view);
        return;
    }

    if (slot->plugin == nullptr)
    {
        juce::String error;
        if (! engine.bringOnline (chainId, index, error))
            effects->showMessage ("Plugin still not running", error);
        refreshAll();
        return;
    }

    toggleEditor (chainId, index);
}

// Copies the slot's state into a plain struct for the menu to be built from. The answer carries
// only ids and indexes, and slotMenuChosen looks the slot up again.
void MainComponent::showSlotMenu (int chainId, int index, juce::Component& view)
{
    auto* chain = engine.chainFor (chainId);
    auto* slot = chain != nullptr ? chain->getSlot (index) : nullptr;
    if (slot == nullptr)
        return;

    slotmenu::SlotState state;
    state.name = slot->description.name;
    state.offline = slot->plugin == nullptr;
    state.workerDown = workerDown (*slot);
    state.bypassed = slot->bypassed.load();
    state.autoBypassed = autoBypassed (*slot);
    state.hasSidechain = slot->hasSidechainBus;
    state.keyed = ! slot->keys.empty();
    state.index = index;
    state.count = chain->getNumSlots();

    // Bus copies go to the buses selected now; channel copies to the
    // channels selected when the item is picked.
    std::vector<int> buses;
    // Copying is offered only with at least two channels selected, as one alone would have no
    // other to copy to. The buses below follow the same rule.
    if (chainid::isChannel (chainId) && mixSelection.channels().size() >= 2)
        state.copyTo = slotmenu::CopyTo::channels;
    else if (chainid::isAuxBus (chainId))
    {
        buses = selectedBusesWith (chainId - chainid::firstAuxBus);
        if (buses.size() >= 2)
            state.copyTo = slotmenu::CopyTo::buses;
    }

    juce::Component::SafePointer<MainComponent> self (this);
    // The slot view can be deleted while the menu is open, for example when the strips are
    // rebuilt, so it is held by a pointer that turns null.
    juce::Component::SafePointer<juce::Component> anchor (&view);
    effects->showMenu (slotmenu::slotMenu (state), juce::PopupMenu::Options().withTargetComponent (&view),
                       [self, anchor, chainId, index, buses] (int chosen)
                       {
                           // JUCE answers 0 when a menu is dismissed without a choice.
                           if (self != nullptr && chosen != 0)
                               self->slotMenuChosen (chainId, index, chosen, anchor.getComponent(), buses);
                       });
}

// Carries out a slot menu choice. Moving, replacing or removing can change the chain, so nothing
// after the switch uses the slot pointer; the views are simply refreshed.
void MainComponent::slotMenuChosen (int chainId, int index, int chosen, juce::Component* view,
                                    const std::vector<int>& buses)
{
    auto* chain = engine.chainFor (chainId);
    auto* slot = chain != nullptr ? chain->getSlot (index) : nullptr;
    if (slot == nullptr)
        return;

    juce::String error;
    switch (chosen)
    {
        case slotmenu::tryLoading:
            if (! engine.bringOnline (chainId, index, error))
                effects->showMessage ("Plugin still not running", error);
            break;
        case slotmenu::restart:
            if (! engine.restartSlot (chainId, index, error))
                effects->showMessage ("Couldn't restart the plugin", error);
            break;
        case slotmenu::openEditor:
            openEditor (chainId, index);
            break;
        case slotmenu::bypass:
            slot->bypassed.exchange (! slot->bypassed.load());
            engine.updateLatencyCompensation();
            break;
        case slotmenu::turnBackOn:
            turnBackOn (*slot);
            engine.updateLatencyCompensation();
            break;
        case slotmenu::sidechain:
            // When the slot view is gone, the picker opens against the whole window's area
            // instead.
            insertSidechain (chainId, index, view != nullptr ? view->getScreenBounds() : getScreenBounds());
            break;
        case slotmenu::replace:
            // The plug-in menu needs a view to attach to, so without one nothing is replaced.
            if (view != nullptr)
                showAddPluginMenu (chainId, index, *view);
            break;
        case slotmenu::moveUp:
            chain->moveInsert (index, index - 1);
            engine.sendChangeMessage();
            break;
        case slotmenu::moveDown:
            // The target is the index after the slot has been taken out: in A B C, moving A from 0
            // to 1 gives B A C.
            chain->moveInsert (index, index + 1);
            engine.sendChangeMessage();
            break;
        case slotmenu::copyToOthers:
        {
            // The targets are gathered as chain ids before any copying starts, so the loop doesn't
            // walk the live selection.
            std::vector<int> targets;
            if (chainid::isChannel (chainId))
                targets.assign (mixSelection.channels().begin(), mixSelection.channels().end());
            else
                for (const int bus : buses)
                    targets.push_back (chainid::forAuxBus (bus));
            for (const int target : targets)
            {
                // The source chain is usually part of the selection and must not receive a second
                // copy of its own plug-in.
                if (target == chainId)
                    continue;
                juce::String copyError;
                // Each target succeeds or fails by itself: a failure is reported with the chain's
                // name and the rest still get their copy.
                if (! engine.copyPlugin (chainId, index, target, -1, copyError))
                    effects->showMessage ("Couldn't copy to " + engine.chainName (target), copyError);
            }
            break;
        }
        case slotmenu::remove:
            removePlugin (chainId, index);
            break;
        default:
            // An unknown choice changed nothing, so the refresh is skipped.
            return;
    }
    refreshAll();
}

// The slot's bypass button. On a bus, the other selected buses follow; on a channel, only this
// slot changes.
void MainComponent::insertToggled (int chainId, int index)
{
    if (auto* slot = slotAt (engine, chainId, index))
    {
        if (autoBypassed (*slot))
        {
            // The engine took it out; the button puts it back rather than bypassing it.
            turnBackOn (*slot);
        }
        else
        {
            const bool nowBypassed = ! slot->bypassed.load();
            slot->bypassed.exchange (nowBypassed);
            // Only switching into bypass is counted, not coming back.
            if (nowBypassed)
                halvo::telemetry::Session::get().count ("plugin_bypass");
        }

        // Another bus follows only if it has a plug-in of the same name at the same index. It
        // takes over the value rather than flipping its own, so buses that differed end up alike:
        // if this one becomes bypassed, one already bypassed stays so.
        if (chainid::isAuxBus (chainId))
            for (const int bus : selectedBusesWith (chainId - chainid::firstAuxBus))
                if (chainid::forAuxBus (bus) != chainId)
                    if (auto* same = slotAt (engine, chainid::forAuxBus (bus), index))
                        if (same->description.name == slot->description.name)
                            same->bypassed.exchange (slot->bypassed.load());

        // Called once, after all the followers have changed.
        engine.updateLatencyCompensation();
        refreshAll();
    }
    // Runs even when no slot was found, so the keys' lights are brought up to date in any case.
    relightPluginKeys();
}

void MainComponent::relightPluginKeys()
{
    // The bar is repainted only when the call reports true.
    if (midiAndKeys.relightPluginKeys())
        userKeysBar.repaint();
}

// Ends a drag of a plug-in: copies it, reorders it within its chain or moves it to another. The
// views are refreshed even when the drop was refused, but not when the target chain is unknown.
void MainComponent::insertDropped (int fromChainId, int fromSlot, int toChainId, int toSlot, bool copy)
{
    auto* to = engine.chainFor (toChainId);
    auto* from = engine.chainFor (fromChainId);
    if (to == nullptr)
        return;
    // The slot count itself is allowed and means the end of the chain: with 3 slots, a drop at 7
    // becomes 3.
    toSlot = juce::jlimit (0, to->getNumSlots(), toSlot);

    if (copy)
    {
        juce::String error;
        if (engine.copyPlugin (fromChainId, fromSlot, toChainId, toSlot, error))
            halvo::telemetry::Session::get().count ("plugin_copy");
        else
            effects->showMessage ("Couldn't copy the plugin", error);
    }
    else if (from != nullptr && from->getSlot (fromSlot) != nullptr)
    {
        bool moved = false;
        // Tested before the limit on slots, so a full chain can still be reordered. In A B C,
        // dropping A (0) at 2 becomes a move to 1 and gives B A C.
        if (from == to)
        {
            // The slot is taken out before it goes back in, so a place after
            // it is one lower by then.
            from->moveInsert (fromSlot, toSlot > fromSlot ? toSlot - 1 : toSlot);
            engine.sendChangeMessage();
            moved = true;
        }
        else if (chainid::isAuxBus (toChainId) && ! engine.auxBus (toChainId - chainid::firstAuxBus)->active.load())
        {
            // A bus place not in use takes nothing.
        }
        else if (to->getNumSlots() >= InsertChain::maxSlots)
        {
            effects->showMessage ("Couldn't move the plugin", fullChain (engine.chainName (toChainId)));
        }
        else
        {
            // The slot itself moves, with its plug-in, state, bypass, keys and
            // open editor window; a sandboxed one landing in a chain of another
            // width is restarted there, as a width change does.
            juce::String error;
            moved = engine.movePlugin (fromChainId, fromSlot, toChainId, toSlot, error);
            // A move can fail without an error text; then no empty message is shown.
            if (! moved && error.isNotEmpty())
                effects->showMessage ("Couldn't move the plugin", error);
        }
        if (moved)
            halvo::telemetry::Session::get().count ("plugin_move");
    }
    refreshAll();
}

void MainComponent::insertSidechain (int chainId, int slot, juce::Rectangle<int> screenArea)
{
    // Nothing opens for a plug-in without a sidechain input.
    if (auto picker = sidechain::createPanel (engine, chainId, slot))
        effects->showCallOut (std::move (picker), screenArea, nullptr);
}

// One line for each plug-in in another chain that is keyed from this chain's signal. Slots of the
// chain itself are left out.
juce::StringArray MainComponent::sidechainLines (int chainId)
{
    juce::StringArray lines;
    for (const auto& listener : engine.keyListenersOf (ownSource (chainId)))
        if (listener.chainId != chainId)
            lines.add (listener.text);
    return lines;
}

void MainComponent::sidechainLineClicked (int chainId, int line)
{
    std::vector<AudioEngine::KeyListener> others;
    for (const auto& listener : engine.keyListenersOf (ownSource (chainId)))
        if (listener.chainId != chainId)
            others.push_back (listener);
    // The list is built anew at the click and may be shorter than the one on show, so the line is
    // checked first.
    if (juce::isPositiveAndBelow (line, (int) others.size()))
        openEditor (others[(size_t) line].chainId, others[(size_t) line].slot);
}

// Lists the slots from firstSlot on, which the strip has no room to show, and opens the editor of
// the one chosen.
void MainComponent::showMorePlugins (int chainId, int firstSlot, juce::Component& target)
{
    auto* chain = engine.chainFor (chainId);
    if (chain == nullptr)
        return;
    selectStripOf (chainId);

    juce::Array<slotmenu::HiddenSlot> hidden;
    for (int i = juce::jmax (0, firstSlot); i < chain->getNumSlots(); ++i)
        if (auto* slot = chain->getSlot (i))
            hidden.add ({ slot->description.name, slot->bypassed.load() });

    juce::Component::SafePointer<MainComponent> self (this);
    juce::Component::SafePointer<juce::Component> anchor (&target);
    effects->showMenu (slotmenu::moreMenu (engine.chainName (chainId), juce::jmax (0, firstSlot), hidden, chain->getNumSlots()),
                       juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (220),
                       [self, anchor, chainId] (int chosen)
                       {
                           if (self == nullptr || chosen == 0)
                               return;
                           // Tested first, because the remaining answers are read as slot numbers.
                           if (chosen == slotmenu::addItem)
                           {
                               if (anchor != nullptr)
                                   self->showAddPluginMenu (chainId, -1, *anchor);
                           }
                           else
                           {
                               // Menu ids are the slot index plus one, as 0 stands for a dismissed
                               // menu: answer 3 opens slot 2.
                               self->openEditor (chainId, chosen - 1);
                           }
                       });
}
} // namespace cindral
