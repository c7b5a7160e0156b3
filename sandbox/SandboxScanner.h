#pragma once

#include "sandbox/SandboxProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace cindral::sandbox
{
/** The known-plug-in list's custom scanner: examines every plug-in file in
    one lasting scanning worker, so a file that crashes or hangs while being
    examined only costs that worker; the list then blacklists the file and
    the next file gets a fresh worker. */
class SandboxScanner : public juce::KnownPluginList::CustomScanner
{
public:
    explicit SandboxScanner (int scanTimeoutMs = 60000);
    ~SandboxScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;
    void scanFinished() override;

    /** The scanning worker, if one runs; for tests that check its reuse. */
    const SandboxProcess* getProcess() const noexcept { return process.get(); }

private:
    std::unique_ptr<SandboxProcess> process;
    const int scanTimeoutMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SandboxScanner)
};
} // namespace cindral::sandbox
