#include "ui/main/PluginHealth.h"

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "engine/SandboxHealth.h"
#include "platform/Clock.h"
#include "sandbox/SandboxedPlugin.h"

#include <algorithm>

namespace cindral
{
namespace
{
/** What a sandboxed plug-in's own wait allows of the engine's block. */
float ownWaitShare (const AudioEngine& engine)
{
    const double rate = juce::jmax (1.0, engine.sampleRate.load());
    const int n = juce::jmax (1, engine.blockSize.load());
    const double wait = platform::ticksToSeconds (SandboxWaits::ownWaitFor (n, rate));
    return (float) (wait * rate / n);
}

struct LateOne
{
    InsertSlot* slot;
    sandbox::SandboxedPlugin* proxy;
};
} // namespace

HealthSweep sweepPluginHealth (AudioEngine& engine)
{
    HealthSweep found;
    const auto nowMs = juce::Time::getMillisecondCounter();
    std::vector<LateOne> late;
    for (const int id : engine.getAllChainIds())
    {
        auto* chain = engine.chainFor (id);
        if (chain == nullptr)
            continue;

        // Only this thread edits chains, so the list cannot change under the walk;
        // the bound is read afresh all the same, as a shrinking list must end it.
        for (int index = 0; index < chain->getNumSlots(); ++index)
        {
            auto* slot = chain->getSlot (index);
            if (slot == nullptr || slot->sandboxed == nullptr)
                continue;
            auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get());
            if (proxy == nullptr)
                continue;

            auto* process = proxy->getProcess();
            const bool stalled = proxy->isStalled();
            const bool failed = proxy->hasFailed() || stalled;
            const bool notRunning = process == nullptr || ! process->isRunning();

            if ((failed || notRunning) && ! slot->faulted.load())
            {
                slot->setFault (stalled ? fault::Reason::sandboxStalled : fault::Reason::sandboxCrashed);
                ++found.newlyFaulted;
            }

            // A worker that answers, but too late to be heard, leaves its
            // audio dry as surely as one that stopped: the strip says so.
            // One left too little time by the plug-ins before it is not at
            // fault: it keeps its place, and the user is told what mends it.
            const bool running = ! slot->faulted.load() && ! slot->bypassed.load();
            if (! failed && ! notRunning)
            {
                const auto verdict = proxy->lookAtChunks (nowMs, running);
                if (verdict.missesMost)
                    late.push_back ({ slot, proxy });
                else if (verdict.cutOften)
                {
                    found.dryForTime.push_back ({ slot->uid, proxy->getName(), engine.chainName (id) });
                }
            }

            if (failed && process != nullptr && process->isRunning())
            {
                // stop() marks the worker dead before it ends it and wakes any
                // request waiting for a reply, so a later sweep sees it gone.
                process->stop();
                ++found.workersStopped;
            }
        }
    }

    // A plug-in too slow for its wait takes cores the others needed: on a
    // small machine they are late beside it, and would be bypassed with it.
    std::vector<float> shares;
    for (const auto& l : late)
        shares.push_back (l.slot->cpuLoad.load());
    const auto told = sandbox::LateWatch::toldOfLateness (shares, ownWaitShare (engine));
    for (size_t i = 0; i < late.size(); ++i)
    {
        if (told[i])
        {
            late[i].slot->setFault (fault::Reason::tooMuchCpu);
            ++found.tooLate;
        }
        else
        {
            late[i].proxy->lookAtChunks (nowMs, false);
        }
    }

    found.latencyChanged = engine.followSandboxedLatencies();
    return found;
}

namespace
{
/** "A", "A and B", "A, B and C". */
juce::String listed (const juce::StringArray& items)
{
    juce::String text;
    for (int i = 0; i < items.size(); ++i)
        text << (i == 0 ? "" : i == items.size() - 1 ? " and " : ", ") << items[i];
    return text;
}
} // namespace

DryNoticeText dryForTimeText (const std::vector<DryForTime>& dry)
{
    juce::StringArray chains, plugins;
    for (const auto& d : dry)
        chains.addIfNotAlreadyThere (d.chain);

    DryNoticeText text;
    if (chains.size() == 1)
    {
        for (const auto& d : dry)
            plugins.add (d.plugin);
        text.title = chains[0] + " needs more time than the buffer gives";
    }
    else
    {
        for (const auto& d : dry)
            plugins.add (d.plugin + " on " + d.chain);
        text.title = "These chains need more time than the buffer gives";
    }
    text.detail = listed (plugins) + (plugins.size() == 1 ? " plays" : " play")
                + " dry. A larger buffer or fewer sandboxed plug-ins in series mends it.";
    return text;
}

std::optional<DryNoticeText> DryForTimeNotice::update (const std::vector<DryForTime>& found)
{
    bool anyNew = false;
    for (const auto& d : found)
    {
        auto known = std::find_if (told.begin(), told.end(), [&] (const Told& t) { return t.uid == d.uid; });
        if (known == told.end())
        {
            told.push_back ({ d.uid, -1 });
            anyNew = true;
        }
        else
        {
            known->sweepsSince = -1;
        }
    }

    for (auto& t : told)
        ++t.sweepsSince;
    told.erase (std::remove_if (told.begin(), told.end(), [] (const Told& t) { return t.sweepsSince >= forgetAfterSweeps; }),
                told.end());

    if (! anyNew)
        return std::nullopt;
    return dryForTimeText (found);
}
} // namespace cindral
