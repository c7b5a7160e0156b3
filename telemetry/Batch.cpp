/*
 * Gathers crash report files and queued usage lines into one JSON body and posts it, with a stamp
 * per product that spaces the attempts a day apart. sendNow applies the consent, checks the stamp,
 * has makeBatch fill a Batch, stamps, posts, and after a 200 uses the lines and files noted in
 * that Batch to remove what went out. The queue is read and later rewritten under
 * detail::fileLock(), which is released in between, so the request does not hold it.
 */
#include "telemetry/Batch.h"

#include "telemetry/Files.h"
#include "telemetry/Paths.h"
#include "telemetry/Queue.h"
#include "telemetry/Service.h"
#include "telemetry/Upload.h"
#include "reading/Numbers.h"
#include "reading/Reading.h"

#include <algorithm>
#include <mutex>

namespace halvo::telemetry
{
namespace
{
    // Times in seconds since 1970 read from files: the end of the year 9999
    // bounds them well before any conversion could overflow.
    constexpr juce::int64 latestTime = 253402300799;

    juce::Array<juce::File> reportsIn (const juce::File& folder, const juce::String& appId)
    {
        juce::Array<juce::File> reports;
        if (folder.isDirectory())
            reports = folder.findChildFiles (juce::File::findFiles, false, "crash-" + appId + "-*.json");

        // Oldest crash first; the names carry the time after a fixed prefix.
        std::sort (reports.begin(), reports.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        return reports;
    }

    struct Budget
    {
        juce::int64 used = 0;
        juce::Array<juce::var> events;
    };

    // A report that does not fit stays on disk for a later batch, and a smaller one after it may
    // still be taken.
    void pickUpReport (const juce::File& file, Budget& budget, Batch& batch)
    {
        const auto read = cindral::reading::jsonFromFile (file, cindral::reading::limits::telemetryFile);
        if (! cindral::reading::isObject (read.value))
        {
            file.deleteFile();
            return;
        }

        const auto& report = read.value;
        // The var only refers to the object, so setting "start" here also changes report, and the
        // length measured below includes it.
        auto* object = report.getDynamicObject();
        if (object->hasProperty ("at"))
            object->setProperty ("start", detail::utcText (cindral::reading::integer64Or (object->getProperty ("at"), 0, latestTime, 0)));

        const auto length = (juce::int64) detail::byteLength (detail::oneLineJson (report));
        if (budget.used + length > batchBudgetBytes)
            return;

        budget.used += length + 2;
        budget.events.add (report);
        batch.files.add (file);
    }

    juce::int64 readStamp (const juce::String& appId)
    {
        const auto file = stampFile (appId);
        if (! file.existsAsFile())
            return 0;

        // Anything unreadable reads as 0, which makes an upload due.
        return cindral::reading::integer64Or (file.loadFileAsString(), 0, latestTime, 0);
    }

    void writeStamp (const juce::String& appId)
    {
        const auto file = stampFile (appId);
        if (file.getParentDirectory().createDirectory().wasOk())
            detail::replaceFileAtomically (file, juce::String (detail::nowSeconds()));
    }

    void removeSentLines (const juce::String& appId, const juce::StringArray& sent)
    {
        // Held from the read to the rewrite; an event this process queued in between would
        // otherwise be lost.
        const std::lock_guard<std::mutex> guard (detail::fileLock());
        const auto queue = queueFile (appId);

        // Events appended while the request was in flight are in the file now;
        // each sent line removes exactly one equal line and nothing else.
        auto unmatched = sent;
        juce::StringArray remaining;
        for (const auto& line : detail::readQueueLines (queue))
        {
            // With A and A sent and A, B, A, A in the file, the first two A lines are dropped and
            // B, A remain.
            const auto index = unmatched.indexOf (line);
            if (index >= 0)
                unmatched.remove (index);
            else
                remaining.add (line);
        }

        detail::rewriteQueue (queue, remaining);
    }
} // namespace

bool dueToSend (const juce::String& appId)
{
    const auto stamp = readStamp (appId);
    // Counted in whole seconds: 86399 after the stamp is still too early, 86400 is due. A stamp of
    // 0, from a missing or unreadable file, is due at once.
    return stamp <= 0 || detail::nowSeconds() - stamp > 86399;
}

juce::Array<juce::File> crashReports (const juce::String& appId)
{
    return reportsIn (crashFolder(), appId);
}

juce::Array<juce::File> approvedCrashReports (const juce::String& appId)
{
    return reportsIn (approvedCrashFolder(), appId);
}

void makeBatch (const juce::String& appId, const Consent& consent, Batch& batch)
{
    Budget budget;
    // Room for the body around the events: a 36-character id starts used at 100, so a first event
    // may take up to 262042 bytes. A 1000-byte event brings used to 1102.
    budget.used = consent.deviceId.length() + 64;

    if (consent.crash)
        for (const auto& file : crashReports (appId))
            pickUpReport (file, budget, batch);

    // Taken whatever consent.crash says, because the user approved these one by one.
    for (const auto& file : approvedCrashReports (appId))
        pickUpReport (file, budget, batch);

    if (consent.usage)
    {
        const std::lock_guard<std::mutex> guard (detail::fileLock());

        // Lines are taken in the order read, up to the first that does not fit, so none is sent
        // ahead of an older one.
        for (const auto& line : detail::readQueueLines (queueFile (appId)))
        {
            const auto length = (juce::int64) detail::byteLength (line);
            if (budget.used + length > batchBudgetBytes)
                break;

            // A damaged line goes with the batch so that it cannot block the queue.
            batch.lines.add (line);

            const auto event = cindral::reading::jsonFromText (line, cindral::reading::limits::telemetryFile).value;
            if (cindral::reading::isObject (event))
            {
                budget.used += length + 2;
                budget.events.add (event);
            }
        }
    }

    // json stays empty here even if lines or files were collected; sendNow then returns before
    // stamping or removing them.
    if (budget.events.isEmpty() || consent.deviceId.isEmpty())
        return;

    auto* body = new juce::DynamicObject();
    body->setProperty ("v", 1);
    body->setProperty ("deviceId", consent.deviceId);
    body->setProperty ("events", budget.events);
    batch.json = detail::oneLineJson (juce::var (body));
}

int sendNow (const juce::String& appId)
{
    const auto consent = readConsent();
    // Done before the due check, so the usage flag and the crash reporter follow the consent on
    // each call, not only when an upload is due.
    detail::applyConsent (consent);

    if (! dueToSend (appId))
        return -1;

    Batch batch;
    makeBatch (appId, consent, batch);
    if (batch.json.isEmpty())
        return -1;

    // Stamped before the request: a failed upload waits a day instead of
    // being retried at every look.
    writeStamp (appId);

    const auto status = detail::postJson (serviceAddress() + "telemetry/batch", batch.json, uploadTimeoutMs());
    if (status != 200)
        return status;

    removeSentLines (appId, batch.lines);

    for (const auto& file : batch.files)
        file.deleteFile();

    return 200;
}
} // namespace halvo::telemetry
