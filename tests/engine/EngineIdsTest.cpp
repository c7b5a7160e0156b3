// The numbers that sessions store: chain ids, key sources, stored keys and
// fault reasons.

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"

#include <gtest/gtest.h>

using namespace cindral;

// Pins the numeric values behind chain ids, key sources, stored keys and fault reasons by
// comparing them with literals. A change to any number tested here would alter the meaning of
// sessions already saved. Tables run encoding and decoding side by side, and the boundary tests
// probe the values just outside each valid range. Most checks call free functions; chain lookup
// needs an engine, and fault text is also read through a slot.
TEST (EngineIds, AllChainIdsListChannelsThenAuxBusesThenMain)
{
    AudioEngine engine;
    const auto ids = engine.getAllChainIds();
    // 128 channels, 8 aux buses and the main bus make 137, so the main bus sits at index 136.
    ASSERT_EQ (ids.size(), 137);
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (ids[n], n);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (ids[128 + i], 1000 + i);
    EXPECT_EQ (ids[136], 2000);

    // Every id names its own chain, whether or not the channel or bus is in use.
    EXPECT_EQ (engine.activeChannelCount.load(), 0);
    for (int id : ids)
        EXPECT_NE (engine.chainFor (id), nullptr) << id;
    EXPECT_EQ (engine.chainFor (5), &engine.channels[5]->chain);
    EXPECT_EQ (engine.chainFor (1003), &engine.auxBuses[3]->chain);
    EXPECT_EQ (engine.chainFor (2000), &engine.mainBus.chain);
}

TEST (EngineIds, IdsOutsideTheSchemeNameNoChain)
{
    AudioEngine engine;
    // Each value sits next to a valid range: channels end at 127, aux buses run from 1000 to 1007,
    // and the main bus is 2000 alone.
    for (int id : { -1, 128, 999, 1008, 1999, 2001 })
    {
        EXPECT_FALSE (chainid::isValid (id)) << id;
        EXPECT_EQ (engine.chainFor (id), nullptr) << id;
    }
}

TEST (EngineIds, StoredKeysEncodeSourceAndFlags)
{
    // Flags are added to the magnitude and the sign of the source is kept: followsFader adds
    // 1000000 and silentWhenMuted 2000000. Channel 5 is source 6, giving 1000006; aux bus 2 is
    // source -3, giving -1000003. Device inputs reach 100128, below the first flag, so source and
    // flags can be separated again.
    struct Case { int source, flags, stored; };
    const Case cases[] {
        { keysource::forChannel (5), storedkey::followsFader, 1000006 },
        { keysource::forAuxBus (2), storedkey::followsFader, -1000003 },
        { keysource::forChannel (1), storedkey::followsFader | storedkey::silentWhenMuted, 3000002 },
        { keysource::mainBus, 0, -100 },
        { keysource::mainBus, storedkey::silentWhenMuted, -2000100 },
        { keysource::forDeviceInput (0), 0, 100001 },
        { keysource::forDeviceInput (127), 0, 100128 },
        { keysource::none, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (storedkey::encode (c.source, c.flags), c.stored) << c.source << " / " << c.flags;
        EXPECT_EQ (storedkey::sourceOf (c.stored), c.source) << c.stored;
        EXPECT_EQ (storedkey::flagsOf (c.stored), c.flags) << c.stored;
    }
}

// Channels are sources 1 to 128, aux buses -1 to -8 and device inputs 100001 to 100128. A source
// of another kind gives -1, so 0 stays free to mean no key.
TEST (EngineIds, KeySourcesNameChannelsBusesAndInputs)
{
    EXPECT_EQ (keysource::channelOf (1), 0);
    EXPECT_EQ (keysource::channelOf (128), 127);
    EXPECT_EQ (keysource::channelOf (129), -1);
    EXPECT_EQ (keysource::auxBusOf (-1), 0);
    EXPECT_EQ (keysource::auxBusOf (-8), 7);
    EXPECT_EQ (keysource::auxBusOf (-9), -1);
    EXPECT_EQ (keysource::auxBusOf (keysource::mainBus), -1);
    EXPECT_EQ (keysource::deviceInputOf (100001), 0);
    EXPECT_EQ (keysource::deviceInputOf (100128), 127);
    EXPECT_EQ (keysource::deviceInputOf (100129), -1);
    EXPECT_EQ (keysource::channelOf (0), -1);
}

TEST (EngineIds, FaultReasonsHaveTheirSentences)
{
    using fault::Reason;
    // The number is listed beside the name so that reordering the enumerators fails the test. Only
    // the two sandbox reasons count as having lost the worker.
    struct Case { Reason reason; int number; const char* text; bool lostItsWorker; };
    const Case cases[] {
        { Reason::tooMuchCpu, 1, "Used too much CPU and was bypassed. Your audio kept playing.", false },
        { Reason::invalidAudio, 2, "Produced invalid audio and was bypassed. Your audio kept playing.", false },
        { Reason::unsupportedLayout, 3, "Needs a channel layout this strip can't provide, so it was bypassed.", false },
        { Reason::sandboxCrashed, 4, "Crashed inside its sandbox. Only this plugin stopped; your audio kept playing.", true },
        { Reason::sandboxStalled, 5, "Stopped responding, so it was bypassed. Your audio kept playing.", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (static_cast<int> (c.reason), c.number);
        EXPECT_EQ (fault::text (c.reason), c.text) << c.number;
        EXPECT_EQ (fault::lostItsWorker (c.reason), c.lostItsWorker) << c.number;
    }
    EXPECT_EQ (static_cast<int> (Reason::none), 0);
    // 0 is Reason::none, while 6 and -1 match no reason, as a number from elsewhere might; they
    // must give empty text.
    for (int number : { 0, 6, -1 })
    {
        EXPECT_TRUE (fault::text (static_cast<Reason> (number)).isEmpty()) << number;
        EXPECT_FALSE (fault::lostItsWorker (static_cast<Reason> (number))) << number;
    }

    InsertSlot slot;
    slot.setFault (static_cast<Reason> (6));
    EXPECT_TRUE (slot.faultText().isEmpty());
    slot.setFault (Reason::none);
    EXPECT_TRUE (slot.faultText().isEmpty());
    slot.setFault (Reason::invalidAudio);
    EXPECT_EQ (slot.faultText(), fault::text (Reason::invalidAudio));
}
