// The sandbox half of slot creation: other makers' plug-ins run in a worker
// process behind a proxy. Until the sandbox joins the engine, such a plug-in
// cannot be created and says so; nothing is loaded in process behind the
// user's back.

#include "engine/AudioEngine.h"

namespace cindral
{
std::unique_ptr<InsertSlot> AudioEngine::createSandboxedSlot (const juce::PluginDescription& description,
                                                              juce::String& error, int)
{
    if (error.isEmpty())
        error = "Couldn't load " + description.name + " in its sandbox.";
    return {};
}

juce::MemoryBlock AudioEngine::sandboxedStateOf (InsertSlot&)
{
    return {};
}
} // namespace cindral
