#include "sandbox/SandboxBatchLoader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cindral::sandbox
{
std::vector<LoadOutcome> createSandboxedPlugins (const std::vector<PluginToLoad>& plugins,
                                                 double sampleRate, int blockSize,
                                                 const std::function<void (int, LoadOutcome&)>& onEach,
                                                 int maxConcurrent)
{
    const int count = (int) plugins.size();
    std::vector<LoadOutcome> outcomes ((size_t) count);
    std::vector<char> ready ((size_t) count, 0);
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<int> next { 0 };

    const auto loadOne = [&]
    {
        for (int i = next++; i < count; i = next++)
        {
            LoadOutcome outcome;
            outcome.plugin = createSandboxedPlugin (plugins[(size_t) i].description, sampleRate, blockSize,
                                                    plugins[(size_t) i].busChannels, outcome.error);
            const std::lock_guard<std::mutex> l (lock);
            outcomes[(size_t) i] = std::move (outcome);
            ready[(size_t) i] = 1;
            changed.notify_all();
        }
    };

    std::vector<std::thread> loaders;
    const int threads = juce::jlimit (0, juce::jmax (1, maxConcurrent), count);
    for (int t = 0; t < threads; ++t)
        loaders.emplace_back (loadOne);

    for (int i = 0; i < count; ++i)
    {
        {
            std::unique_lock<std::mutex> l (lock);
            changed.wait (l, [&] { return ready[(size_t) i] != 0; });
        }
        if (onEach)
            onEach (i, outcomes[(size_t) i]);
    }

    for (auto& t : loaders)
        t.join();
    return outcomes;
}
} // namespace cindral::sandbox
