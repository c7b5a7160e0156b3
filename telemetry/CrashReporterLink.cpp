#include "telemetry/CrashReporterLink.h"

#include "telemetry/SystemInfo.h"

#include <mutex>

namespace halvo::telemetry
{
namespace
{
    std::mutex& linkLock()
    {
        static std::mutex lock;
        return lock;
    }

    CrashReporterLink& currentLink()
    {
        static CrashReporterLink link;
        return link;
    }
} // namespace

void connectCrashReporter (CrashReporterLink link)
{
    const std::lock_guard<std::mutex> guard (linkLock());
    currentLink() = std::move (link);
}

namespace detail
{
    void setCrashReporterEnabled (bool enabled)
    {
        // The sender thread applies consent too, so the call is made under the lock
        // rather than on a copy that a concurrent connect could leave stale.
        const std::lock_guard<std::mutex> guard (linkLock());
        if (currentLink().setEnabled)
            currentLink().setEnabled (enabled);
    }

    void installCrashReporter (const juce::String& appId, const juce::String& version,
                               const SystemInfo& system, const juce::File& folder)
    {
        const std::lock_guard<std::mutex> guard (linkLock());
        if (currentLink().install)
            currentLink().install (appId, version, system, folder);
    }
} // namespace detail
} // namespace halvo::telemetry
