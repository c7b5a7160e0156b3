#pragma once

#include "platform/ChildProcess.h"
#include "sandbox/IpcSignal.h"
#include "sandbox/SharedBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace bench_support
{
/** The floor under a sandboxed hand-off: a second process that shares one
    block with this one and acknowledges each chunk at once, without a
    plug-in. exchange() copies a buffer in, posts one semaphore, spins until
    the answer and copies it back: the round trip a sandbox worker makes,
    less everything a worker does besides. The partner is this executable
    started again with `argument`; its main must hand such a start to
    runBarePartner. */
class BarePartner
{
public:
    explicit BarePartner (const char* argument);
    ~BarePartner();

    void exchange (juce::AudioBuffer<float>& buffer);

private:
    juce::File file;
    std::unique_ptr<juce::MemoryMappedFile> mapping;
    cindral::sandbox::IpcSignal signal;
    cindral::sandbox::BlockHeader* header = nullptr;
    platform::ChildProcess partner;
    int seq = 0;
};

/** For a sandbox bench's main: serves as a sandbox worker, or as a bare
    partner when started with `partnerArgument`, and returns the exit code;
    -1 when started as neither. */
int runAsChildIfAsked (int argc, char** argv, const char* partnerArgument);

/** The partner's side (a real-time thread, as a worker's audio is): acknowledges
    every chunk until told to quit. 1 when the block or signal cannot be opened. */
int runBarePartner (const juce::String& shmPath, const juce::String& signalName);
} // namespace bench_support
