/*
 * Collects the usage of one run and hands it to the queue as JSON events. open() resets the
 * record, queues a leftover summary and starts the timer; count() then raises counters, while the
 * timer saves the summary so far to the session file. close() queues the final summary and deletes
 * that file, so one still present at the next open() is taken for a run that ended early. A
 * non-empty product id is what marks the session as open.
 */
#include "telemetry/Session.h"

#include "telemetry/Consent.h"
#include "telemetry/CrashReporterLink.h"
#include "telemetry/Files.h"
#include "telemetry/Paths.h"
#include "telemetry/Queue.h"
#include "telemetry/SystemInfo.h"
#include "reading/Reading.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace halvo::telemetry
{
Session& Session::get()
{
    static Session instance;
    return instance;
}

struct Session::Record
{
    // Set and cleared on the message thread only, read there without a lock.
    juce::String appId, version;
    // Wall-clock time for the reported start. The duration comes from startMs, a running
    // millisecond counter, so setting the computer's clock during a run does not distort it.
    juce::int64 start = 0;
    double startMs = 0;

    // Guarded: consent changes and shutdown touch them too.
    mutable std::mutex lock;
    std::map<std::string, int> counters;
    double sampleRate = 0;
    int bufferSize = 0;
};

Session::Session()
    : record (std::make_unique<Record>())
{
}

Session::~Session()
{
    stopTimer();
}

bool Session::isOpen() const
{
    return record->appId.isNotEmpty();
}

bool Session::isValidName (const char* name)
{
    if (name == nullptr)
        return false;

    const auto length = std::strlen (name);
    if (length == 0 || length > 40)
        return false;

    for (const char* c = name; *c != 0; ++c)
        if (! ((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;

    return true;
}

void Session::count (const char* name)
{
    // The tests come before the lock, so a refused count does not wait for it.
    if (! detail::usageFlag().load() || record->appId.isEmpty() || ! isValidName (name))
        return;

    const std::lock_guard<std::mutex> guard (record->lock);
    // A new name starts at 0 and becomes 1 here. The map copies the name, so the caller's text
    // need not outlive the call.
    ++record->counters[name];
}

void Session::error (const char* code)
{
    if (! detail::usageFlag().load() || record->appId.isEmpty() || ! isValidName (code))
        return;

    auto* event = new juce::DynamicObject();
    event->setProperty ("t", "error");
    event->setProperty ("product", record->appId);
    event->setProperty ("kind", "app");
    event->setProperty ("version", record->version);
    event->setProperty ("code", juce::String (code));
    // For an error, "start" is the moment it was recorded, not the start of the session.
    event->setProperty ("start", detail::utcText (detail::nowSeconds()));
    // The var takes shared ownership of the object, which is freed with the last reference.
    append (record->appId, juce::var (event));
}

juce::var Session::summary() const
{
    const auto system = systemInfo();

    auto* object = new juce::DynamicObject();
    object->setProperty ("t", "session");
    object->setProperty ("product", record->appId);
    object->setProperty ("kind", "app");
    object->setProperty ("version", record->version);
    object->setProperty ("os", system.os);
    if (system.osVersion.isNotEmpty())
        object->setProperty ("osVersion", system.osVersion);
    object->setProperty ("cpu", system.cpu);
    if (system.country.isNotEmpty())
        object->setProperty ("country", system.country);

    auto* features = new juce::DynamicObject();
    {
        const std::lock_guard<std::mutex> guard (record->lock);

        // Zero means the settings were not set, and the property is left out rather than sent as
        // 0.
        if (record->sampleRate > 0)
            object->setProperty ("sampleRate", (juce::int64) record->sampleRate);
        if (record->bufferSize > 0)
            object->setProperty ("bufferSize", record->bufferSize);

        // The names passed isValidName() in count(), so none is empty, which juce::Identifier
        // requires.
        for (const auto& [name, uses] : record->counters)
            features->setProperty (juce::Identifier (juce::String (name)), uses);
    }

    object->setProperty ("start", detail::utcText (record->start));
    // Whole seconds, cut off rather than rounded: 90500 ms give 90.
    object->setProperty ("durationSec",
                         (juce::int64) ((juce::Time::getMillisecondCounterHiRes() - record->startMs) / 1000.0));
    object->setProperty ("features", juce::var (features));
    return juce::var (object);
}

void Session::consentChanged()
{
    const auto consent = readConsent();
    detail::applyConsent (consent);

    if (! consent.usage)
    {
        const std::lock_guard<std::mutex> guard (record->lock);
        record->counters.clear();
    }
}

void Session::open (const juce::String& newAppId, const juce::String& newVersion)
{
    record->appId = newAppId;
    record->version = newVersion;
    record->start = detail::nowSeconds();
    record->startMs = juce::Time::getMillisecondCounterHiRes();

    {
        // A new run starts from nothing, also when an earlier one was closed
        // in this process.
        const std::lock_guard<std::mutex> guard (record->lock);
        record->counters.clear();
        record->sampleRate = 0;
        record->bufferSize = 0;
    }

    const auto consent = readConsent();
    detail::applyConsent (consent);

    detail::installCrashReporter (record->appId, record->version, systemInfo(), crashFolder());

    // A run that ended without its shutdown left its last five-minute summary.
    const auto leftover = sessionFile (record->appId);
    if (leftover.existsAsFile())
    {
        // Parsed before the file is deleted, and deleted before the event is queued: a crash in
        // between loses the summary instead of queuing it twice. The file goes even without
        // consent, and content that is not a JSON object is dropped.
        const auto parsed = cindral::reading::jsonFromFile (leftover, cindral::reading::limits::telemetryFile).value;
        leftover.deleteFile();

        if (consent.answered && consent.usage && cindral::reading::isObject (parsed))
            append (record->appId, parsed);
    }

    startTimer (rewriteIntervalMs);
}

void Session::setAudioSettings (double newSampleRate, int newBufferSize)
{
    const std::lock_guard<std::mutex> guard (record->lock);
    record->sampleRate = newSampleRate;
    record->bufferSize = newBufferSize;
}

void Session::close()
{
    stopTimer();

    if (record->appId.isEmpty())
        return;

    // Read again because the consent record is shared by all products, and another one may have
    // changed it since open().
    const auto consent = readConsent();
    detail::applyConsent (consent);

    if (consent.answered && consent.usage)
        append (record->appId, summary());

    sessionFile (record->appId).deleteFile();
    // Cleared last, as the summary and the file name above need the id. From here on count(),
    // error() and the timer do nothing, and a second close() returns early.
    record->appId = {};
}

void Session::timerCallback()
{
    if (record->appId.isEmpty() || ! detail::usageFlag().load())
        return;

    const auto file = sessionFile (record->appId);
    // The replacement needs an existing folder. If it fails, the previous summary stays in place
    // until the next tick tries again.
    if (file.getParentDirectory().createDirectory().wasOk())
        detail::replaceFileAtomically (file, detail::oneLineJson (summary()));
}
} // namespace halvo::telemetry
