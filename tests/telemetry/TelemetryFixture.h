/*
 * Isolates each telemetry test by resetting state that belongs to the whole process: environment
 * variables, service address, upload timeout, usage flag and crash reporter link. The link's
 * callbacks capture the fixture and record into its crashCalls, so TearDown has to replace them
 * before the object is destroyed. Static helpers write files, make up crash reports and list the
 * keys of a JSON object for the tests.
 */
#pragma once

#include "telemetry/Consent.h"
#include "telemetry/CrashReporterLink.h"
#include "telemetry/Paths.h"
#include "telemetry/Service.h"
#include "telemetry/Session.h"
#include "telemetry/SystemInfo.h"

#include "tests/common/TestSupport.h"

#include "Receiver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace telemetry_testing
{
/** What the library told the crash reporter. */
struct CrashReporterCalls
{
    // Atomic, unlike installs, so a test may read it while the callback runs on another thread.
    std::atomic<int> enabledCalls { 0 };
    std::atomic<bool> enabled { false };
    juce::StringArray installs;   ///< "appId version os cpu folder"
};

/** Every test gets a fresh support folder, no consent, a crash reporter that
    only records, and a service address where nothing listens. */
class TelemetryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        support = testing_support::makeTempFolder ("support");
        setenv ("HALVO_AUDIO_SUPPORT_DIR", support.getFullPathName().toRawUTF8(), 1);
        unsetenv ("HALVO_CONNECT_SERVER");
        halvo::telemetry::setServiceAddress (refusingAddress());
        halvo::telemetry::setUploadTimeoutMs (halvo::telemetry::defaultUploadTimeoutMs);
        halvo::telemetry::detail::usageFlag().store (false);

        halvo::telemetry::connectCrashReporter ({
            [this] (bool on) { crashCalls.enabled = on; ++crashCalls.enabledCalls; },
            [this] (const juce::String& appId, const juce::String& version,
                    const halvo::telemetry::SystemInfo& system, const juce::File& folder)
            {
                crashCalls.installs.add (appId + " " + version + " " + system.os + " " + system.cpu + " "
                                         + folder.getFullPathName());
            } });
    }

    void TearDown() override
    {
        // Close comes first because it can still apply consent, which calls the crash callback and
        // sets the usage flag. The empty link and the cleared flag must therefore follow it.
        halvo::telemetry::Session::get().close();
        halvo::telemetry::connectCrashReporter ({});
        halvo::telemetry::detail::usageFlag().store (false);
    }

    static juce::File write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // The null line ending leaves the text as given, so a "\n" reaches the disk as one byte.
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    /** A finished crash report as the crash reporter writes it. */
    static juce::File crashReport (const juce::File& folder, const juce::String& appId,
                                   juce::int64 at, bool withAt = true)
    {
        // The time is always part of the name, as in "crash-pondera-1000-4242.json" for 1000, but
        // goes into the text only if withAt is set. A test can thus make a report that is dated by
        // its name alone.
        const auto name = "crash-" + appId + "-" + juce::String (at) + "-4242.json";
        juce::String text = "{\"t\": \"crash\", \"product\": \"" + appId + "\", \"kind\": \"app\"";
        if (withAt)
            text << ", \"at\": " << at;
        text << ", \"signal\": \"SIGSEGV\"}\n";
        return write (folder.getChildFile (name), text);
    }

    // Keys come in the order they are stored, which lets tests check the order as well. A value
    // that is not an object gives an empty list.
    static juce::StringArray keysOf (const juce::var& value)
    {
        juce::StringArray keys;
        if (auto* object = value.getDynamicObject())
            for (const auto& property : object->getProperties())
                keys.add (property.name.toString());
        return keys;
    }

    juce::File support;
    CrashReporterCalls crashCalls;
};
} // namespace telemetry_testing
