// Sessions and chain presets whose plug-ins run in sandbox workers: the
// workers start side by side, yet every slot lands where, and as, a load one
// after another would put it.

#include "ChainPresetFixtures.h"

#include "engine/AudioEngine.h"
#include "model/ChainPresets.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace cindral;

namespace
{
// Each worker's plug-in takes this long to prepare, which it does while
// loading: one after another, worker starts lie at least this far apart.
constexpr int slowPrepareMs = 300;

struct SandboxedLoad : ::testing::Test
{
    SandboxedLoad()
    {
        sandbox::SandboxProcess::setStopGraceMs (300);
        setenv ("PONDERA_TEST_PLUGIN_PREPARE_MS", juce::String (slowPrepareMs).toRawUTF8(), 1);
        for (auto* e : { &reference, &loaded })
            e->setChannelCount (3);
        reference.sandboxThirdParty = false;   // builds the documents in process
        loaded.sandboxThirdParty = true;
    }

    ~SandboxedLoad() override
    {
        for (auto* e : { &reference, &loaded })
            session::resetToDefault (*e);
        unsetenv ("PONDERA_TEST_PLUGIN_PREPARE_MS");
        EXPECT_TRUE (sandbox::SandboxProcess::waitForEndedWorkers (5000));
    }

    /** An in-process test plug-in with its gain set. */
    static std::unique_ptr<InsertSlot> testPlugin (float gain, bool bypassed = false)
    {
        auto slot = model_test::testPluginSlot();
        EXPECT_NE (slot->plugin, nullptr);
        if (slot->plugin != nullptr)
            model_test::setParameter (*slot->plugin, "Gain", gain);
        slot->bypassed = bypassed;
        return slot;
    }

    /** The error a sequential creation gives for a plug-in that cannot load in its worker. */
    juce::String errorLoadingAlone (const juce::PluginDescription& description, int busChannels)
    {
        juce::String error;
        EXPECT_EQ (loaded.createSlot (description, error, busChannels), nullptr);
        EXPECT_TRUE (error.isNotEmpty());
        return error;
    }

    AudioEngine reference, loaded;
    const juce::PluginDescription missing = model_test::offlineSlot ("", "Nothing", "Other Co", {})->description;
};

sandbox::SandboxedPlugin* proxyIn (const InsertChain& chain, int index)
{
    auto* slot = chain.getSlot (index);
    return slot != nullptr ? dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get()) : nullptr;
}

