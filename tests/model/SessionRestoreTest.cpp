/*
 * Tests session::restore, which writes a session tree into an AudioEngine and returns a list of
 * messages about what went wrong. The round-trip tests fill engine a, capture it, restore the
 * result into engine b and compare the two captures. The others hand engine a trees built on the
 * spot, with damaged numbers, missing sections, surplus inserts or a foreign root. The rest cover
 * Safe Mode, the reset to defaults and routing restored before any device is known.
 */
#include "model/SceneManager.h"
#include "model/SessionRestore.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace cindral;

namespace
{
// GoogleTest builds a new fixture for each test, so both engines start fresh every time; inside
// one test they keep their state from one restore to the next.
struct RestoreTest : ::testing::Test
{
    RestoreTest()
    {
        for (auto* e : { &a, &b })
            e->sandboxThirdParty = false;   // in process: no sandbox workers in these tests
    }

    // Compares engines through their whole captured document, so a new captured property is
    // covered without a new check. A value that capture does not write goes unnoticed here and
    // needs its own expectation.
    juce::String xmlOf (AudioEngine& e) { return session::capture (e).toXmlString(); }

    AudioEngine a, b;
};

// Builds an Insert by hand with the properties and the description child that restore reads.
// ValueTree is a shared handle, so a caller may still change a property on the returned element,
// as the Safe Mode test does with bypassed.
juce::ValueTree insertFor (const juce::PluginDescription& d, const juce::String& uid, const juce::MemoryBlock& state)
{
    juce::ValueTree ins ("Insert");
    ins.setProperty ("bypassed", false, nullptr).setProperty ("uid", uid, nullptr)
       .setProperty ("state", state.toBase64Encoding(), nullptr);
    ins.appendChild (juce::ValueTree::fromXml (*d.createXml()), nullptr);
    return ins;
}

// Gives a description that matches no installed plug-in, so restoring it fails. It is copied out
// while the temporary slot still exists.
juce::PluginDescription madeUp (const juce::String& name, const juce::String& maker)
{
    return model_test::offlineSlot ("x", name, maker, {})->description;
}
} // namespace

TEST_F (RestoreTest, CaptureSaveLoadRestoreCaptureGivesTheSameDocument)
{
    a.setChannelCount (6);
    auto& ch = *a.channels[2];
    ch.name = "Vox";
    ch.faderDb = -3.7f;
    ch.sends[1] = -12.345f;      // carries two decimals after a round trip
    ch.chain.fxOff = true;
    a.channels[3]->outWidth = OutWidth::mono;
    juce::String error;
    ASSERT_TRUE (a.setChannelStereo (4, true, error)) << error;
    ASSERT_GE (a.addAuxBus ("Wedges", false, true), 0);

    auto maker = model_test::makerPluginSlot();
    // Stop here if the plug-in did not load, because the next line dereferences it.
    ASSERT_NE (maker->plugin, nullptr);
    model_test::setParameter (*maker->plugin, "Gain", 0.3f);
    maker->bypassed = true;
    maker->keys = { 1000001 + 0, 3 };
    // Copied now because maker is moved into the chain below, and the user key needs the uid
    // afterwards.
    const auto makerUid = maker->uid;
    ch.chain.addInsert (std::move (maker), -1);
    a.channels[0]->chain.addInsert (model_test::testPluginSlot(), -1);
    // The state begins with a zero byte, so its length of 7 is passed explicitly: three control
    // bytes and "kept".
    a.mainBus.chain.addInsert (model_test::offlineSlot ("00000000cafe", "Gone", "Other Co",
                                                        juce::MemoryBlock ("\0\1\2kept", 7)), -1);
    a.applyKeys();

    a.sceneManager.add ("Verse");
    a.sceneManager.setFadeTime (0, 2.5);
    a.userKeys.keys[1].kind = UserKey::Kind::plugins;
    // The key names its plug-in by uid, so it works after a restore only if the slot comes back
    // with the same uid.
    a.userKeys.keys[1].plugins = { makerUid };

    const auto file = testing_support::makeTempFolder ("roundtrip").getChildFile ("Show.pondera");
    const auto first = session::capture (a);
    ASSERT_TRUE (session::saveToFile (first, file));

    const auto failures = session::restore (b, session::loadFromFile (file), {});
    // Just the offline plug-in is reported; the two real test plug-ins load without a message.
    ASSERT_EQ (failures.size(), 1) << failures.joinIntoString ("\n");
    EXPECT_TRUE (failures[0].startsWith ("Main L/R: Gone - ")) << failures[0];

    // The expected text was captured before the save, so this covers the file, the restore and the
    // second capture in one comparison.
    EXPECT_EQ (xmlOf (b), first.toXmlString());
    // The document holds -12.35 for the -12.345 set in a, and b takes that rounded value. The
    // captures still match because -12.35 is written as the same text again.
    EXPECT_FLOAT_EQ (b.channels[2]->sends[1].load(), -12.35f);
    EXPECT_EQ (b.mainBus.chain.getSlot (0)->savedState, juce::MemoryBlock ("\0\1\2kept", 7)) << "offline state byte for byte";
    EXPECT_EQ (UserKeys::find (b, makerUid), b.channels[2]->chain.getSlot (0)) << "user keys find restored slots by uid";
    EXPECT_EQ (b.sceneManager.getNumScenes(), 1);
}

