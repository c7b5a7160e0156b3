#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace cindral
{
class AudioEngine;
namespace sandbox
{
class BatchLoad;
class SandboxedPlugin;
} // namespace sandbox

/** A plug-in that a session or chain preset is about to create: what, and
    the width (1 or 2) of the chain it goes in. */
struct SlotRequest
{
    juce::PluginDescription description;
    int busChannels = 1;
};

/** Starts, side by side, the sandbox workers that a list of slot creations
    will need, so that loading a session or a preset does not wait for each
    worker in turn.

    While it lives (message thread, one scope), the engine's createSlot takes
    a sandboxed plug-in from here instead of starting a worker of its own,
    waiting only for that entry: the caller goes on creating, setting state
    and placing slots in its own order as each worker answers, so order and
    results are those of a sequential load, failures and their messages
    included. A creation the list did not foresee (another width, another
    plug-in) starts its own worker as before. Requests that run in process
    are ignored. Workers never taken end with it. */
class SlotPreload
{
public:
    SlotPreload (AudioEngine& engine, const std::vector<SlotRequest>& requests);
    ~SlotPreload();

    /** From createSlot: the first request not yet taken for this plug-in at
        this width hands over its outcome (plug-in, or null and error). False
        when no such request is waiting. */
    bool take (const juce::PluginDescription& description, int busChannels, double sampleRate, int blockSize,
               std::unique_ptr<sandbox::SandboxedPlugin>& plugin, juce::String& error);

private:
    AudioEngine& engine;
    SlotPreload* const outer;
    const double sampleRate;
    const int blockSize;
    std::vector<juce::String> keys;   ///< each started request's plug-in identifier and width
    std::vector<bool> taken;
    std::unique_ptr<sandbox::BatchLoad> batch;

    JUCE_DECLARE_NON_COPYABLE (SlotPreload)
};
} // namespace cindral
