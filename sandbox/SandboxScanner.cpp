/*
 * Turns each file the plug-in list asks about into a scan request for a worker process, and
 * rebuilds plug-in descriptions from the XML-shaped children of its reply.
 */
#include "sandbox/SandboxScanner.h"

#include "sandbox/Protocol.h"

namespace cindral::sandbox
{
SandboxScanner::SandboxScanner (int timeoutMs) : scanTimeoutMs (timeoutMs) {}

SandboxScanner::~SandboxScanner() = default;

bool SandboxScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                         juce::OwnedArray<juce::PluginDescription>& result,
                                         const juce::String& fileOrIdentifier)
{
    if (process == nullptr || ! process->isRunning())
    {
        process.reset();
        auto fresh = std::make_unique<SandboxProcess>();
        juce::String ignored;
        if (! fresh->launch (ignored))
        {
            // Without a worker the scan still has to work: examine it here.
            format.findAllTypesForFile (result, fileOrIdentifier);
            // True even if nothing was found, so a failed launch is not held against the file.
            return true;
        }
        process = std::move (fresh);
    }

    juce::ValueTree request (msg::scan);
    request.setProperty (prop::format, format.getName(), nullptr)
           .setProperty (prop::file, fileOrIdentifier, nullptr);

    const auto reply = process->call (request, scanTimeoutMs);
    if (! reply.isValid())
    {
        // After a time-out the worker may still count as running, so the check above would reuse
        // it while it is stuck on this file.
        process.reset();
        return false;
    }

    for (const auto& child : reply)
    {
        if (auto xml = child.createXml())
        {
            auto description = std::make_unique<juce::PluginDescription>();
            // Ownership passes to result only once the XML has loaded; otherwise the description
            // is deleted here.
            if (description->loadFromXml (*xml))
                result.add (description.release());
        }
    }
    // A valid reply without children also ends here, as a file examined but holding no plug-ins.
    return true;
}

void SandboxScanner::scanFinished()
{
    process.reset();
}
} // namespace cindral::sandbox
