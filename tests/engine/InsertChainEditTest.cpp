// Editing a chain from the message thread: positions, limits and ownership.

#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using engine_test::offlineSlot;
using engine_test::uidsOf;

namespace
{
// Slots are appended in the order listed and hold no plug-in, so the order tests run without
// loading one.
std::unique_ptr<InsertChain> chainOf (std::initializer_list<const char*> uids)
{
    auto chain = std::make_unique<InsertChain> (1);
    for (auto* uid : uids)
        chain->addInsert (offlineSlot (uid), -1);
    return chain;
}

juce::StringArray list (std::initializer_list<const char*> uids)
{
    juce::StringArray result;
    for (auto* uid : uids)
        result.add (uid);
    return result;
}
} // namespace

TEST (InsertChainEdit, AnEleventhSlotIsRefused)
{
    InsertChain chain (2);
    for (int i = 0; i < 10; ++i)
        chain.addInsert (offlineSlot ("s" + juce::String (i)), -1);

    // The refused slot must be destroyed together with its plug-in, not leaked or kept.
    auto extra = engine_test::testPluginSlot();
    // The refused slot must really hold a plug-in, or the null checks at the end would pass
    // whatever addInsert did with it.
    ASSERT_NE (extra->plugin, nullptr);
    chain.prepare (48000.0, 256);
    // Position 0 would put a wrongly accepted slot ahead of "s0", where the uid check sees it.
    chain.addInsert (std::move (extra), 0);

    EXPECT_EQ (chain.getNumSlots(), 10);
    EXPECT_EQ (uidsOf (chain)[0], "s0");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (chain.getSlot (i)->plugin, nullptr);
}

TEST (InsertChainEdit, AddPlacesAtPositionOrAppends)
{
    auto chainPointer = chainOf ({ "a", "b" });
    auto& chain = *chainPointer;
    chain.addInsert (offlineSlot ("end1"), -1);
    // A position past the end appends just as -1 does, so this lands after "end1".
    chain.addInsert (offlineSlot ("end2"), 99);
    chain.addInsert (offlineSlot ("first"), 0);
    // Positions count in the chain as it stands at the call: first, a, b, end1, end2. Index 2 is
    // therefore the place between "a" and "b".
    chain.addInsert (offlineSlot ("mid"), 2);
    EXPECT_EQ (uidsOf (chain), list ({ "first", "a", "mid", "b", "end1", "end2" }));
}

TEST (InsertChainEdit, MoveClampsTheTargetAndIgnoresBadSources)
{
    struct Case { int from, to; std::initializer_list<const char*> expected; };
    // The target is the slot's index after the move, once it has been taken out: 1 to 2 lifts "b"
    // from a, b, c, d and puts it back at index 2 of a, c, d, giving a, c, b, d. A target of 99 is
    // held to the last place and -5 to the first, while a source of 7 or -1 names no slot and
    // moves nothing.
    const Case cases[] {
        { 0, 99, { "b", "c", "d", "a" } },
        { 2, -5, { "c", "a", "b", "d" } },
        { 7, 0, { "a", "b", "c", "d" } },
        { -1, 2, { "a", "b", "c", "d" } },
        { 1, 1, { "a", "b", "c", "d" } },
        { 3, 1, { "a", "d", "b", "c" } },
        { 1, 2, { "a", "c", "b", "d" } },
    };
    for (const auto& c : cases)
    {
        auto chainPointer = chainOf ({ "a", "b", "c", "d" });
        auto& chain = *chainPointer;
        chain.moveInsert (c.from, c.to);
        EXPECT_EQ (uidsOf (chain), list (c.expected)) << c.from << " -> " << c.to;
    }
}

TEST (InsertChainEdit, ReplaceAndRemoveOutsideTheChainChangeNothing)
{
    auto chainPointer = chainOf ({ "a", "b", "c" });
    auto& chain = *chainPointer;

    // Outside the chain the offered slot itself comes back, while a successful replace returns the
    // one it displaced. The caller owns the result either way and has to tell the two apart.
    auto handedBack = chain.replaceInsert (5, offlineSlot ("new"));
    ASSERT_NE (handedBack, nullptr);
    EXPECT_EQ (handedBack->uid, "new");
    // With three slots, index 3 is the first one past the end.
    EXPECT_EQ (chain.removeInsert (3), nullptr);
    EXPECT_EQ (chain.removeInsert (-1), nullptr);
    EXPECT_EQ (uidsOf (chain), list ({ "a", "b", "c" }));

    auto old = chain.replaceInsert (1, offlineSlot ("B"));
    ASSERT_NE (old, nullptr);
    EXPECT_EQ (old->uid, "b");
    EXPECT_EQ (uidsOf (chain), list ({ "a", "B", "c" }));

    auto removed = chain.removeInsert (0);
    ASSERT_NE (removed, nullptr);
    EXPECT_EQ (removed->uid, "a");
    EXPECT_EQ (uidsOf (chain), list ({ "B", "c" }));
}

TEST (InsertChainEdit, RemovedSlotKeepsItsReleasedPlugin)
{
    InsertChain chain (2);
    chain.prepare (48000.0, 128);
    chain.addInsert (engine_test::testPluginSlot(), -1);
    // Ownership leaves the chain together with the slot, so the plug-in instance now lives as long
    // as this pointer does.
    auto removed = chain.removeInsert (0);
    ASSERT_NE (removed, nullptr);
    ASSERT_NE (removed->plugin, nullptr);
    EXPECT_EQ (chain.getNumSlots(), 0);
}

TEST (InsertChainEdit, BusChannelsAreOneOrTwo)
{
    InsertChain chain (1);
    chain.setBusChannels (5);
    EXPECT_EQ (chain.busChannels.load(), 2);
    // A negative width ends at two channels, not one, so numbers out of range on either side give
    // a wide chain.
    chain.setBusChannels (-3);
    EXPECT_EQ (chain.busChannels.load(), 2);
    chain.setBusChannels (1);
    EXPECT_EQ (chain.busChannels.load(), 1);
    EXPECT_EQ (InsertChain (7).busChannels.load(), 2);
}

TEST (InsertChainEdit, PrepareFallsBackToUsableValues)
{
    InsertChain chain (1);
    EXPECT_FALSE (chain.isPrepared());
    // Zeros are replaced rather than refused, so the chain still counts as prepared.
    chain.prepare (0.0, 0);
    EXPECT_TRUE (chain.isPrepared());
    EXPECT_EQ (chain.getSampleRate(), 48000.0);
    EXPECT_EQ (chain.getBlockSize(), 1);

    // Releasing keeps the last block size, so only isPrepared tells whether the chain is ready.
    chain.release();
    EXPECT_FALSE (chain.isPrepared());
    EXPECT_EQ (chain.getBlockSize(), 1);
}

TEST (InsertChainEdit, NewSlotsGetDistinctTwelveDigitIdentities)
{
    InsertSlot first, second;
    // A slot has its identity from construction, before any chain holds it; the digits are
    // lower-case hex.
    for (auto* slot : { &first, &second })
    {
        EXPECT_EQ (slot->uid.length(), 12);
        EXPECT_TRUE (slot->uid.containsOnly ("0123456789abcdef")) << slot->uid;
    }
    EXPECT_NE (first.uid, second.uid);
    EXPECT_FALSE (first.bypassed.load());
    EXPECT_FALSE (first.faulted.load());
    EXPECT_EQ (first.keyRing.load(), nullptr);
}
