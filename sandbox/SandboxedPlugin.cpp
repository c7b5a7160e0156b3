/*
 * Stands in for a plug-in that runs in another process: audio goes through a shared memory block
 * and a wake-up signal, while prepare, state and side-chain changes go as requests that wait for a
 * reply. adopt() supplies the process, signal and mapping; until then requests are skipped and
 * buffers stay untouched. The audio calls check canHandOff() before posting, and a worker that is
 * ending or gone leaves the dry signal in place. Latency returns either in a reply or through the
 * shared header. Teardown depends on order, because the header pointer lies inside the mapping.
 */
#include "sandbox/SandboxedPlugin.h"

#include "platform/Clock.h"
#include "reading/StateText.h"
#include "sandbox/Protocol.h"

#include <limits>

namespace cindral::sandbox
{
// The side-chain, when there is one, becomes input bus 1; processorLayoutsChanged() and
// isBusesLayoutSupported() look for it at that index. It is added even when switched off, so that
// it can be enabled later.
SandboxedPlugin::BusesProperties SandboxedPlugin::makeBuses (int numIns, int numOuts, int sideChannels, bool sideOn)
{
    auto buses = BusesProperties()
                     .withInput ("In", juce::AudioChannelSet::canonicalChannelSet (juce::jmax (1, numIns)), true)
                     .withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (juce::jmax (1, numOuts)), true);
    if (sideChannels > 0)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::canonicalChannelSet (sideChannels), sideOn);
    return buses;
}

SandboxedPlugin::SandboxedPlugin (const juce::PluginDescription& d, int ins, int outs, int side, bool sideOn)
    : juce::AudioPluginInstance (makeBuses (ins, outs, side, sideOn)),
      description (d),
      numIns (ins),
      numOuts (outs),
      sideChannels (side),
      sideActive (sideOn ? side : 0)
{
}

SandboxedPlugin::~SandboxedPlugin()
{
    if (header != nullptr)
    {
        // The flag is stored before the post, so a worker woken by the post can already see it.
        header->quit.store (1);
        if (signal != nullptr)
            signal->post();
    }

    // The process object was given the header pointer by adopt(), so it has to be destroyed before
    // the mapping goes.
    if (process != nullptr)
        process->stop();
    process.reset();

    if (signal != nullptr)
        signal->close();
    header = nullptr;
    mapping.reset();
    if (shmFile != juce::File())
        shmFile.deleteFile();
}

void SandboxedPlugin::adopt (std::unique_ptr<SandboxProcess> p, std::unique_ptr<IpcSignal> s,
                             const juce::File& file, std::unique_ptr<juce::MemoryMappedFile> m, double rate)
{
    process = std::move (p);
    signal = std::move (s);
    shmFile = file;
    mapping = std::move (m);
    // Without a usable mapping the header stays null, and canHandOff() then lets all audio pass
    // dry.
    header = mapping != nullptr && mapping->getData() != nullptr ? block::header (mapping->getData()) : nullptr;
    sampleRate = rate;
    // The destructor stops the process before it unmaps the block.
    if (process != nullptr)
        process->watchAnswers (header);
}

// A proxy that has no process yet does not count as failed. The ending is read once, so both tests
// below judge the same value.
bool SandboxedPlugin::hasFailed() const noexcept
{
    if (crashed.load())
        return true;
    if (process == nullptr)
        return false;

    const auto ending = process->getEnding();
    if (ending == SandboxProcess::Ending::deciding)
        return false;
    return ending == SandboxProcess::Ending::stalled || ! process->isRunning();
}

bool SandboxedPlugin::isStalled() const noexcept
{
    return process != nullptr && process->getEnding() == SandboxProcess::Ending::stalled;
}

bool SandboxedPlugin::isEditorShown() const noexcept
{
    return header != nullptr && ! hasFailed() && header->editorShown.load() != 0;
}

juce::MemoryBlock SandboxedPlugin::copyLastState() const
{
    const juce::ScopedLock sl (stateLock);
    return lastState;
}

