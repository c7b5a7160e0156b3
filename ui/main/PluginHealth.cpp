#include "ui/main/PluginHealth.h"

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "sandbox/SandboxedPlugin.h"

namespace cindral
{
HealthSweep sweepPluginHealth (AudioEngine& engine)
{
    HealthSweep found;
    const auto nowMs = juce::Time::getMillisecondCounter();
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
            const bool running = ! slot->faulted.load() && ! slot->bypassed.load();
            if (! failed && ! notRunning && proxy->missesMostChunks (nowMs, running))
            {
                slot->setFault (fault::Reason::tooMuchCpu);
                ++found.tooLate;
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

    found.latencyChanged = engine.followSandboxedLatencies();
    return found;
}
} // namespace cindral