TEST_F (RestoreTest, VersionsMasterDbAndMissingSections)
{
    // Versions 1, 3 and 99 all load alike, so a newer number is not refused. The same engine is
    // used for each, and the scene and key name added first show that sections absent from the
    // document are emptied and not kept.
    for (int version : { 1, 3, 99 })
    {
        juce::ValueTree doc ("CindralSession");
        doc.setProperty ("version", version, nullptr).setProperty ("masterDb", -8.0, nullptr);
        a.sceneManager.add ("left over");
        a.userKeys.keys[0].name = "left over";
        EXPECT_TRUE (session::restore (a, doc).isEmpty());
        EXPECT_FLOAT_EQ (a.mainBus.faderDb.load(), -8.0f) << version;
        EXPECT_EQ (a.sceneManager.getNumScenes(), 0);
        EXPECT_TRUE (a.userKeys.keys[0].isUnused());
        EXPECT_TRUE (a.focusOn.load());
        EXPECT_FLOAT_EQ (a.crowdReleaseMs.load(), 1000.0f);
    }

    // The empty Main has no faderDb, so its default of 0 replaces the -8 read from masterDb. In
    // the loop above there is no Main, and the -8 stands.
    juce::ValueTree doc ("CindralSession");
    doc.setProperty ("masterDb", -8.0, nullptr);
    doc.appendChild (juce::ValueTree ("Main"), nullptr);
    session::restore (a, doc);
    EXPECT_FLOAT_EQ (a.mainBus.faderDb.load(), 0.0f) << "\"Main\" comes after masterDb";
}

