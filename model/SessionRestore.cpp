/*
 * Rebuilds the engine's mix from a session tree. restore checks the root, resets the engine,
 * applies the session settings, starts the plug-in workers, then takes the buses and channels in
 * document order, settings before inserts. Scenes, user keys and the values derived from the whole
 * mix follow at the end. Numbers read from the tree pass through range-holding helpers with a
 * default, and a plug-in that cannot be made becomes a line in the returned list while the restore
 * goes on.
 */
#include "model/SessionRestore.h"

#include "engine/AudioEngine.h"
#include "engine/DefaultColours.h"
#include "engine/MixSettings.h"
#include "engine/SlotPreload.h"
#include "model/SafeValues.h"
#include "model/SceneManager.h"
#include "model/SessionIds.h"
#include "model/UserKeys.h"
#include "reading/StateText.h"

#include <limits>

namespace cindral::session
{
namespace
{
    // Device channels count from 0, so the last position is one below their number. It serves as
    // an inclusive upper limit.
    constexpr int lastDevicePosition = maxDeviceChannels - 1;

    float levelOf (const juce::ValueTree& e, const juce::Identifier& name, double fallback)
    {
        return (float) safe::number (e.getProperty (name), safe::minLevelDb, safe::maxLevelDb, fallback);
    }

    // The fallback serves only a missing property. One that is present is converted by juce::var:
    // the text "1" or "true" gives true, "0" or an unreadable word gives false.
    bool flagOf (const juce::ValueTree& e, const juce::Identifier& name, bool fallback)
    {
        return e.getProperty (name, fallback);
    }
} // namespace

// A missing name, colour or sends text leaves the channel's present value, while other missing
// settings go to their defaults, so this is no way to apply a few changes. Stereo and output width
// are not set here: restore does that through the engine, because they affect more than this
// channel's fields.
void restoreChannelSettings (AudioEngine& engine, int index, const juce::ValueTree& e)
{
    auto& ch = *engine.channels[(size_t) index];

    if (e.hasProperty (ids::name))
        ch.name = e.getProperty (ids::name).toString();
    if (e.hasProperty (ids::colour))
        ch.colour = (std::uint32_t) e.getProperty (ids::colour).toString().getHexValue32();

    settings::setTrim (ch, (float) safe::number (e.getProperty (ids::trimDb), safe::minTrimDb, safe::maxTrimDb, channeldefaults::trimDb));
    settings::setFader (ch, levelOf (e, ids::faderDb, channeldefaults::faderDb));
    settings::setPan (ch, (float) safe::number (e.getProperty (ids::pan), -1.0, 1.0, channeldefaults::pan));
    settings::setMute (ch, flagOf (e, ids::mute, false));
    settings::setSolo (ch, flagOf (e, ids::solo, false));
    settings::setToMain (ch, flagOf (e, ids::toMain, channeldefaults::toMain));
    settings::setDirectOut (ch, safe::choice (e.getProperty (ids::directOut), storedNumber (DirectOut::none), lastDevicePosition, channeldefaults::directOut));
    settings::setDirectOutPre (ch, flagOf (e, ids::directPre, false));
    // The upper limit is 1048576.
    settings::setDeskChannel (ch, safe::integer (e.getProperty (ids::deskChannel), 0, 1 << 20, channeldefaults::deskChannel));
    settings::setGroup (ch, groupFromNumber (safe::choice (e.getProperty (ids::group), storedNumber (ChannelGroup::main), numAuxBuses - 1, storedNumber (channeldefaults::group))));
    settings::setFocus (ch, focus::roleFromNumber (safe::choice (e.getProperty (ids::focus), 0, 6, storedNumber (channeldefaults::focus))));
    settings::setRecallSafe (ch, flagOf (e, ids::recallSafe, false));
    settings::setArmed (ch, flagOf (e, ids::armed, false));
    settings::setInput (ch, safe::choice (e.getProperty (ids::input), storedNumber (ChannelInput::own), lastDevicePosition, channeldefaults::input));
    settings::setNoInput (ch, flagOf (e, "noInput", false));
    settings::setCrowdDepth (ch, safe::number (e.getProperty ("crowdDepthDb"), 0.0, settings::highestCrowdDepthDb, channeldefaults::crowdDepthDb));
    settings::setCrowdLift (ch, safe::number (e.getProperty ("crowdLiftDb"), 0.0, settings::highestCrowdLiftDb, channeldefaults::crowdLiftDb));
    // The range is held before the cast, so the enum receives only -1, 0 or 1.
    settings::setCrowdKey (ch, (CrowdKey) safe::integer (e.getProperty ("crowdKey"), -1, 1, (int) channeldefaults::crowdKey));

    // Pieces go to the sends by position. "-6.00,-12.00" sets sends 0 and 1 and leaves the others
    // as they are; pieces beyond numAuxBuses are ignored.
    if (e.hasProperty (ids::sends))
    {
        const auto pieces = juce::StringArray::fromTokens (e.getProperty (ids::sends).toString(), ",", {});
        for (int k = 0; k < pieces.size() && k < numAuxBuses; ++k)
            settings::setSend (ch, k, (float) safe::level (safe::pieceNumber (pieces[k]), channeldefaults::sendDb));
    }
}

// Neither the index nor the active flag is handled here; for an aux bus restore sees to both.
void restoreBusSettings (Bus& bus, const juce::ValueTree& e)
{
    if (e.hasProperty (ids::name))
        bus.name = e.getProperty (ids::name).toString();

    settings::setStereo (bus, flagOf (e, ids::stereo, true));
    settings::setPreFader (bus, flagOf (e, ids::preFader, true));
    settings::setFader (bus, levelOf (e, ids::faderDb, 0.0));
    settings::setMute (bus, flagOf (e, ids::mute, false));
    const int none = storedNumber (BusOutput::none);
    // Without usable stored outputs the main bus goes to positions 0 and 1 and an aux bus to none.
    // As none is also the lower limit, a stored "none" is accepted as a choice of its own.
    settings::setOutputs (bus, safe::choice (e.getProperty (ids::outLeft), none, lastDevicePosition, bus.isMain ? 0 : none),
                          safe::choice (e.getProperty (ids::outRight), none, lastDevicePosition, bus.isMain ? 1 : none));
    settings::setGroup (bus, flagOf (e, ids::group, false));
    settings::setBusInput (bus, safe::choice (e.getProperty (ids::input), storedNumber (BusInput::sends), lastDevicePosition, storedNumber (BusInput::sends)));
}

// Empties the chain before its width returns to one channel, so no slot made for two channels is
// left in it.
void resetChannel (AudioEngine& engine, int index)
{
    auto& ch = *engine.channels[(size_t) index];

    ch.chain.clearInserts();
    settings::setEffectsOff (ch.chain, false);
    ch.resetSettings();
    ch.chain.setBusChannels (1);
}
} // namespace cindral::session