// A reply without a latency property keeps the current value.
void SandboxedPlugin::applyLatencyFrom (const juce::ValueTree& reply)
{
    setLatencySamples ((int) reply.getProperty (prop::latency, getLatencySamples()));
}

// Returns true only when the latency really changed. A negative published value counts as 0.
bool SandboxedPlugin::followPublishedLatency()
{
    if (header == nullptr || hasFailed())
        return false;

    const int published = juce::jmax (0, (int) header->latency.load (std::memory_order_acquire));
    if (published == getLatencySamples())
        return false;
    setLatencySamples (published);
    return true;
}

// Silence alone is not a crash: a request that timed out while the process still runs leaves the
// flag alone. Once set, the flag is not cleared again.
void SandboxedPlugin::noteNoReply()
{
    if (process != nullptr && ! process->isRunning())
        crashed = true;
}

void SandboxedPlugin::prepareToPlay (double rate, int maximumBlockSize)
{
    // Stored even when there is no worker to ask, since the audio thread works out its waits from
    // it.
    sampleRate = rate;
    handOff.resetMisses();
    if (hasFailed() || process == nullptr)
        return;

    juce::ValueTree request (msg::prepare);
    // Longer buffers are cut into chunks of block::maxSamples, so the worker never gets more than
    // that at once.
    request.setProperty (prop::rate, rate, nullptr)
           .setProperty (prop::block, juce::jmin (maximumBlockSize, block::maxSamples), nullptr);
    const auto reply = process->call (request, timeout::request);
    if (reply.isValid())
        applyLatencyFrom (reply);
    else
        noteNoReply();
}

// Stricter than hasFailed(): while the ending is still being decided, hasFailed() is false but no
// audio is handed over.
bool SandboxedPlugin::canHandOff() const noexcept
{
    return ! crashed.load() && header != nullptr && signal != nullptr && process != nullptr && process->isRunning()
           && process->getEnding() == SandboxProcess::Ending::none;
}

void SandboxedPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! canHandOff())
        return;

    handOff.process (*header, *signal, buffer, sampleRate.load (std::memory_order_relaxed));
}

SandboxHealth::Start SandboxedPlugin::startBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! canHandOff())
        return Start::passed;

    // post() sends a single chunk and clips it at block::maxSamples, so the rest of a longer
    // buffer would be left unprocessed.
    if (buffer.getNumSamples() > block::maxSamples)
        return Start::runInline;

    return handOff.post (*header, *signal, buffer) ? Start::posted : Start::passed;
}

// Call only after startBlock() returned posted, and with the same buffer: the size and channel
// count are read from it again, and with nothing new posted the previous answer would be copied
// once more.
void SandboxedPlugin::finishBlock (juce::AudioBuffer<float>& buffer, std::int64_t deadlineTicks, bool cutShort) noexcept
{
    if (header == nullptr)
        return;

    handOff.collect (*header, buffer, deadlineTicks, cutShort);
}

bool SandboxedPlugin::processBefore (juce::AudioBuffer<float>& buffer, std::int64_t untilTicks, std::int64_t ownTicks) noexcept
{
    if (! canHandOff())
        return true;

    handOff.processBefore (*header, *signal, buffer, sampleRate.load (std::memory_order_relaxed), untilTicks, ownTicks);
    // True also when the block passed dry.
    return true;
}

LateWatch::Verdict SandboxedPlugin::lookAtChunks (std::uint32_t nowMs, bool running) noexcept
{
    if (! running)
    {
        lateWatch.restart();
        return {};
    }
    return lateWatch.judge (handOff.getChunkCounts(), nowMs);
}

bool SandboxedPlugin::isAnswered() const noexcept
{
    // Without a header there is nothing to wait for, so it counts as answered.
    return header == nullptr || handOff.isAnswered (*header);
}

