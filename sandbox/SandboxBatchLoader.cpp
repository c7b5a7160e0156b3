/*
 * Loads several plug-ins in parallel on a few threads and hands the results out by index. Each
 * loader thread claims the next entry under the lock, loads it unlocked, then stores the outcome
 * and wakes the takers. The claim counter, outcomes and flags share that one mutex; the plug-in
 * list is constant and read without it.
 */
#include "sandbox/SandboxBatchLoader.h"

namespace cindral::sandbox
{
BatchLoad::BatchLoad (std::vector<PluginToLoad> list, double rate, int block, int maxConcurrent)
    : plugins (std::move (list)), sampleRate (rate), blockSize (block),
      outcomes (plugins.size()), ready (plugins.size(), 0), taken (plugins.size(), 0)
{
    // 20 entries with a limit of 8 give 8 threads, 3 entries give 3 and an empty list none; a
    // limit of 0 or less counts as 1.
    const int threads = juce::jlimit (0, juce::jmax (1, maxConcurrent), (int) plugins.size());
    for (int t = 0; t < threads; ++t)
        loaders.emplace_back ([this] { loadEntries(); });
}

BatchLoad::~BatchLoad()
{
    {
        // Entries nobody started yet are not worth a worker any more.
        const std::lock_guard<std::mutex> l (lock);
        next = (int) plugins.size();
    }
    for (auto& t : loaders)
        t.join();
}

void BatchLoad::loadEntries()
{
    for (;;)
    {
        int i = 0;
        {
            const std::lock_guard<std::mutex> l (lock);
            if (next >= (int) plugins.size())
                return;
            i = next++;
        }

        LoadOutcome outcome;
        const auto& entry = plugins[(size_t) i];
        outcome.plugin = createSandboxedPlugin (entry.description, sampleRate, blockSize, entry.busChannels, outcome.error);

        const std::lock_guard<std::mutex> l (lock);
        outcomes[(size_t) i] = std::move (outcome);
        ready[(size_t) i] = 1;
        // Takers may be waiting for different entries, so all wake and each checks its own flag.
        changed.notify_all();
    }
}

LoadOutcome BatchLoad::take (int index)
{
    if (index < 0 || index >= size())
        return {};

    std::unique_lock<std::mutex> l (lock);
    if (taken[(size_t) index] != 0)
        return {};

    // Ends once a loader has finished the entry, failed or not. The wait releases the lock,
    // without which no loader could store its outcome.
    changed.wait (l, [&] { return ready[(size_t) index] != 0; });
    taken[(size_t) index] = 1;
    return std::move (outcomes[(size_t) index]);
}

std::vector<LoadOutcome> createSandboxedPlugins (const std::vector<PluginToLoad>& plugins,
                                                 double sampleRate, int blockSize,
                                                 const std::function<void (int, LoadOutcome&)>& onEach,
                                                 int maxConcurrent)
{
    BatchLoad batch (plugins, sampleRate, blockSize, maxConcurrent);
    std::vector<LoadOutcome> outcomes;
    outcomes.reserve (plugins.size());
    for (int i = 0; i < batch.size(); ++i)
    {
        outcomes.push_back (batch.take (i));
        if (onEach)
            onEach (i, outcomes.back());
    }
    return outcomes;
}
} // namespace cindral::sandbox