/** When a process started, in clock ticks since boot (/proc/<pid>/stat, field 22). */
long long startTicksOf (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (file, text);
    // Fields after the name in brackets: the state is field 3, the start time field 22.
    std::istringstream fields (text.substr (text.rfind (')') + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {}
    return fields ? std::stoll (field) : -1;
}

/** How far apart the workers behind these proxies started, in milliseconds. */
double startSpreadMs (const std::vector<sandbox::SandboxedPlugin*>& proxies)
{
    long long first = -1, last = -1;
    for (auto* proxy : proxies)
    {
        const auto ticks = startTicksOf (proxy->getProcess()->getWorkerPid());
        EXPECT_GT (ticks, 0);
        first = first < 0 ? ticks : juce::jmin (first, ticks);
        last = juce::jmax (last, ticks);
    }
    return 1000.0 * (double) (last - first) / (double) sysconf (_SC_CLK_TCK);
}
} // namespace

TEST_F (SandboxedLoad, ASessionRestoresItsSandboxedPluginsSideBySideAsInASequentialLoad)
{
    // Mono and stereo channel chains and the main bus, a bypassed plug-in,
    // and one that cannot load between two that can.
    reference.channels[0]->chain.addInsert (testPlugin (0.2f), -1);
    reference.channels[0]->chain.addInsert (testPlugin (0.7f, true), -1);
    juce::String error;
    ASSERT_TRUE (reference.setChannelStereo (1, true, error)) << error;
    reference.channels[1]->chain.addInsert (testPlugin (0.4f), -1);
    reference.mainBus.chain.addInsert (testPlugin (0.55f), -1);
    auto document = session::capture (reference);

    auto first = document.getChildWithProperty ("index", 0);
    ASSERT_TRUE (first.isValid());
    juce::ValueTree gone ("Insert");
    gone.setProperty ("bypassed", false, nullptr).setProperty ("uid", "00000000beef", nullptr)
        .setProperty ("state", juce::MemoryBlock().toBase64Encoding(), nullptr);
    gone.appendChild (juce::ValueTree::fromXml (*missing.createXml()), nullptr);
    const auto before = first.getNumChildren();
    first.addChild (gone, 1, nullptr);
    ASSERT_EQ (first.getNumChildren(), before + 1);

    const auto expectedError = errorLoadingAlone (missing, 1);
    const auto failures = session::restore (loaded, document, {});

    EXPECT_EQ (failures, juce::StringArray ("Input 1: Nothing - " + expectedError));
    const auto& ch0 = loaded.channels[0]->chain;
    ASSERT_EQ (ch0.getNumSlots(), 3);
    EXPECT_EQ (ch0.getSlot (1)->plugin, nullptr);
    EXPECT_EQ (ch0.getSlot (1)->offlineReason, expectedError);

    const std::vector<sandbox::SandboxedPlugin*> proxies { proxyIn (ch0, 0), proxyIn (ch0, 2),
                                                           proxyIn (loaded.channels[1]->chain, 0),
                                                           proxyIn (loaded.mainBus.chain, 0) };
    const std::vector<int> widths { 1, 1, 2, 2 };
    for (size_t i = 0; i < proxies.size(); ++i)
    {
        ASSERT_NE (proxies[i], nullptr) << "plug-in " << i << " runs in a worker";
        EXPECT_FALSE (proxies[i]->hasFailed()) << i;
        EXPECT_EQ (proxies[i]->getTotalNumInputChannels(), widths[i]) << i;
    }
    EXPECT_TRUE (ch0.getSlot (2)->bypassed.load());

    // Capturing again gives the document back: every state, bypass, id and
    // the offline plug-in's place came through.
    EXPECT_EQ (session::capture (loaded).toXmlString(), document.toXmlString());

    // One after another they would start at least (n - 1) x the prepare time apart.
    const double sequentialAtLeast = slowPrepareMs * (double) (proxies.size() - 1);
    EXPECT_LT (startSpreadMs (proxies), sequentialAtLeast / 2) << "the workers started one after another";
}

TEST_F (SandboxedLoad, AChainPresetLoadsItsSandboxedPluginsSideBySideInItsOrder)
{
    using namespace preset_fixtures;
    const float gains[] { 0.3f, 0.6f, 0.45f };
    std::vector<juce::MemoryBlock> states;
    auto root = presetRoot();
    for (size_t i = 0; i < 3; ++i)
    {
        auto slot = testPlugin (gains[i]);
        ASSERT_NE (slot->plugin, nullptr);
        states.emplace_back();
        slot->plugin->getStateInformation (states.back());
        root->addChildElement (pluginElement (slot->description, states.back(), i == 1).release());
        if (i == 0)
            root->addChildElement (pluginElement (missing).release());
    }
    const auto folder = testing_support::makeTempFolder ("sandboxed-presets");
    const auto preset = chainpresets::read (writePreset (folder, "Three", *root));
    ASSERT_TRUE (preset.has_value());

    const auto expectedError = errorLoadingAlone (missing, 1);
    const auto result = chainpresets::load (loaded, *preset, chainid::forChannel (2), false);

    EXPECT_EQ (result.loaded, 3);
    EXPECT_EQ (result.offline, juce::StringArray ("Nothing"));
    const auto& chain = loaded.channels[2]->chain;
    ASSERT_EQ (chain.getNumSlots(), 4);
    EXPECT_EQ (chain.getSlot (1)->plugin, nullptr);
    EXPECT_EQ (chain.getSlot (1)->offlineReason, expectedError);

    std::vector<sandbox::SandboxedPlugin*> proxies;
    for (int index : { 0, 2, 3 })
    {
        auto* proxy = proxyIn (chain, index);
        ASSERT_NE (proxy, nullptr) << index;
        juce::MemoryBlock state;
        proxy->getStateInformation (state);
        EXPECT_EQ (state, states[proxies.size()]) << "slot " << index << " holds the preset's plug-in " << proxies.size();
        EXPECT_EQ (chain.getSlot (index)->bypassed.load(), index == 2);
        proxies.push_back (proxy);
    }
    EXPECT_LT (startSpreadMs (proxies), slowPrepareMs * (double) (proxies.size() - 1) / 2);
}
