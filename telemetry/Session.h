#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace halvo::telemetry
{
/** The usage record of one run of the application.

    Feature code counts a use with Session::get().count ("scene_recall") and
    records an error with Session::get().error ("audio_device_failed"). Names
    and codes are 1 to 40 characters of a-z, 0-9 and '_'; anything else is
    ignored. Both calls do nothing, cheaply, unless the user agreed to share
    usage statistics and the application has opened the session. Message
    thread. */
class Session : public juce::Timer
{
public:
    /** The process-wide session, created on first use. */
    static Session& get();

    /** Adds one to the counter of a feature. */
    void count (const char* name);

    /** Queues an error event with this code at once. */
    void error (const char* code);

    /** The summary of the run so far: product, system, audio settings, start,
        duration and the feature counters. */
    juce::var summary() const;

    /** Re-reads the consent and applies it; counters are cleared when usage
        is off, so nothing from before can reach a later summary. */
    void consentChanged();

    //==============================================================================
    /** Start-up: applies the consent, installs the crash reporter, queues the
        summary a run that ended without shutdown left behind, and starts the
        five-minute rewrite of the session file. */
    void open (const juce::String& appId, const juce::String& version);

    /** The audio settings the summary reports; set at shutdown. */
    void setAudioSettings (double sampleRate, int bufferSize);

    /** Shutdown: queues the summary when usage may be shared, deletes the
        session file either way, and ignores every later count and error. */
    void close();

    /** True between open() and close(). */
    bool isOpen() const;

    /** Rewrites the session file with the current summary. */
    void timerCallback() override;

    static constexpr int rewriteIntervalMs = 300000;

    /** True when name is a valid counter name or error code. */
    static bool isValidName (const char* name);

    ~Session() override;

private:
    Session();

    // Kept out of this header, which feature code all over the program includes.
    struct Record;
    std::unique_ptr<Record> record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};
} // namespace halvo::telemetry
