// A slot whose plug-in runs in a sandbox worker is faulted as soon as the
// worker fails, and the block it failed in carries the slot's input.

#include "engine/EngineIds.h"
#include "engine/InsertChain.h"
#include "tests/common/StubProcessor.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
/** Stands in for the sandbox proxy: an in-process plug-in that scribbles on
    the block and reports the worker's health as the test sets it. */
class ProxyStandIn : public testing_support::StubProcessor<juce::AudioPluginInstance>, public SandboxHealth
{
public:
    ProxyStandIn()
        : StubProcessor (BusesProperties()
                                         .withInput ("In", juce::AudioChannelSet::stereo())
                                         .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

    bool hasFailed() const noexcept override { return crashed || stalled; }
    bool isStalled() const noexcept override { return stalled; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        buffer.applyGain (0.0f);  // a dead worker hands back nothing
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = "Proxy"; }
    const juce::String getName() const override { return "Proxy"; }

    bool crashed = false, stalled = false;
    int blocks = 0;
};
} // namespace

TEST (SandboxFaults, AFailedWorkerFaultsItsSlotAndTheBlockPassesDry)
{
    struct Case { bool crashed, stalled; fault::Reason reason; };
    const Case cases[] {
        { true, false, fault::Reason::sandboxCrashed },
        { false, true, fault::Reason::sandboxStalled },
        { true, true, fault::Reason::sandboxStalled },  // a stall wins
    };

    for (const auto& c : cases)
    {
        InsertChain chain (2);
        chain.prepare (48000.0, 64);
        auto slot = std::make_unique<InsertSlot>();
        auto proxy = std::make_unique<ProxyStandIn>();
        auto* standIn = proxy.get();
        slot->setPlugin (std::move (proxy));
        ASSERT_EQ (slot->sandboxed, static_cast<SandboxHealth*> (standIn));
        chain.addInsert (std::move (slot), -1);

        engine_test::Signal healthy (64, 0.5f, 0.25f);
        chain.process (healthy.channels(), 64, nullptr, 1);
        EXPECT_EQ (healthy.buffer.getSample (0, 0), 0.0f);
        EXPECT_FALSE (chain.getSlot (0)->faulted.load());

        standIn->crashed = c.crashed;
        standIn->stalled = c.stalled;
        engine_test::Signal failing (64, 0.5f, 0.25f);
        chain.process (failing.channels(), 64, nullptr, 1);
        EXPECT_EQ (failing.buffer.getSample (0, 10), 0.5f);
        EXPECT_EQ (failing.buffer.getSample (1, 10), 0.25f);
        EXPECT_EQ (chain.getSlot (0)->faultReason.load(), c.reason);

        // Skipped from then on.
        engine_test::Signal after (64, 0.5f, 0.25f);
        chain.process (after.channels(), 64, nullptr, 1);
        EXPECT_EQ (standIn->blocks, 2);
        EXPECT_EQ (after.buffer.getSample (0, 10), 0.5f);
    }
}

TEST (SandboxFaults, AnInProcessPluginIsNotTakenForAProxy)
{
    auto slot = engine_test::testPluginSlot();
    ASSERT_NE (slot->plugin, nullptr);
    EXPECT_EQ (slot->sandboxed, nullptr);

    auto taken = slot->takePlugin();
    EXPECT_NE (taken, nullptr);
    EXPECT_EQ (slot->plugin, nullptr);
    EXPECT_EQ (slot->sandboxed, nullptr);
}
