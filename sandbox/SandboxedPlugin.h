#pragma once

#include "engine/SandboxHealth.h"
#include "sandbox/IpcSignal.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SharedBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace cindral::sandbox
{
/** Stands in an insert slot for a plug-in that runs in a sandbox worker.

    To the engine it is an ordinary plug-in instance; behind that face it
    hands every block to its worker through the shared audio block, turns
    prepare, state and layout changes into requests, and records when the
    worker crashed or stopped answering so that the slot can be marked
    faulty. A failed proxy passes its audio dry for as long as it exists.
*/
class SandboxedPlugin : public juce::AudioPluginInstance,
                        public cindral::SandboxHealth
{
public:
    SandboxedPlugin (const juce::PluginDescription& description, int numIns, int numOuts, int sideChannels, bool sideOn);
    ~SandboxedPlugin() override;

    /** Everything slot creation made for this plug-in; the proxy owns it from now on. */
    void adopt (std::unique_ptr<SandboxProcess> process, std::unique_ptr<IpcSignal> signal,
                const juce::File& shmFile, std::unique_ptr<juce::MemoryMappedFile> mapping, double sampleRate);

    /** Crashed, stalled, or the worker's process is not running. While the
        worker's exit is still being read after its audio stopped answering,
        neither: the audio passes dry meanwhile, and the verdict follows. */
    bool hasFailed() const noexcept override;
    /** The worker was alive but stopped answering its audio; a worker that
        died is crashed even when its last chunks went unanswered first. */
    bool isStalled() const noexcept override;
    /** Posts a block of at most 4096 samples to the worker without waiting. */
    Start startBlock (juce::AudioBuffer<float>& buffer) noexcept override;
    /** Collects what startBlock posted, waiting at most until the deadline. */
    void finishBlock (juce::AudioBuffer<float>& buffer, std::int64_t deadlineTicks, bool cutShort) noexcept override;
    void passForWantOfTime() noexcept override { handOff.passForWantOfTime(); }
    bool processBefore (juce::AudioBuffer<float>& buffer, std::int64_t untilTicks, std::int64_t ownTicks) noexcept override;
    bool isAnswered() const noexcept override;
    void awaitAnswer (std::int64_t untilTicks) noexcept override;
    WorkerTime takeWorkerTime (std::int64_t& ticks, int& samples) noexcept override;
    /** Every chunk the worker failed to answer in time, for as long as this proxy lives. */
    int getMissedChunks() const noexcept override { return handOff.getTotalMisses(); }
    /** What the hand-off counted: chunks answered late after a full wait,
        and chunks dry because the callback's time ran out (ChunkCounts). */
    ChunkCounts getChunkCounts() const noexcept { return handOff.getChunkCounts(); }
    bool followPublishedLatency() override;
    /** Message thread, at the health sweep: one look at how many of its
        chunks came back too late, or passed dry for want of the callback's
        time (LateWatch), though the worker goes on answering. A plug-in that
        is not `running` (bypassed or faulted) is not judged, and its next
        window starts when it runs again. */
    LateWatch::Verdict lookAtChunks (std::uint32_t nowMs, bool running) noexcept;
    SandboxProcess* getProcess() const noexcept { return process.get(); }
    bool isEditorShown() const noexcept;
    juce::MemoryBlock copyLastState() const;

    int getSideChannels() const noexcept { return sideChannels; }
    int getActiveSideChannels() const noexcept { return sideActive; }
    const juce::File& getSharedBlockFile() const noexcept { return shmFile; }

    //==============================================================================
    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void processorLayoutsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }

private:
    static BusesProperties makeBuses (int numIns, int numOuts, int sideChannels, bool sideOn);
    void applyLatencyFrom (const juce::ValueTree& reply);
    void noteNoReply();
    /** Audio thread: the worker is there to be handed audio; otherwise the buffer passes unchanged. */
    bool canHandOff() const noexcept;

    const juce::PluginDescription description;
    const int numIns, numOuts, sideChannels;
    int sideActive = 0;
    std::unique_ptr<SandboxProcess> process;
    std::unique_ptr<IpcSignal> signal;
    juce::File shmFile;
    std::unique_ptr<juce::MemoryMappedFile> mapping;
    BlockHeader* header = nullptr;
    AudioHandOff handOff;
    // The audio thread's: the last answer whose time was charged, and the
    // worker's running total of processing time and the samples answered then.
    std::int32_t chargedAck = 0;
    std::uint32_t chargedMicros = 0;
    std::uint32_t chargedSamples = 0;
    std::atomic<double> sampleRate { 48000.0 };   // read by the audio thread
    std::atomic<bool> crashed { false };
    LateWatch lateWatch;   // the message thread's
    juce::CriticalSection stateLock;
    juce::MemoryBlock lastState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SandboxedPlugin)
};
} // namespace cindral::sandbox
