#include "engine/InsertChain.h"

#include <chrono>
#include <thread>

namespace cindral
{
namespace
{
int storedChannelCount (int requested)
{
    return requested >= 2 || requested < 0 ? 2 : juce::jmax (1, requested);
}

using Layout = juce::AudioProcessor::BusesLayout;

bool applyIfSupported (juce::AudioProcessor& plugin, const Layout& layout)
{
    return plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout);
}

bool tryMainBuses (juce::AudioProcessor& plugin, const juce::AudioChannelSet& set)
{
    auto layout = plugin.getBusesLayout();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    return applyIfSupported (plugin, layout);
}

bool trySidechain (juce::AudioProcessor& plugin, const juce::AudioChannelSet& set)
{
    auto layout = plugin.getBusesLayout();
    layout.inputBuses.getReference (1) = set;
    return applyIfSupported (plugin, layout);
}

void releasePlugin (InsertSlot* slot)
{
    if (slot != nullptr && slot->plugin != nullptr)
        slot->plugin->releaseResources();
}
} // namespace

InsertChain::InsertChain (int channels)
    : busChannels (storedChannelCount (channels))
{
    // The working buffers come with the first plug-in (sizeBuffers): most of
    // the 137 chains never hold one, and zeroing them all cost start-up.
    audio.midi.ensureSize (256);
    published.store (&plans[0]);
}

InsertChain::~InsertChain()
{
    clearInserts();
}

