#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "engine/MixSettings.h"
#include "model/ChannelMoves.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "model/SessionRestore.h"

namespace cindral::channelops
{
int duplicateChannel (AudioEngine& engine, int channel, juce::String& error)
{
    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    if (channel < 0 || channel >= inUse)
        return -1;
    if (channel > 0 && engine.channels[(size_t) channel]->pairedRight.load())
        --channel;

    auto& source = *engine.channels[(size_t) channel];
    const bool stereo = source.stereo.load();
    const int copy = insertChannel (engine, channel + (stereo ? 2 : 1), stereo, error);
    if (copy < 0)
        return -1;

    // Taken only now: the insertion renumbered the keys of the source's
    // plug-ins, and a copy made from an earlier capture would listen to the
    // channel that used to sit where the later ones moved from.
    auto settings = session::captureChannel (engine, channel, true);
    if (source.input.load() < 0)
        settings.setProperty (session::ids::input, channel, nullptr);

    auto& target = *engine.channels[(size_t) copy];
    const int ownOutput = target.directOut.load();
    session::restoreChannelSettings (engine, copy, settings);
    if (target.directOut.load() >= 0)
        settings::setDirectOut (target, ownOutput);
    target.name = settings.getProperty (session::ids::name).toString() + " 2";

    session::RestoreOptions options;
    options.freshSlotIds = true;
    juce::StringArray failures;
    session::restoreInserts (engine, target.chain, settings, target.name, options, failures);
    // A plug-in that cannot be loaded again is left out of the copy rather
    // than kept as a placeholder: the source still holds its settings.
    for (int i = target.chain.getNumSlots(); --i >= 0;)
        if (auto* slot = target.chain.getSlot (i); slot != nullptr && slot->plugin == nullptr)
            target.chain.removeInsert (i);

    finish (engine);
    return copy;
}
} // namespace cindral::channelops