TEST_F (RestoreTest, SessionSettingsAreClampedAndDamagedNumbersMadeSafe)
{
    // Reading through a function that returns double lets one table hold both integer and float
    // settings.
    struct Case { const char* property; juce::var value; std::function<double()> read; double expected; };
    // Finite values are held at the nearer end of the range: crowdMode 5 becomes 2, and 1e30
    // becomes 30 for focusVoicesDb. Values that are not finite take a fixed number instead:
    // infinity gives 1500 for crowdHoldMs, not a limit. INT_MAX and 1e30 also show that the
    // conversion to int does not wrap before the range is applied.
    const Case cases[] {
        { "crowdMode", 5, [&] { return a.crowdMode.load(); }, 2 },
        { "crowdMode", -1, [&] { return a.crowdMode.load(); }, 0 },
        { "crowdMode", INT_MAX, [&] { return a.crowdMode.load(); }, 2 },
        { "focusLeadDb", "nan", [&] { return a.focusLeadDb.load(); }, 5 },
        { "focusVoicesDb", 1e30, [&] { return a.focusVoicesDb.load(); }, 30 },
        { "crowdAttackMs", -50, [&] { return a.crowdAttackMs.load(); }, 0 },
        { "crowdHoldMs", std::numeric_limits<double>::infinity(), [&] { return a.crowdHoldMs.load(); }, 1500 },
        { "crowdThresholdDb", 1e30, [&] { return a.crowdThresholdDb.load(); }, 0 },
        { "channelCount", 1e30, [&] { return a.channelCount.load(); }, 128 },
        { "channelCount", -4, [&] { return a.channelCount.load(); }, 0 },
        { "masterDb", "inf", [&] { return a.mainBus.faderDb.load(); }, 0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree doc ("CindralSession");
        doc.setProperty (c.property, c.value, nullptr);
        session::restore (a, doc);
        EXPECT_DOUBLE_EQ (c.read(), c.expected) << c.property << " = " << c.value.toString();
    }

    // An index outside the range drops the whole element. Clamping it would put "huge" on channel
    // 127 and "negative" on channel 0, which the name loop below would catch. Bus 8 is the first
    // index past the eight aux buses. Channel 5 has a valid index, so only its outWidth is
    // corrected.
    juce::ValueTree doc ("CindralSession");
    doc.appendChild (juce::ValueTree ("Channel").setProperty ("index", 1e30, nullptr).setProperty ("name", "huge", nullptr), nullptr);
    doc.appendChild (juce::ValueTree ("Channel").setProperty ("index", -3, nullptr).setProperty ("name", "negative", nullptr), nullptr);
    doc.appendChild (juce::ValueTree ("Bus").setProperty ("index", 8, nullptr), nullptr);
    doc.appendChild (juce::ValueTree ("Channel").setProperty ("index", 5, nullptr).setProperty ("outWidth", INT_MAX, nullptr), nullptr);
    session::restore (a, doc);
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ (a.channels[(size_t) n]->name, "Input " + juce::String (n + 1));
    for (int p = 0; p < 8; ++p)
        EXPECT_FALSE (a.auxBuses[(size_t) p]->active.load());
    // Unlike a bad index, a width that is too large is brought down to the highest stored number,
    // 2, which is stereo.
    EXPECT_EQ (a.channels[5]->outWidth.load(), OutWidth::stereo);
}

TEST_F (RestoreTest, NotASessionLeavesTheEngineUntouched)
{
    a.channels[0]->name = "Kick";
    a.sceneManager.add ("Keep");
    // Covers an invalid tree and a valid one of another type. The root must be checked before
    // anything is reset, or the name and the scene set above would be lost.
    for (const auto& doc : { juce::ValueTree(), juce::ValueTree ("Something") })
    {
        const auto result = session::restore (a, doc);
        EXPECT_EQ (result, juce::StringArray { "This file isn't a Pondera session." });
        EXPECT_EQ (a.channels[0]->name, "Kick");
        EXPECT_EQ (a.sceneManager.getNumScenes(), 1);
    }
}

TEST_F (RestoreTest, SafeModeHoldsBackOtherMakersAndKeepsTheirState)
{
    const auto other = model_test::describe (testing_support::testPluginBundle().getFullPathName());
    const auto own = model_test::describe (testing_support::makerTestPluginBundle().getFullPathName());
    // Both descriptions are dereferenced below, so a missing test bundle ends the test here.
    ASSERT_NE (other, nullptr);
    ASSERT_NE (own, nullptr);

    // Same plug-in as other with only the maker's name changed. It loads in slot 2 while other is
    // held back in slot 0, so the decision rests on the name and not on the file.
    auto tamsel = *other;
    tamsel.manufacturerName = "tAmSeL Labs";

    juce::ValueTree doc ("CindralSession");
    juce::ValueTree ch ("Channel");
    ch.setProperty ("index", 0, nullptr);
    // Replaces the false that insertFor wrote, to show that a slot held back still keeps its
    // bypass.
    ch.appendChild (insertFor (*other, "aaaaaaaaaaaa", juce::MemoryBlock ("theirs", 6)).setProperty ("bypassed", true, nullptr), nullptr);
    ch.appendChild (insertFor (*own, "bbbbbbbbbbbb", {}), nullptr);
    ch.appendChild (insertFor (tamsel, "cccccccccccc", {}), nullptr);
    doc.appendChild (ch, nullptr);

    session::RestoreOptions options;
    options.safeMode = true;
    EXPECT_TRUE (session::restore (a, doc, options).isEmpty()) << "held back is not a failure";

    auto& chain = a.channels[0]->chain;
    ASSERT_EQ (chain.getNumSlots(), 3);
    EXPECT_EQ (chain.getSlot (0)->plugin, nullptr);
    EXPECT_EQ (chain.getSlot (0)->offlineReason, "Held back by Safe Mode after an unexpected shutdown.");
    EXPECT_EQ (chain.getSlot (0)->savedState, juce::MemoryBlock ("theirs", 6));
    EXPECT_TRUE (chain.getSlot (0)->bypassed.load());
    EXPECT_NE (chain.getSlot (1)->plugin, nullptr);
    EXPECT_NE (chain.getSlot (2)->plugin, nullptr) << "the company name in any case loads";
    // Child 1 is channel 0, since Main comes first and no aux bus is active. Saving during Safe
    // Mode must write the held state back, or the plug-in's settings would be lost with the next
    // save.
    EXPECT_EQ (session::capture (a).getChild (1).getChild (0)["state"].toString(),
               juce::MemoryBlock ("theirs", 6).toBase64Encoding());
}

TEST_F (RestoreTest, InsertsKeysIdsAndTheTenSlotLimit)
{
    juce::ValueTree doc ("CindralSession");
    juce::ValueTree ch ("Channel");
    ch.setProperty ("index", 1, nullptr);
    // Twelve inserts, two more than a chain takes, with uids counting up from 100000000000 in hex.
    for (int i = 0; i < 12; ++i)
        ch.appendChild (insertFor (madeUp ("P" + juce::String (i), "Nobody"), juce::String::toHexString (0x100000000000LL + i), {}), nullptr);
    // Seven pieces give four keys: 0 and x are skipped, 5, 12, 3 and 4 are taken, and 9 comes
    // after the fourth.
    ch.getChild (0).setProperty ("keys", "0,5,x,12,3,4,9", nullptr);
    // Placed between P0 and P1. Being dropped, it takes no slot and adds no message, so P1 still
    // lands in slot 1.
    ch.addChild (juce::ValueTree ("Insert").setProperty ("uid", "no description", nullptr), 1, nullptr);
    doc.appendChild (ch, nullptr);

    const auto failures = session::restore (a, doc);
    auto& chain = a.channels[1]->chain;
    ASSERT_EQ (chain.getNumSlots(), 10);
    // Each of the ten slots holds a made-up plug-in and reports one failure. P10 and P11 are not
    // even tried, so they add none.
    EXPECT_EQ (failures.size(), 10) << "nothing is created for an eleventh";
    EXPECT_EQ (chain.getSlot (0)->keys, (std::vector<int> { 5, 12, 3, 4 }));
    EXPECT_TRUE (chain.getSlot (0)->sidechainOn);
    EXPECT_EQ (chain.getSlot (1)->description.name, "P1") << "an Insert without a description is dropped";
    EXPECT_EQ (chain.getSlot (0)->uid, "100000000000");
    EXPECT_TRUE (failures[0].startsWith ("Input 2: P0 - ")) << failures[0];

    // The same document restored again with this option gives slots new uids, where the first
    // restore kept the stored ones.
    session::RestoreOptions fresh;
    fresh.freshSlotIds = true;
    session::restore (a, doc, fresh);
    EXPECT_NE (a.channels[1]->chain.getSlot (0)->uid, "100000000000");
}

TEST_F (RestoreTest, ResetToDefaultEmptiesTheMixButKeepsSessionSettings)
{
    a.setChannelCount (12);
    a.addAuxBus ("Mon", true, true);
    a.channels[3]->chain.addInsert (model_test::offlineSlot ("0000000000aa", "X", "Y", {}), -1);
    a.mainBus.chain.addInsert (model_test::offlineSlot ("0000000000bb", "X", "Y", {}), -1);
    // 9 is not the 5 that a damaged focusLeadDb falls back to, so a reset that touched this
    // setting would show.
    a.focusLeadDb = 9.0f;
    a.crowdMode = 1;
    session::resetToDefault (a);
    EXPECT_EQ (a.channelCount.load(), 0);
    EXPECT_EQ (a.channels[3]->chain.getNumSlots(), 0);
    EXPECT_EQ (a.mainBus.chain.getNumSlots(), 0);
    EXPECT_FALSE (a.auxBuses[0]->active.load());
    EXPECT_FLOAT_EQ (a.focusLeadDb.load(), 9.0f);
    EXPECT_EQ (a.crowdMode.load(), 1);
}

TEST_F (RestoreTest, CrowdModesAndRoutingCodesKeepTheirNumbersInTheSessionFile)
{
    a.setChannelCount (4);
    b.setChannelCount (4);
    // The settings helpers take named choices, while the file holds plain numbers: -1 for nothing,
    // for a channel's own input and for no direct out, and -2 for a bus fed by its sends. Saved
    // sessions depend on these numbers.
    settings::setBusInput (a.mainBus, BusInput::nothing);
    settings::setOwnInput (*a.channels[1]);
    settings::clearDirectOut (*a.channels[1]);
    settings::setInput (*a.channels[2], 3);
    settings::setDirectOut (*a.channels[2], 1);
    {
        const auto document = session::capture (a);
        EXPECT_EQ ((int) document.getChildWithName (session::ids::mainBus).getProperty (session::ids::input), -1);
        session::restore (b, document);
        EXPECT_EQ (b.mainBus.input.load(), -1);
        EXPECT_EQ (b.channels[1]->input.load(), -1);
        EXPECT_EQ (b.channels[1]->directOut.load(), -1);
        EXPECT_EQ (b.channels[2]->input.load(), 3);
        EXPECT_EQ (b.channels[2]->directOut.load(), 1);
        // Switching the bus back shows that the two negative codes stay apart in the document.
        settings::setBusInput (a.mainBus, BusInput::sends);
        EXPECT_EQ ((int) session::capture (a).getChildWithName (session::ids::mainBus).getProperty (session::ids::input), -2);
    }

    for (const auto mode : { CrowdMode::follow, CrowdMode::hold, CrowdMode::up })
    {
        settings::setCrowdMode (a, mode);
        const auto document = session::capture (a);
        EXPECT_EQ ((int) document.getProperty ("crowdMode"), storedNumber (mode));
        // Puts b in a different mode first, so a restore that ignored crowdMode could not pass by
        // chance: up before follow and hold, follow before up.
        settings::setCrowdMode (b, mode == CrowdMode::up ? CrowdMode::follow : CrowdMode::up);
        session::restore (b, document);
        EXPECT_EQ (b.crowdMode.load(), storedNumber (mode));
        EXPECT_EQ (xmlOf (b), xmlOf (a));
    }
}

TEST_F (RestoreTest, DirectOutsOfWideChannelsSurviveARestoreBeforeTheDeviceOpens)
{
    // Saved on an 8-output device; restored into an engine that has not seen
    // a device yet, as at start-up (the device opens after the autosave).
    a.prepare (48000.0, 256, 8, 8);
    a.setChannelCount (8);
    juce::String ignored;
    ASSERT_TRUE (a.setChannelStereo (2, true, ignored)) << ignored;
    a.channels[2]->directOut = 4;   // outputs 5-6
    a.setChannelOutputWidth (5, OutWidth::stereo);
    a.channels[5]->directOut = 6;   // outputs 7-8
    a.channels[6]->directOut = 7;   // mono, output 8
    a.setChannelOutputWidth (7, OutWidth::stereo);
    a.channels[7]->directOut = 2;   // on the pair 3-4
    const auto saved = session::capture (a);

    struct Case { int channel; int out; };
    // Confirms that a really holds these outputs, so that a mismatch further down points to the
    // restore and not to the set-up.
    for (const auto c : { Case { 2, 4 }, Case { 5, 6 }, Case { 6, 7 }, Case { 7, 2 } })
        ASSERT_EQ (a.channels[(size_t) c.channel]->directOut.load(), c.out) << "set up, channel " << c.channel;

    // prepare was called on a but not on b. Restore must therefore not judge a stored output by
    // the outputs b knows of, or the stereo pairs and output 8 would be lost at start-up.
    ASSERT_TRUE (session::restore (b, saved, {}).isEmpty());
    for (const auto c : { Case { 2, 4 }, Case { 5, 6 }, Case { 6, 7 }, Case { 7, 2 } })
        EXPECT_EQ (b.channels[(size_t) c.channel]->directOut.load(), c.out) << "channel " << c.channel;
    EXPECT_EQ (xmlOf (b), xmlOf (a));
}
