/*
 * Keeps the user's consent in a file and, while a write of it has failed, in a pending answer in
 * memory that readConsent lays over the file's choices. writeConsent stores an answer, deletes the
 * data it rules out, then sets this process's usage flag and crash reporter; retryPendingConsent
 * repeats a failed write later. fileLock() guards the files, and the pending answer has its own
 * lock. approveWaitingCrashReports calls readConsent with fileLock() held, so code holding the
 * pending lock must not take fileLock(), or two threads could deadlock.
 */
#include "telemetry/Consent.h"

#include "telemetry/CrashReporterLink.h"
#include "telemetry/Files.h"
#include "telemetry/Paths.h"
#include "reading/JsonText.h"
#include "reading/Numbers.h"
#include "reading/Reading.h"

#include <limits>

namespace halvo::telemetry
{
namespace
{
    // usage and crash count only while waiting is true; the flags are read and written under lock.
    struct PendingAnswer
    {
        std::mutex lock;
        bool waiting = false;
        bool usage = false;
        bool crash = false;
    };

    PendingAnswer& pendingAnswer()
    {
        static PendingAnswer pending;
        return pending;
    }

    void deleteMatching (const juce::File& folder, const juce::String& pattern)
    {
        if (! folder.isDirectory())
            return;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
            file.deleteFile();
    }

    void removeIfEmpty (const juce::File& folder)
    {
        // rmdir refuses a folder that still holds something, such as another
        // product's reports, which is exactly what must survive.
        if (folder.isDirectory())
            folder.deleteFile();
    }
} // namespace

static Consent readConsentFile()
{
    Consent consent;
    const auto file = consentFile();
    if (! file.existsAsFile())
        return consent;

    const auto parsed = cindral::reading::jsonFromFile (file, cindral::reading::limits::consent).value;
    if (! cindral::reading::isObject (parsed))
        return consent;
    auto* object = parsed.getDynamicObject();

    // Any JSON object counts as an answer; a choice missing from it reads as no.
    consent.answered = true;
    consent.usage = static_cast<bool> (object->getProperty ("usage"));
    consent.crash = static_cast<bool> (object->getProperty ("crash"));
    consent.askedAt = object->hasProperty ("askedAt") ? object->getProperty ("askedAt").toString() : juce::String();
    consent.deviceId = object->hasProperty ("deviceId") ? object->getProperty ("deviceId").toString() : juce::String();
    consent.policyVersion = cindral::reading::integerOr (object->getProperty ("policyVersion"),
                                                         std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max(), 0);
    return consent;
}

// askedAt and deviceId stay as the file has them. policyVersion is raised to at least 1, so 0
// becomes 1 and 3 stays 3.
static Consent withPendingAnswer (Consent consent)
{
    auto& pending = pendingAnswer();
    const std::lock_guard<std::mutex> guard (pending.lock);
    if (pending.waiting)
    {
        consent.answered = true;
        consent.usage = pending.usage;
        consent.crash = pending.crash;
        consent.policyVersion = juce::jmax (1, consent.policyVersion);
    }
    return consent;
}

Consent readConsent()
{
    return withPendingAnswer (readConsentFile());
}

void writeConsent (bool usage, bool crash)
{
    // Read before the write, since the crash report clean-up below depends on the previous answer.
    const auto old = readConsent();

    bool written = false;
    {
        const std::lock_guard<std::mutex> guard (detail::fileLock());
        // askedAt is renewed each time, while a device id is created only when something may be
        // shared.
        written = detail::writeFile (usage, crash, false, usage || crash);
    }

    {
        // A failed write must not let the old answer (perhaps a "yes") return
        // at the next read or start: the answer is held here and written again
        // at the sender's next tick.
        auto& pending = pendingAnswer();
        const std::lock_guard<std::mutex> guard (pending.lock);
        // A successful write also clears an older waiting answer, which would otherwise keep
        // overriding the new one.
        pending.waiting = ! written;
        pending.usage = usage;
        pending.crash = crash;
    }

    const auto telemetry = telemetryFolder();

    // The queue is deleted under the lock that removeSentLines holds from read to rewrite, so a
    // rewrite under way cannot bring deleted lines back.
    if (! usage)
    {
        // Every product of the maker shares the folder and the answer, so the
        // wildcards deliberately reach the other products' files as well.
        const std::lock_guard<std::mutex> guard (detail::fileLock());
        deleteMatching (telemetry, "queue-*.jsonl");
        deleteMatching (telemetry, "session-*.json");
    }

    // Reports are cleared when the answer goes from yes, or from none, to no. Repeating a no, say
    // to change only the usage choice, keeps the waiting reports, and the approved ones too unless
    // usage is off as well.
    if (! crash && (old.crash || ! old.answered))
    {
        deleteMatching (crashFolder(), "*.json");
        deleteMatching (crashFolder(), "*.part");
        deleteMatching (approvedCrashFolder(), "*.json");
    }

    if (! usage && ! crash)
    {
        deleteMatching (telemetry, "sent-*.txt");

        // Reports approved one by one would otherwise still be uploaded after
        // the user switched all sharing off and was told nothing waits.
        deleteMatching (approvedCrashFolder(), "*.json");

        removeIfEmpty (approvedCrashFolder());
        removeIfEmpty (crashFolder());
        removeIfEmpty (telemetry);
    }

    // Applied even if the write failed, so this process follows the new answer at once.
    detail::usageFlag().exchange (usage);
    detail::setCrashReporterEnabled (crash);
}

namespace detail
{
    std::atomic<bool>& usageFlag()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }

