// Loading a whole session's sandboxed plug-ins at once.

#include "SandboxTestSupport.h"

#include "sandbox/SandboxBatchLoader.h"

#include <set>

using namespace cindral::sandbox;
using namespace sandbox_testing;

TEST_F (SandboxTest, ABatchLoadsSideBySideAndPlacesInListOrderAsASequentialLoadWould)
{
    // The path leads nowhere, so this entry has to fail, and its error text can be compared
    // between the two ways of loading.
    auto missing = testPlugin();
    missing.fileOrIdentifier = "/nonexistent/Nothing.vst3";
    missing.name = "Nothing";
    auto mono = describePlugin (testing_support::lv2::x42Delay);

    // The failing entries stand at 1 and 4, between good ones, so a failure that stopped the batch
    // or shifted later results would show.
    const std::vector<PluginToLoad> list {
        { testPlugin(), 2 }, { missing, 2 }, { mono, 1 }, { testPlugin(), 1 }, { missing, 1 }, { testPlugin(), 2 },
    };

    // The reference: the same list one after another.
    std::vector<std::pair<bool, juce::String>> sequential;
    // Each plug-in is destroyed at the end of its turn, before the next one loads; what is kept is
    // whether it loaded and its error.
    for (const auto& p : list)
    {
        juce::String error;
        auto plugin = createSandboxedPlugin (p.description, 48000.0, 256, p.busChannels, error);
        sequential.emplace_back (plugin != nullptr, error);
        if (plugin != nullptr)
        {
            EXPECT_EQ (plugin->getTotalNumInputChannels(), p.busChannels);
        }
    }

    std::vector<int> placed;
    auto outcomes = createSandboxedPlugins (list, 48000.0, 256, [&] (int index, LoadOutcome& outcome)
    {
        placed.push_back (index);
        EXPECT_EQ (outcome.plugin != nullptr, sequential[(size_t) index].first) << index;
    }, 4);

    // Failed entries are placed too, so all six indexes are expected, not just the four that load.
    EXPECT_EQ (placed, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    // The loop below indexes outcomes by the list's size, so a mismatch must end the test here.
    ASSERT_EQ (outcomes.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        EXPECT_EQ (outcomes[i].plugin != nullptr, sequential[i].first);
        EXPECT_EQ (outcomes[i].error, sequential[i].second);
        if (auto* plugin = outcomes[i].plugin.get())
        {
            EXPECT_EQ (plugin->getName(), list[i].description.name);
            EXPECT_EQ (plugin->getTotalNumInputChannels(), list[i].busChannels);
            EXPECT_FALSE (plugin->hasFailed());
        }
    }

    // Each has a worker of its own.
    std::set<int> pids;
    for (auto& o : outcomes)
        if (o.plugin != nullptr)
            pids.insert (o.plugin->getProcess()->getWorkerPid());
    // Six entries less the two missing ones leave four plug-ins. They are all still held, and a
    // set drops repeats, so a shared worker would make this smaller.
    EXPECT_EQ (pids.size(), 4u);
}

TEST_F (SandboxTest, AnEmptyBatchLoadsNothing)
{
    int calls = 0;
    // The callback counts its calls, so a placement for an entry that doesn't exist would be
    // noticed even with an empty result.
    EXPECT_TRUE (createSandboxedPlugins ({}, 48000.0, 256, [&] (int, LoadOutcome&) { ++calls; }).empty());
    EXPECT_EQ (calls, 0);
}
