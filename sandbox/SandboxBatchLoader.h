#pragma once

#include "sandbox/SandboxLoader.h"

#include <functional>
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

/** Creates the sandboxed plug-ins of a whole session or chain preset at once.

    Starting a worker and loading its plug-in takes most of its time waiting
    for the new process; one after another, a show's worth of plug-ins takes
    seconds. Here up to maxConcurrent workers start and load side by side.
    Each outcome is that of createSandboxedPlugin for the same entry, and
    onEach (may be empty) is called on the calling thread with the entries in
    list order, each as soon as it and all before it are ready, so that the
    caller places them exactly as a sequential load would, without waiting
    for the slowest. The calling thread blocks until all are done. */
std::vector<LoadOutcome> createSandboxedPlugins (const std::vector<PluginToLoad>& plugins,
                                                 double sampleRate, int blockSize,
                                                 const std::function<void (int index, LoadOutcome& outcome)>& onEach = {},
                                                 int maxConcurrent = 8);
} // namespace cindral::sandbox