    std::mutex& fileLock()
    {
        // Not recursive: writeFile relies on its caller holding this lock and must not take it
        // again.
        static std::mutex lock;
        return lock;
    }

    bool writeFile (bool usage, bool crash, bool keepAskedAt, bool ensureDeviceId)
    {
        const auto file = consentFile();
        // A file that is missing, damaged or refused is replaced whole.
        auto parsed = cindral::reading::jsonFromFile (file, cindral::reading::limits::consent).value;

        juce::DynamicObject::Ptr object;
        if (cindral::reading::isObject (parsed))
            object = parsed.getDynamicObject();
        else
            object = new juce::DynamicObject();

        object->setProperty ("v", 1);
        object->setProperty ("usage", usage);
        object->setProperty ("crash", crash);

        if (! keepAskedAt || object->getProperty ("askedAt").toString().isEmpty())
            object->setProperty ("askedAt", utcText (nowSeconds()));

        // An id already in the file is kept, so a later answer does not give this computer a new
        // one.
        if (ensureDeviceId && object->getProperty ("deviceId").toString().isEmpty())
            object->setProperty ("deviceId", newDeviceId());

        object->setProperty ("policyVersion", 1);

        if (! file.getParentDirectory().createDirectory().wasOk())
            return false;

        const auto text = cindral::reading::toJson (juce::var (object.get()), cindral::reading::JsonLayout::indented) + "\r\n";
        return replaceFileAtomically (file, text);
    }

    void applyConsent (const Consent& consent)
    {
        usageFlag().exchange (consent.answered && consent.usage);
        setCrashReporterEnabled (consent.answered && consent.crash);
    }

    bool retryPendingConsent()
    {
        auto& pending = pendingAnswer();
        bool usage = false, crash = false;
        {
            // The answer is copied out so that the pending lock is free during the file write.
            const std::lock_guard<std::mutex> guard (pending.lock);
            if (! pending.waiting)
                return true;
            usage = pending.usage;
            crash = pending.crash;
        }

        bool written = false;
        {
            const std::lock_guard<std::mutex> guard (fileLock());
            written = writeFile (usage, crash, false, usage || crash);
        }

        // Say usage yes, crash no was written above while a newer no to both failed: the values
        // differ, waiting stays true and the next call writes the newer answer.
        const std::lock_guard<std::mutex> guard (pending.lock);
        // A newer answer given meanwhile keeps its own retry.
        if (written && pending.waiting && pending.usage == usage && pending.crash == crash)
            pending.waiting = false;
        return ! pending.waiting;
    }

    juce::String newDeviceId()
    {
        juce::Random random;
        random.setSeedRandomly();

        const char* digits = "0123456789abcdef";
        auto hex = [&] (int count)
        {
            juce::String text;
            for (int i = 0; i < count; ++i)
                text << digits[random.nextInt (16)];
            return text;
        };

        // Gives 36 characters in groups of 8, 4, 4, 4 and 12. The third group starts with the
        // version digit 4, the fourth with 8, 9, a or b for the UUID variant: nextInt (4)
        // returning 2 picks digits[10], an a.
        return hex (8) + "-" + hex (4) + "-4" + hex (3) + "-"
             + juce::String::charToString (digits[8 + random.nextInt (4)]) + hex (3) + "-" + hex (12);
    }
} // namespace detail
} // namespace halvo::telemetry
