#include "engine/InsertChain.h"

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
    : busChannels (storedChannelCount (channels)),
      scratch (scratchChannels, 512),
      dry (2, 512)
{
    scratch.clear();
    dry.clear();
    midi.ensureSize (256);
}

InsertChain::~InsertChain()
{
    clearInserts();
}

void InsertChain::clearInserts()
{
    std::vector<std::unique_ptr<InsertSlot>> taken;
    {
        const juce::ScopedLock sl (lock);
        taken.swap (slots);
    }

    for (auto& slot : taken)
        releasePlugin (slot.get());

    while (! taken.empty())
        taken.pop_back();
}

void InsertChain::setBusChannels (int requested)
{
    const int wanted = storedChannelCount (requested);
    const juce::ScopedLock sl (lock);
    if (busChannels.load() == wanted)
        return;

    busChannels.exchange (wanted);
    if (prepared)
        for (auto& slot : slots)
            prepareSlot (*slot, sampleRate, blockSize, wanted);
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
}

void InsertChain::addInsert (std::unique_ptr<InsertSlot> slot, int position)
{
    jassert (slot != nullptr);
    if (slot == nullptr)
        return;

    double rate;
    int block;
    bool isPrepared;
    {
        const juce::ScopedLock sl (lock);
        rate = sampleRate;
        block = blockSize;
        isPrepared = prepared;
    }

    if (isPrepared)
        prepareSlot (*slot, rate, block, busChannels.load());

    {
        const juce::ScopedLock sl (lock);
        if ((int) slots.size() < maxSlots)
        {
            const int count = (int) slots.size();
            const int at = position < 0 || position > count ? count : position;
            slots.insert (slots.begin() + at, std::move (slot));
            return;
        }
    }

    // Full: the slot never became visible to the audio thread; drop it here,
    // outside the lock, so that its destruction cannot hold the chain up.
    if (isPrepared)
        releasePlugin (slot.get());
    slot.reset();
}

std::unique_ptr<InsertSlot> InsertChain::removeInsert (int index)
{
    std::unique_ptr<InsertSlot> taken;
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int) slots.size())
            return {};
        taken = std::move (slots[(size_t) index]);
        slots.erase (slots.begin() + index);
    }

    releasePlugin (taken.get());
    return taken;
}

std::unique_ptr<InsertSlot> InsertChain::replaceInsert (int index, std::unique_ptr<InsertSlot> slot)
{
    if (slot == nullptr)
        return removeInsert (index);

    double rate;
    int block;
    bool isPrepared;
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int) slots.size())
            return slot;
        rate = sampleRate;
        block = blockSize;
        isPrepared = prepared;
    }

    if (isPrepared)
        prepareSlot (*slot, rate, block, busChannels.load());

    std::unique_ptr<InsertSlot> old;
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int) slots.size())
            return slot;
        old = std::move (slots[(size_t) index]);
        slots[(size_t) index] = std::move (slot);
    }

    releasePlugin (old.get());
    return old;
}

void InsertChain::moveInsert (int from, int to)
{
    const juce::ScopedLock sl (lock);
    const int count = (int) slots.size();
    if (from == to || from < 0 || from >= count)
        return;

    const int target = juce::jlimit (0, count - 1, to);
    auto moving = std::move (slots[(size_t) from]);
    slots.erase (slots.begin() + from);
    slots.insert (slots.begin() + target, std::move (moving));
}

void InsertChain::prepare (double rate, int block)
{
    const juce::ScopedLock sl (lock);
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockSize = juce::jmax (1, block);

    if (scratch.getNumChannels() != scratchChannels || scratch.getNumSamples() != blockSize)
    {
        scratch.setSize (scratchChannels, blockSize);
        scratch.clear();
    }
    if (dry.getNumChannels() != 2 || dry.getNumSamples() != blockSize)
    {
        dry.setSize (2, blockSize);
        dry.clear();
    }

    for (auto& slot : slots)
        prepareSlot (*slot, sampleRate, blockSize, busChannels.load());

    prepared = true;
}

void InsertChain::release()
{
    const juce::ScopedLock sl (lock);
    for (auto& slot : slots)
        releasePlugin (slot.get());
    prepared = false;
}

int InsertChain::getNumSlots() const
{
    const juce::ScopedLock sl (lock);
    return (int) slots.size();
}

InsertSlot* InsertChain::getSlot (int index) const
{
    const juce::ScopedLock sl (lock);
    return index >= 0 && index < (int) slots.size() ? slots[(size_t) index].get() : nullptr;
}

int InsertChain::getLatencySamples() const
{
    if (fxOff.load())
        return 0;

    const juce::ScopedLock sl (lock);
    int total = 0;
    for (auto& slot : slots)
        total += slot->activeLatencySamples();
    return total;
}
} // namespace cindral
