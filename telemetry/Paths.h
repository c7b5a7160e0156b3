#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** The folder that every product of the maker shares: HALVO_AUDIO_SUPPORT_DIR
    when set and not empty (a relative value is taken against the working
    directory), otherwise "Halvo Audio" in the user's application data folder.
    None of these functions touches the disk. */
juce::File supportFolder();

/** supportFolder() / "telemetry". */
juce::File telemetryFolder();

/** Crash reports waiting for the crash-report consent: telemetry / "crashes". */
juce::File crashFolder();

/** Crash reports the user approved one by one: crashes / "approved". */
juce::File approvedCrashFolder();

/** telemetry / "queue-<appId>.jsonl": the usage event queue. */
juce::File queueFile (const juce::String& appId);

/** telemetry / "session-<appId>.json": the running session's last summary. */
juce::File sessionFile (const juce::String& appId);

/** telemetry / "sent-<appId>.txt": Unix time of the last upload attempt. */
juce::File stampFile (const juce::String& appId);

/** supportFolder() / "privacy.json": the maker-wide consent record. */
juce::File consentFile();
} // namespace halvo::telemetry
