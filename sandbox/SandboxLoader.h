#pragma once

#include "sandbox/SandboxedPlugin.h"

namespace cindral::sandbox
{
/** The sandbox half of making a plug-in for an insert slot: starts a worker,
    makes the shared audio block and its semaphore, has the worker load the
    plug-in configured for busChannels (1 or 2) and returns the proxy that
    owns all of it, with its state fetched once. Null with error set when any
    step fails; nothing it made is left behind then. */
std::unique_ptr<SandboxedPlugin> createSandboxedPlugin (const juce::PluginDescription& description,
                                                        double sampleRate, int blockSize, int busChannels,
                                                        juce::String& error);

/** The 10 lower-case hexadecimal digits that name one plug-in's block and semaphore. */
juce::String makeAudioPathToken();

/** "cindral-<this process's id>-" + token + ".shm" in a memory-backed folder. */
juce::File sharedBlockFileFor (const juce::String& token);

/** "/cd<this process's id>-" + token. */
juce::String signalNameFor (const juce::String& token);

/** Creates the zero-filled shared block file, mode 0600; false when it
    exists already or cannot be made at full size. */
bool createZeroBlock (const juce::File& target);
} // namespace cindral::sandbox
