/*
 * Routes one tempo or delay time to a plug-in parameter, as a request to the worker process for a
 * sandboxed plug-in and by a direct call for any other, with the result dropped on both routes.
 */
#include "model/TempoSend.h"

#include "engine/InsertSlot.h"
#include "sandbox/PluginControls.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxedPlugin.h"

namespace cindral
{
void sendTempoToPlugin (InsertSlot& slot, int param, double value, bool ms)
{
    // A negative index means no parameter was chosen, so there is nothing to set.
    if (slot.plugin == nullptr || param < 0)
        return;

    if (auto* sandboxed = dynamic_cast<sandbox::SandboxedPlugin*> (slot.plugin.get()))
    {
        auto* process = sandboxed->getProcess();
        if (sandboxed->hasFailed() || process == nullptr)
            return;

        juce::ValueTree request (sandbox::msg::setControlTo);
        request.setProperty (sandbox::prop::index, param, nullptr)
               .setProperty (sandbox::prop::value, value, nullptr)
               .setProperty (sandbox::field::ms, ms, nullptr);
        process->call (request, sandbox::timeout::request);
        return;
    }

    juce::String text;
    controls::setToNumberDirect (*slot.plugin, param, value, ms, text);
}
} // namespace cindral