void SandboxedPlugin::awaitAnswer (std::int64_t untilTicks) noexcept
{
    if (header != nullptr)
        handOff.awaitAnswer (*header, untilTicks);
}

// Charges the time and samples since the last call that reported. Unless it returns reported,
// ticks and samples are left unwritten.
SandboxHealth::WorkerTime SandboxedPlugin::takeWorkerTime (std::int64_t& ticks, int& samples) noexcept
{
    if (header == nullptr)
        return WorkerTime::unknown;

    const auto ack = header->ack.load (std::memory_order_acquire);
    if (ack == chargedAck)
        return WorkerTime::nothingNew;

    // Unsigned, so the difference stays right when the total wraps around.
    const auto total = header->busyMicros.load (std::memory_order_relaxed);
    // For example, a charged total of 4294967290 and a new one of 10 give 16 microseconds, which
    // is 16000 ticks of a nanosecond clock.
    const auto micros = (std::int64_t) (std::uint32_t) (total - chargedMicros);
    const auto answered = handOff.samplesAnsweredThrough (ack);
    samples = (int) (std::uint32_t) (answered - chargedSamples);
    chargedAck = ack;
    chargedMicros = total;
    chargedSamples = answered;
    ticks = micros * platform::clockTicksPerSecond() / 1000000;
    return WorkerTime::reported;
}

// A missing, refused or damaged reply falls back to the last good state, which is empty before the
// first one. The lock is not held during the request, so copyLastState() need not wait for the
// worker.
void SandboxedPlugin::getStateInformation (juce::MemoryBlock& destination)
{
    if (! hasFailed() && process != nullptr)
    {
        const auto reply = process->call (juce::ValueTree (msg::getState), timeout::request);
        if (reply.isValid() && (bool) reply.getProperty (prop::ok, false))
        {
            // The worker hosts another maker's code: a forged length must not
            // make this process allocate. A damaged reply keeps the last state.
            auto decoded = reading::decodeState (reply[prop::data].toString(), std::numeric_limits<size_t>::max());
            if (! decoded.damaged)
            {
                const juce::ScopedLock sl (stateLock);
                lastState = std::move (decoded.bytes);
            }
        }
    }

    const juce::ScopedLock sl (stateLock);
    destination = lastState;
}

void SandboxedPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    if (hasFailed() || process == nullptr)
        return;

    juce::ValueTree request (msg::setState);
    // A negative size counts as empty.
    request.setProperty (prop::data, juce::MemoryBlock (data, (size_t) juce::jmax (0, sizeInBytes)).toBase64Encoding(), nullptr);
    const auto reply = process->call (request, timeout::request);
    if (reply.isValid())
        applyLatencyFrom (reply);
    else
        noteNoReply();
}

void SandboxedPlugin::processorLayoutsChanged()
{
    if (sideChannels < 1 || process == nullptr || hasFailed())
        return;

    const bool sideEnabled = getBusCount (true) >= 2 && getChannelCountOfBus (true, 1) > 0;
    const int wanted = sideEnabled ? sideChannels : 0;
    // A layout change that leaves the side-chain as it was costs no request.
    if (wanted == sideActive)
        return;

    sideActive = wanted;
    juce::ValueTree request (msg::sidechain);
    request.setProperty (prop::value, wanted, nullptr);
    const auto reply = process->call (request, timeout::request);
    if (reply.isValid())
        applyLatencyFrom (reply);
    else
        noteNoReply();
}

bool SandboxedPlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // With two side channels, a side bus of 0 (off) or 2 passes and one of 1 is refused.
    if (layout.inputBuses.size() > 1 && layout.inputBuses[1].size() > 0 && layout.inputBuses[1].size() != sideChannels)
        return false;

    const int ins = layout.inputBuses.isEmpty() ? 0 : layout.inputBuses[0].size();
    const int outs = layout.outputBuses.isEmpty() ? 0 : layout.outputBuses[0].size();
    return ins == numIns && outs == numOuts;
}
} // namespace cindral::sandbox
