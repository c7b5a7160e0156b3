/*
 * Derives each telemetry location from one root, so redirecting supportFolder() moves the queue,
 * session file, stamp, crash reports and consent together.
 */
#include "telemetry/Paths.h"

#include "platform/Folders.h"

#include <cstdlib>

namespace halvo::telemetry
{
juce::File supportFolder()
{
    // Read afresh on each call. getChildFile() returns an absolute path as it is, so "/tmp/x"
    // ignores the working directory.
    if (const char* value = std::getenv ("HALVO_AUDIO_SUPPORT_DIR"); value != nullptr && *value != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (value));

    return platform::applicationSupportFolder().getChildFile ("Halvo Audio");
}

juce::File telemetryFolder()                          { return supportFolder().getChildFile ("telemetry"); }
juce::File crashFolder()                              { return telemetryFolder().getChildFile ("crashes"); }
juce::File approvedCrashFolder()                      { return crashFolder().getChildFile ("approved"); }
// The product id keeps products sharing the folder apart: "mixer" gives "queue-mixer.jsonl".
juce::File queueFile (const juce::String& appId)      { return telemetryFolder().getChildFile ("queue-" + appId + ".jsonl"); }
juce::File sessionFile (const juce::String& appId)    { return telemetryFolder().getChildFile ("session-" + appId + ".json"); }
juce::File stampFile (const juce::String& appId)      { return telemetryFolder().getChildFile ("sent-" + appId + ".txt"); }
// Beside the telemetry folder, not inside it, so clearing that folder keeps the user's answer.
juce::File consentFile()                              { return supportFolder().getChildFile ("privacy.json"); }
} // namespace halvo::telemetry
