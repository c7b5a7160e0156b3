/*
 * Passes audio chunks between two processes through a memory-mapped block and times nothing
 * itself. The constructor creates the block and signal, starts the partner and makes one exchange;
 * the destructor ends the partner and deletes the file. In the other process runBarePartner maps
 * the same file and answers from its own thread. Sequence numbers in the header order the two
 * sides, so only one chunk is in flight.
 */
#include "bench/sandbox/BarePartner.h"

#include "platform/AudioThread.h"
#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"

#include <sched.h>

namespace bench_support
{
using namespace cindral::sandbox;

BarePartner::BarePartner (const char* argument)
{
    const auto token = makeAudioPathToken();
    file = sharedBlockFileFor (token);
    createZeroBlock (file);
    mapping = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readWrite);
    signal.create (signalNameFor (token));
    header = block::header (mapping->getData());

    // File and signal must exist by now: the partner only opens them and exits with 1 if it
    // cannot.
    partner.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                     argument, file.getFullPathName(), signalNameFor (token) });

    // The partner is up once it has answered; timing starts after.
    juce::AudioBuffer<float> warm (2, 64);
    warm.clear();
    exchange (warm);
}

BarePartner::~BarePartner()
{
    // Stored before the post because the partner reads quit only after waking; posted first, it
    // could see 0 and wait again until killed.
    header->quit.store (1);
    signal.post();
    partner.waitForExit (2000);
    partner.kill();
    mapping.reset();
    file.deleteFile();
}

void BarePartner::exchange (juce::AudioBuffer<float>& buffer)
{
    // Samples and channels beyond the block's limits are neither sent nor changed.
    const int n = juce::jmin (buffer.getNumSamples(), block::maxSamples);
    const int channels = juce::jmin (buffer.getNumChannels(), block::maxChannels);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy (block::channel (header, c), buffer.getReadPointer (c), n);
    // Release publishes the samples written above. With seq going from 4 to 5, the loop below
    // spins past the old ack of 4 until 5 arrives.
    header->seq.store (++seq, std::memory_order_release);
    signal.post();
    while (header->ack.load (std::memory_order_acquire) != seq)
        sched_yield();
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (c), block::channel (header, c), n);
}

int runAsChildIfAsked (int argc, char** argv, const char* partnerArgument)
{
    if (const int code = runSandboxChildIfAsked (argc, argv); code >= 0)
        return code;
    // Four arguments: the executable, the partner argument, the block's path and the signal's
    // name, in the order the constructor passes them.
    if (argc == 4 && juce::String (argv[1]) == partnerArgument)
        return runBarePartner (argv[2], argv[3]);
    return -1;
}

int runBarePartner (const juce::String& shmPath, const juce::String& signalName)
{
    juce::MemoryMappedFile mapping (juce::File (shmPath), juce::MemoryMappedFile::readWrite);
    IpcSignal signal;
    if (mapping.getData() == nullptr || ! signal.open (signalName))
        return 1;
    auto* header = block::header (mapping.getData());

    struct Loop : juce::Thread
    {
        Loop (BlockHeader* h, IpcSignal& s) : juce::Thread ("bare partner"), header (h), signal (s) {}
        void run() override
        {
            // A wait that ends in anything but signalled also ends the loop.
            while (signal.wait() == IpcSignal::WaitResult::signalled && header->quit.load() == 0)
                header->ack.store (header->seq.load (std::memory_order_acquire), std::memory_order_release);
        }
        BlockHeader* header;
        IpcSignal& signal;
    } loop (header, signal);
    platform::startAudioThread (loop, SandboxWorker::audioPriority);
    // The thread refers to this function's locals, so returning must wait until it has finished.
    while (loop.isThreadRunning())
        juce::Thread::sleep (10);
    return 0;
}
} // namespace bench_support
