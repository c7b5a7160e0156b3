// The sandbox half of slot creation: other makers' plug-ins run in a worker
// process behind a proxy that stands in the slot like any plug-in.

#include "engine/AudioEngine.h"

#include "engine/SlotPreload.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxScanner.h"

namespace cindral
{
void AudioEngine::installSandboxScanner()
{
    // Installed whatever the sandbox option says: examining a file loads its
    // code, and a plug-in that crashes while being examined must not take the
    // mix with it.
    knownPlugins.setCustomScanner (std::make_unique<sandbox::SandboxScanner>());
}

juce::String AudioEngine::trustedManufacturer (const juce::PluginDescription& description) const
{
    // Session and preset files name their plug-ins, maker included: the maker
    // that decides where a binary runs is the one the scan found in it.
    for (const auto& known : knownPlugins.getTypes())
        if (known.pluginFormatName == description.pluginFormatName && known.isDuplicateOf (description))
            return known.manufacturerName;
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> AudioEngine::createSandboxedPlugin (const juce::PluginDescription& description,
                                                                        juce::String& error, int busChannels)
{
    const double rate = sampleRate.load();
    const int block = blockSize.load();
    std::unique_ptr<sandbox::SandboxedPlugin> proxy;
    if (preload == nullptr || ! preload->take (description, busChannels, rate, block, proxy, error))
        proxy = sandbox::createSandboxedPlugin (description, rate, block, busChannels, error);
    return proxy;
}

juce::MemoryBlock AudioEngine::sandboxedStateOf (InsertSlot& slot)
{
    auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot.plugin.get());
    if (proxy == nullptr)
        return {};

    // A crashed or hung worker is not asked: the proxy keeps the last state it
    // had. A healthy one is, so that a restart (a chain's width changing under
    // it) keeps the edits made since that state was last fetched.
    if (proxy->hasFailed())
        return proxy->copyLastState();

    juce::MemoryBlock state;
    proxy->getStateInformation (state);
    return state;
}
} // namespace cindral