//==============================================================================
void InsertChain::waitForAudioToLeave() const
{
    // The swap (or flag store) before this call and the audio thread's entry
    // count are both sequentially consistent: either the call now in flight
    // was counted here, or it will see what was just published.
    const auto entered = audioEntered.load (std::memory_order_seq_cst);
    for (int spins = 0; (std::int32_t) (audioLeft.load (std::memory_order_acquire) - entered) < 0; ++spins)
    {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

void InsertChain::publish (const InsertSlot* leaveOut)
{
    const juce::ScopedLock sl (editLock);
    auto* current = published.load();
    auto* next = current == &plans[0] ? &plans[1] : &plans[0];

    next->count = 0;
    for (auto& slot : owned)
        if (slot.get() != leaveOut && next->count < maxSlots)
            next->slots[(size_t) next->count++] = slot.get();

    publishedSlots.store (next->count, std::memory_order_seq_cst);
    published.store (next, std::memory_order_seq_cst);
    waitForAudioToLeave();

    // The replaced plan is now free for the next edit; it never held ownership.
    current->count = 0;
    current->slots.fill (nullptr);
}

int InsertChain::indexOf (const InsertSlot& slot) const
{
    for (size_t i = 0; i < owned.size(); ++i)
        if (owned[i].get() == &slot)
            return (int) i;
    return -1;
}

void InsertChain::reprepare (InsertSlot& slot)
{
    publish (&slot);
    if (prepared.load())
        prepareSlot (slot, sampleRate.load(), blockSize.load(), busChannels.load());
    publish();
}

//==============================================================================
void InsertChain::clearInserts()
{
    std::vector<std::unique_ptr<InsertSlot>> taken;
    {
        const juce::ScopedLock sl (editLock);
        taken.swap (owned);
        publish();
    }

    for (auto& slot : taken)
        releasePlugin (slot.get());

    while (! taken.empty())
        taken.pop_back();
}

void InsertChain::setBusChannels (int requested)
{
    const int wanted = storedChannelCount (requested);
    const juce::ScopedLock sl (editLock);
    if (busChannels.load() == wanted)
        return;

    busChannels.exchange (wanted);
    if (! prepared.load())
        return;

    // One plug-in at a time: the rest of the chain keeps sounding, and the
    // processing folds a plug-in still on the old width onto the new one.
    std::vector<InsertSlot*> toPrepare;
    for (auto& slot : owned)
        toPrepare.push_back (slot.get());
    for (auto* slot : toPrepare)
        if (slot->plugin != nullptr)
            reprepare (*slot);
}

bool InsertChain::setSidechain (InsertSlot& slot, bool on)
{
    const juce::ScopedLock sl (editLock);
    if (indexOf (slot) < 0 || slot.plugin == nullptr || ! slot.hasSidechainBus)
        return false;
    if (slot.sidechainOn == on)
        return true;

    publish (&slot);
    slot.sidechainOn = on;
    slot.playing = {};
    if (prepared.load())
        prepareSlot (slot, sampleRate.load(), blockSize.load(), busChannels.load());
    publish();
    return true;
}

void InsertChain::prepareSlot (InsertSlot& slot, double rate, int block, int channels)
{
    auto* plugin = slot.plugin.get();
    if (plugin == nullptr)
        return;

    plugin->releaseResources();

    const auto layout = plugin->getBusesLayout();
    if (! layout.inputBuses.isEmpty() && ! layout.outputBuses.isEmpty())
    {
        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();
        const auto& first = channels == 1 ? mono : stereo;
        const auto& second = channels == 1 ? stereo : mono;
        if (! tryMainBuses (*plugin, first))
            tryMainBuses (*plugin, second);

        slot.hasSidechainBus = plugin->getBusCount (true) >= 2;
        slot.sidechainChannels = 0;

        if (slot.hasSidechainBus)
        {
            if (! slot.ownSidechainLayoutKnown)
            {
                slot.ownSidechainLayout = plugin->getChannelLayoutOfBus (true, 1);
                slot.ownSidechainLayoutKnown = true;
            }

            if (! slot.sidechainOn)
            {
                if (plugin->getChannelLayoutOfBus (true, 1) != slot.ownSidechainLayout)
                    trySidechain (*plugin, slot.ownSidechainLayout);
            }
            else if (trySidechain (*plugin, stereo) || trySidechain (*plugin, mono))
            {
                slot.sidechainChannels = plugin->getChannelCountOfBus (true, 1);
            }
        }
    }

    plugin->setNonRealtime (false);
    plugin->setRateAndBufferSizeDetails (rate, block);
    plugin->prepareToPlay (rate, block);

    // Some hosts size their inner buffers on a plug-in's first block (JUCE's
    // VST3 host among them): that block is played here, silent and at the
    // width the audio thread will use, so that the audio thread never meets a
    // plug-in that has not run yet. A worker plays its blocks in its own
    // process, so a sandboxed plug-in has nothing to do here.
    if (slot.sandboxed == nullptr)
    {
        const int width = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> silence (width, juce::jmax (1, block));
        silence.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (silence, midi);
    }
}

void InsertChain::addInsert (std::unique_ptr<InsertSlot> slot, int position)
{
    jassert (slot != nullptr);
    if (slot == nullptr)
        return;

    const juce::ScopedLock sl (editLock);
    if ((int) owned.size() >= maxSlots)
        return;  // never visible to the audio thread: destroyed here with its plug-in

    // Prepared before the swap, while the chain keeps playing its old list.
    const bool isPrepared = prepared.load();
    if (isPrepared)
        prepareSlot (*slot, sampleRate.load(), blockSize.load(), busChannels.load());
    sizeBuffers();

    const int count = (int) owned.size();
    const int at = position < 0 || position > count ? count : position;
    owned.insert (owned.begin() + at, std::move (slot));
    publish();
}

std::unique_ptr<InsertSlot> InsertChain::removeInsert (int index)
{
    std::unique_ptr<InsertSlot> taken;
    {
        const juce::ScopedLock sl (editLock);
        if (index < 0 || index >= (int) owned.size())
            return {};
        taken = std::move (owned[(size_t) index]);
        owned.erase (owned.begin() + index);
        publish();
    }

    releasePlugin (taken.get());
    return taken;
}

std::unique_ptr<InsertSlot> InsertChain::replaceInsert (int index, std::unique_ptr<InsertSlot> slot)
{
    if (slot == nullptr)
        return removeInsert (index);

    std::unique_ptr<InsertSlot> old;
    {
        const juce::ScopedLock sl (editLock);
        if (index < 0 || index >= (int) owned.size())
            return slot;

        if (prepared.load())
            prepareSlot (*slot, sampleRate.load(), blockSize.load(), busChannels.load());

        old = std::move (owned[(size_t) index]);
        owned[(size_t) index] = std::move (slot);
        publish();
    }

    releasePlugin (old.get());
    return old;
}

void InsertChain::moveInsert (int from, int to)
{
    const juce::ScopedLock sl (editLock);
    const int count = (int) owned.size();
    if (from == to || from < 0 || from >= count)
        return;

    const int target = juce::jlimit (0, count - 1, to);
    auto moving = std::move (owned[(size_t) from]);
    owned.erase (owned.begin() + from);
    owned.insert (owned.begin() + target, std::move (moving));
    publish();
}

void InsertChain::prepare (double rate, int block)
{
    const juce::ScopedLock sl (editLock);

    // Unprepared first, so the audio thread passes the chain and leaves the
    // buffers and plug-ins alone while they change.
    prepared.store (false, std::memory_order_seq_cst);
    waitForAudioToLeave();

    sampleRate.store (rate > 0.0 ? rate : 48000.0);
    blockSize.store (juce::jmax (1, block));
    const int samples = blockSize.load();

    if (! owned.empty())
        sizeBuffers();

    for (auto& slot : owned)
        prepareSlot (*slot, sampleRate.load(), samples, busChannels.load());

    prepared.store (true, std::memory_order_seq_cst);
}

void InsertChain::sizeBuffers()
{
    // Only the plug-ins use these buffers, so the audio thread cannot be in
    // them while the chain is empty (every edit publishes and waits for it to
    // leave) nor while it is unprepared: that is when they change. A smaller
    // block keeps the memory it has, so a device's block after the start's
    // 512 samples allocates nothing.
    const int samples = blockSize.load();
    jassert (owned.empty() || ! prepared.load() || audio.scratch.getNumSamples() == samples);
    if (audio.scratch.getNumChannels() != scratchChannels || audio.scratch.getNumSamples() != samples)
    {
        audio.scratch.setSize (scratchChannels, samples, false, false, true);
        audio.scratch.clear();
    }
    if (audio.dry.getNumChannels() != 2 || audio.dry.getNumSamples() != samples)
    {
        audio.dry.setSize (2, samples, false, false, true);
        audio.dry.clear();
    }
}

void InsertChain::release()
{
    const juce::ScopedLock sl (editLock);
    prepared.store (false, std::memory_order_seq_cst);
    waitForAudioToLeave();

    for (auto& slot : owned)
        releasePlugin (slot.get());
}

int InsertChain::getNumSlots() const
{
    const juce::ScopedLock sl (editLock);
    return (int) owned.size();
}

InsertSlot* InsertChain::getSlot (int index) const
{
    const juce::ScopedLock sl (editLock);
    return index >= 0 && index < (int) owned.size() ? owned[(size_t) index].get() : nullptr;
}

int InsertChain::getLatencySamples() const
{
    if (fxOff.load())
        return 0;

    const juce::ScopedLock sl (editLock);
    int total = 0;
    for (auto& slot : owned)
        total += slot->activeLatencySamples();
    return total;
}
} // namespace cindral
