/*
 * Gives telemetry two callbacks, one that switches crash reports on or off and one that installs
 * the handlers, so telemetry chooses when each runs.
 */
#include "app/core/CrashReporterConnection.h"

#include "app/core/CrashReporter.h"
#include "telemetry/CrashReporterLink.h"
#include "telemetry/SystemInfo.h"

namespace cindral::shell
{
void connectCrashReporter()
{
    halvo::telemetry::CrashReporterLink link;
    link.setEnabled = [] (bool enabled) { halvo::crash::setEnabled (enabled); };
    link.install = [] (const juce::String& appId, const juce::String& version,
                       const halvo::telemetry::SystemInfo& system, const juce::File& folder)
    {
        const auto ownModule = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
        // The raw pointers, some into temporaries, stay valid only until this call returns; that
        // is enough because install() copies the texts.
        halvo::crash::install (appId.toRawUTF8(), version.toRawUTF8(), system.os.toRawUTF8(),
                               system.osVersion.toRawUTF8(), system.cpu.toRawUTF8(),
                               folder.getFullPathName().toRawUTF8(), ownModule.toRawUTF8());
    };
    halvo::telemetry::connectCrashReporter (std::move (link));
}
} // namespace cindral::shell
