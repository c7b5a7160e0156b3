#pragma once

#include "sandbox/SandboxLoader.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cindral::sandbox
{
/** One plug-in of a batch: what to load and the width of the chain it goes in. */
struct PluginToLoad
{
    juce::PluginDescription description;
    int busChannels = 2;
};

/** What loading one plug-in of a batch gave: the proxy, or null and the error. */
struct LoadOutcome
{
    std::unique_ptr<SandboxedPlugin> plugin;
    juce::String error;
};

/** Loads a list of sandboxed plug-ins side by side, in the background.

    Starting a worker and loading its plug-in takes most of its time waiting
    for the new process; one after another, a show's worth of plug-ins takes
    seconds. Up to maxConcurrent workers start and load at once, from the
    moment this is made; each outcome is that of createSandboxedPlugin for the
    same entry. take() hands an entry over as soon as its worker has answered,
    so a caller placing the entries in list order goes on while later ones
    still load. The destructor waits for the loads under way and ends the
    workers of entries never taken. */
class BatchLoad
{
public:
    BatchLoad (std::vector<PluginToLoad> plugins, double sampleRate, int blockSize, int maxConcurrent = 8);
    ~BatchLoad();

    int size() const noexcept { return (int) plugins.size(); }

    /** Waits until entry `index` is loaded (or failed) and hands it over;
        an entry out of range or already taken gives a null plug-in. */
    LoadOutcome take (int index);

private:
    void loadEntries();

    const std::vector<PluginToLoad> plugins;
    const double sampleRate;
    const int blockSize;
    std::vector<LoadOutcome> outcomes;
    std::vector<char> ready, taken;
    int next = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::thread> loaders;

    JUCE_DECLARE_NON_COPYABLE (BatchLoad)
};

/** Creates the sandboxed plug-ins of a list at once (a BatchLoad), calling
    onEach (may be empty) on the calling thread with the entries in list
    order, each as soon as it and all before it are ready, so that the caller
    places them exactly as a sequential load would, without waiting for the
    slowest. The calling thread blocks until all are done. */
std::vector<LoadOutcome> createSandboxedPlugins (const std::vector<PluginToLoad>& plugins,
                                                 double sampleRate, int blockSize,
                                                 const std::function<void (int index, LoadOutcome& outcome)>& onEach = {},
                                                 int maxConcurrent = 8);
} // namespace cindral::sandbox
