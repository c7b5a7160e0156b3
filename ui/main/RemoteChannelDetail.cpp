/*
 * Describes a channel and its plug-ins as nested juce::var objects for the phone remote. channel()
 * walks the slots of the chain and calls plugin() for the occupied ones; plugin() derives the
 * status with statusOf(), picks a note that explains it and adds the controls. workerGone() guards
 * the step that has to ask the plug-in itself, so a lost worker gives an empty control list while
 * name, status and note are still filled in.
 */
#include "ui/main/RemoteChannelDetail.h"

#include "engine/Channel.h"
#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "remote/LiveModel.h"
#include "sandbox/PluginControls.h"

namespace cindral::remotedetail
{
namespace
{
    juce::var controlsOf (InsertSlot& slot)
    {
        juce::Array<juce::var> list;
        // A crashed or hung worker would only make the phone wait for the
        // request's time-out to get nothing.
        if (slot.plugin == nullptr || workerGone (slot))
            return list;

        for (const auto& c : controls::list (*slot.plugin))
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", c.index);
            o->setProperty ("name", c.name);
            o->setProperty ("text", c.text);
            o->setProperty ("value", LiveModel::roundedTo ((double) c.value, 10000.0));
            o->setProperty ("steps", c.steps);
            o->setProperty ("main", c.main);
            list.add (juce::var (o));
        }
        return list;
    }
} // namespace

bool workerGone (const InsertSlot& slot)
{
    // A fault alone is not enough: for other fault reasons the controls are still asked for.
    return slot.faulted.load() && fault::lostItsWorker (slot.faultReason.load());
}

juce::String statusOf (const InsertSlot& slot)
{
    // The order sets the precedence: a missing plug-in hides a fault, and a fault hides the bypass
    // state, so a slot both faulted and bypassed is "auto".
    if (slot.plugin == nullptr)
        return "offline";
    if (slot.faulted.load())
        return "auto";
    return slot.bypassed.load() ? "off" : "on";
}

juce::var plugin (InsertSlot& slot, int index)
{
    const auto status = statusOf (slot);
    juce::String note;
    if (status == "auto")
        note = fault::text (slot.faultReason.load());
    else if (status == "offline")
        note = slot.offlineReason.isNotEmpty() ? slot.offlineReason : juce::String ("Not loaded on this computer");

    auto* o = new juce::DynamicObject();
    // The slot's own position, so gaps remain: with slots 0 and 2 occupied, the entries carry 0
    // and 2.
    o->setProperty ("slot", index);
    o->setProperty ("name", slot.description.name);
    o->setProperty ("status", status);
    o->setProperty ("note", note);
    o->setProperty ("controls", controlsOf (slot));
    return juce::var (o);
}

juce::var channel (Channel& ch, int index)
{
    juce::Array<juce::var> plugins;
    // The count is read afresh on every step and each slot fetched on its
    // own: only this thread edits the list, so a fetched slot stays valid
    // while it is described.
    for (int i = 0; i < ch.chain.getNumSlots(); ++i)
        if (auto* slot = ch.chain.getSlot (i))
            plugins.add (plugin (*slot, i));

    auto* o = new juce::DynamicObject();
    o->setProperty ("i", index);
    o->setProperty ("name", ch.name);
    // toDisplayString (false) leaves out the alpha, which gives six hex digits after the #.
    o->setProperty ("colour", "#" + juce::Colour (ch.colour).toDisplayString (false));
    o->setProperty ("fader", LiveModel::roundedTo ((double) ch.faderDb.load(), 10.0));
    o->setProperty ("mute", ch.mute.load());
    o->setProperty ("stereo", ch.stereo.load());
    // True means that the chain's effects are switched off.
    o->setProperty ("all", ch.chain.fxOff.load());
    o->setProperty ("plugins", plugins);
    return juce::var (o);
}
} // namespace cindral::remotedetail