namespace cindral::session
{
namespace
{
    // Decides which plug-ins still load in safe mode. Case is ignored and a match anywhere in the
    // manufacturer's name is enough.
    bool isMakersOwn (const juce::String& manufacturer)
    {
        return manufacturer.containsIgnoreCase ("Halvo Audio") || manufacturer.containsIgnoreCase ("Tamsel");
    }

    // Zero stands for "no key" and is also the fallback for unreadable text, so both are dropped:
    // "3,x,0,7" gives 3 and 7. Order and duplicates are kept; keys past InsertSlot::maxKeys are
    // ignored.
    std::vector<int> readKeys (const juce::String& text)
    {
        std::vector<int> keys;
        for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
        {
            const int key = reading::integerOr (piece, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
            if (key != 0 && (int) keys.size() < InsertSlot::maxKeys)
                keys.push_back (key);
        }
        return keys;
    }

    /** The settings of the session as a whole, each with its default when
        absent and made safe when damaged. */
    void restoreSessionSettings (AudioEngine& engine, const juce::ValueTree& root)
    {
        engine.focusOn.store (root.getProperty (ids::focusOn, true));
        engine.focusLeadDb.store ((float) safe::number (root.getProperty (ids::focusLeadDb), 0.0, 30.0, 5.0));
        engine.focusVoicesDb.store ((float) safe::number (root.getProperty (ids::focusVoicesDb), 0.0, 30.0, 3.0));
        // The number is brought within 0 to 2 before it becomes a mode; a missing one gives 0.
        settings::setCrowdMode (engine, crowdModeFromNumber (safe::integer (root.getProperty ("crowdMode"), 0, 2, 0)));
        engine.crowdThresholdDb.store ((float) safe::number (root.getProperty ("crowdThresholdDb"), -120.0, 0.0, -40.0));
        // Crowd times become sample counts on the audio thread: an hour is more
        // than any release a show needs and keeps that count well inside range.
        constexpr double longestMs = 3600000.0;
        engine.crowdAttackMs.store ((float) safe::number (root.getProperty ("crowdAttackMs"), 0.0, longestMs, 100.0));
        engine.crowdHoldMs.store ((float) safe::number (root.getProperty ("crowdHoldMs"), 0.0, longestMs, 1500.0));
        engine.crowdReleaseMs.store ((float) safe::number (root.getProperty ("crowdReleaseMs"), 0.0, longestMs, 1000.0));
    }

    /** The plug-in an insert element names; false for a child that is not an
        insert or names none that can be read. */
    bool insertDescription (const juce::ValueTree& insert, juce::PluginDescription& description)
    {
        // captureInserts stores the description as the insert's child, so an insert without
        // children names no plug-in.
        if (! insert.hasType (ids::insert) || insert.getNumChildren() == 0)
            return false;
        // PluginDescription reads itself from XML only, so the subtree is turned back into XML
        // first.
        auto xml = insert.getChild (0).createXml();
        return xml != nullptr && description.loadFromXml (*xml);
    }

    /** The plug-ins an element's inserts will ask for, as restoreInserts reads them. */
    void addRequests (const juce::ValueTree& element, int busChannels, RestoreOptions options,
                      std::vector<SlotRequest>& requests)
    {
        // Stands in for the slot count restoreInserts will see, starting from an empty chain. It
        // has to follow the same rules, or the requests no longer match the slots that are
        // created.
        int count = 0;
        for (const auto& insert : element)
        {
            juce::PluginDescription description;
            if (! insertDescription (insert, description))
                continue;
            if (count >= InsertChain::maxSlots)
                break;

            if (! options.safeMode || isMakersOwn (description.manufacturerName))
                requests.push_back ({ description, busChannels });
            // Counted for held-back plug-ins too: they ask for no worker, but restoreInserts gives
            // each an offline slot that uses up a place.
            ++count;
        }
    }

    /** Every plug-in the document's chains will create, in the order restore
        creates them, each at the width its chain will have then. A guess that
        turns out wrong (a stereo pair that cannot be made) only costs that
        plug-in a worker started the slow way. */
    std::vector<SlotRequest> slotRequestsOf (AudioEngine& engine, const juce::ValueTree& document, RestoreOptions options)
    {
        std::vector<SlotRequest> requests;
        for (const auto& element : document)
        {
            if (element.hasType (ids::mainBus))
            {
                addRequests (element, engine.mainBus.chain.busChannels.load(), options, requests);
            }
            else if (element.hasType (ids::bus))
            {
                const int place = safe::choice (element.getProperty (ids::index), 0, numAuxBuses - 1, -1);
                if (place >= 0)
                    addRequests (element, engine.auxBuses[(size_t) place]->chain.busChannels.load(), options, requests);
            }
            else if (element.hasType (ids::channel))
            {
                // restore passes over a channel with an unusable index, so nothing is requested
                // for it either.
                if (safe::choice (element.getProperty (ids::index), 0, numChannelRecords - 1, -1) < 0)
                    continue;
                // Two channels wide when the channel is stereo or its output width is 2. A mono
                // channel with outWidth 2 gets 2, one with outWidth 1 gets 1.
                const bool wide = (bool) element.getProperty (ids::stereo, false)
                                  || safe::integer (element.getProperty (ids::outWidth), 0, 2, 0) == 2;
                addRequests (element, wide ? 2 : 1, options, requests);
            }
        }
        return requests;
    }
} // namespace

// Adds to whatever the chain holds, so restore calls it on chains it has emptied. An insert with a
// readable description ends up, while there is room, as a live slot or as an offline one that
// keeps description, state and reason; captureInserts writes that state out again, so a plug-in
// absent on this machine loses nothing by a save. The label opens each failure line, as in "Main
// L/R: name - reason".
void restoreInserts (AudioEngine& engine, InsertChain& chain, const juce::ValueTree& element,
                     const juce::String& label, RestoreOptions options, juce::StringArray& failures)
{
    settings::setEffectsOff (chain, element.getProperty (ids::fxOff, false));

    for (const auto& insert : element)
    {
        juce::PluginDescription description;
        if (! insertDescription (insert, description))
            continue;

        // A full chain takes no more; checked before creating anything, so that
        // an eleventh plug-in never costs a load (a sandboxed one can take 20 s).
        if (chain.getNumSlots() >= InsertChain::maxSlots)
            break;

        // Not const, because the bytes may be moved into an offline slot below. The reference
        // state names the same block and must not be used after that move. Damage is reported, yet
        // the insert is still restored with the bytes that were decoded.
        auto decoded = reading::decodeState (insert.getProperty (ids::state).toString());
        const auto& state = decoded.bytes;
        if (decoded.damaged)
            failures.add (label + ": " + description.name + " - " + damagedStateMessage);

        std::unique_ptr<InsertSlot> slot;
        juce::String offlineReason;

        if (! options.safeMode || isMakersOwn (description.manufacturerName))
        {
            juce::String error;
            // The slot is made for the chain's present width, so stereo and output width have to
            // be settled before this call.
            slot = engine.createSlot (description, error, chain.busChannels.load());
            if (slot != nullptr)
            {
                // With no stored state the plug-in keeps the settings it starts with.
                if (! state.isEmpty() && slot->plugin != nullptr)
                    slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                failures.add (label + ": " + description.name + " - " + error);
                offlineReason = error;
            }
        }
        else
        {
            // Noted on the slot only. A plug-in held back by safe mode is no failure and adds no
            // line to the list.
            offlineReason = heldBackReason;
        }

        // Reached both when creation failed and when the plug-in was held back.
        if (slot == nullptr)
        {
            slot = std::make_unique<InsertSlot>();
            slot->description = description;
            // Moved, not copied: JUCE's copy of an empty block hands memcpy a null pointer.
            slot->savedState = std::move (decoded.bytes);
            slot->offlineReason = offlineReason;
        }

        // Bypass, uid and keys are set on live and offline slots alike, and before addInsert, so
        // the slot is complete when it enters a chain the audio thread may be running.
        slot->bypassed.store (insert.getProperty (ids::bypassed, false));
        // With freshSlotIds the slot keeps the uid it was made with, so the stored one is not used
        // a second time.
        if (insert.hasProperty ("uid") && ! options.freshSlotIds)
            slot->uid = insert.getProperty ("uid").toString();
        slot->keys = readKeys (insert.getProperty ("keys").toString());
        // Not stored in the document but derived: on exactly when at least one key was read.
        slot->sidechainOn = ! slot->keys.empty();

        chain.addInsert (std::move (slot), -1);
    }
}

// An empty result means nothing failed, not that every plug-in runs: those held back in safe mode
// are not listed.
juce::StringArray restore (AudioEngine& engine, const juce::ValueTree& document, RestoreOptions options)
{
    juce::StringArray failures;

    if (! document.isValid() || ! document.hasType (ids::session))
    {
        failures.add (notASessionMessage);
        return failures;
    }

    resetToDefault (engine);
    // A missing count gives 0. The channel elements below are restored whatever the count is.
    engine.setChannelCount (safe::integer (document.getProperty (ids::channelCount), 0, numChannelRecords, 0));

    if (document.hasProperty (ids::masterDb))
        settings::setLevel (engine.masterDb, (float) safe::number (document.getProperty (ids::masterDb),
                                                                  safe::minLevelDb, safe::maxLevelDb, 0.0));

    restoreSessionSettings (engine, document);

    // The sandbox workers of every chain start now, side by side; each slot
    // below takes its own as it is reached.
    const SlotPreload preload (engine, slotRequestsOf (engine, document, options));

    // Takes the elements as they come. Scenes and user keys match no branch here and are fetched
    // by name after the loop, once the channels and buses they may refer to are in place.
    for (const auto& element : document)
    {
        if (element.hasType (ids::mainBus))
        {
            restoreBusSettings (engine.mainBus, element);
            restoreInserts (engine, engine.mainBus.chain, element, "Main L/R", options, failures);
        }
        else if (element.hasType (ids::bus))
        {
            // The fallback -1 lies outside the valid places and marks a missing or unusable index;
            // such a bus is skipped without a message.
            const int place = safe::choice (element.getProperty (ids::index), 0, numAuxBuses - 1, -1);
            if (place < 0)
                continue;

            auto& bus = *engine.auxBuses[(size_t) place];
            // Comes before the inserts, since it sets the name that labels their failures, and
            // before active, so the bus is not in use while its settings still change.
            restoreBusSettings (bus, element);
            bus.active.store (true);
            restoreInserts (engine, bus.chain, element, bus.name, options, failures);
        }
        else if (element.hasType (ids::channel))
        {
            const int n = safe::choice (element.getProperty (ids::index), 0, numChannelRecords - 1, -1);
            if (n < 0)
                continue;

            restoreChannelSettings (engine, n, element);
            // Receives the engine's reason when a stereo pair cannot be made. It is not passed on
            // to failures, and the restore carries on with the channel as it is.
            juce::String ignored;
            if ((bool) element.getProperty (ids::stereo, false))
                engine.setChannelStereo (n, true, ignored);
            // The width's own rule drops a two-wide direct out past the
            // engine's outputs, and a session restored at start-up comes
            // before the device opens (the engine counts 2 outputs then):
            // the saved output is kept, on its pair, for the device to come.
            auto& restored = *engine.channels[(size_t) n];
            // Read before the width is set, as setting the width may drop the output.
            const int savedOut = restored.directOut.load();
            const auto width = outWidthFromNumber (safe::integer (element.getProperty (ids::outWidth), 0, 2, 0));
            engine.setChannelOutputWidth (n, width);
            // Asks the channel's actual stereo flag, not the document's, because the pair may have
            // been refused above.
            const bool wideOut = leavesAsPair (width, restored.stereo.load());
            // Clearing the lowest bit moves a wide output to the even start of its pair: 5 becomes
            // 4, and 4 stays 4. Negative numbers name no output position and are left alone.
            if (savedOut >= 0)
                settings::setDirectOut (restored, wideOut ? (savedOut & ~1) : savedOut);
            // Last for the channel: its name labels the failures and its chain now has its final
            // width.
            restoreInserts (engine, engine.channels[(size_t) n]->chain, element,
                            engine.channels[(size_t) n]->name, options, failures);
        }
    }

    // getChildWithName gives an invalid tree when the child is missing, so fromTree is called for
    // documents without scenes too.
    engine.sceneManager.fromTree (document.getChildWithName (ids::scenes));
    engine.userKeys.fromTree (document.getChildWithName ("UserKeys"));

    // These values depend on the mix as a whole, so they are worked out once, after the last
    // plug-in is in its chain.
    engine.updateFocusRoles();
    engine.updateLatencyCompensation();
    engine.applyKeys();
    engine.sendChangeMessage();
    return failures;
}

// Puts the engine into the state restore builds on, so whatever a document leaves out starts from
// defaults. The focus and crowd settings are not written here; restore sets them itself through
// restoreSessionSettings.
void resetToDefault (AudioEngine& engine)
{
    engine.sceneManager.clear();
    engine.userKeys.reset();
    engine.setChannelCount (0);

    auto& main = engine.mainBus;
    main.chain.clearInserts();
    settings::setEffectsOff (main.chain, false);
    settings::setFader (main, 0.0f);
    settings::setMute (main, false);
    // The same pair that restoreBusSettings falls back to for the main bus.
    settings::setOutputs (main, 0, 1);
    settings::setBusInput (main, BusInput::sends);

    for (int b = 0; b < numAuxBuses; ++b)
        if (engine.auxBuses[(size_t) b]->active.load())
            engine.removeAuxBus (b);

    // Covers all records, as those beyond the channel count can hold settings and plug-ins as
    // well.
    for (int n = 0; n < numChannelRecords; ++n)
        resetChannel (engine, n);

    engine.updateLatencyCompensation();
    // JUCE delivers change messages later and merges those still waiting, so listeners are not
    // called from within this function.
    engine.sendChangeMessage();
}
} // namespace cindral::session
