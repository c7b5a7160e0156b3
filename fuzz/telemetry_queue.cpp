// The telemetry event queue as a crash or a power cut may leave it (zero
// bytes, cut lines, any bytes), read into a batch the way the sender builds
// one. The batch is JSON; the rewrite after an upload keeps exactly what
// was not sent; a new event always lands on a line of its own.

#include "fuzz/FuzzSupport.h"

#include "reading/JsonScan.h"
#include "reading/Utf8.h"
#include "telemetry/Batch.h"
#include "telemetry/Consent.h"
#include "telemetry/Paths.h"
#include "telemetry/Queue.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    namespace telemetry = halvo::telemetry;
    fuzz_support::scratch();   // points the support folder at the scratch folder
    const juce::String app ("pondera");
    const auto queue = telemetry::queueFile (app);
    queue.getParentDirectory().createDirectory();
    queue.replaceWithData (data, size);

    telemetry::Consent consent;
    consent.answered = consent.usage = true;
    consent.deviceId = "00000000-0000-4000-8000-000000000000";
    telemetry::Batch batch;
    telemetry::makeBatch (app, consent, batch);

    if (batch.json.isNotEmpty())
    {
        const auto body = batch.json.toStdString();
        if (! cindral::reading::isStrictJson (body.data(), body.size(), 64))
            std::abort();
    }

    // A 200 removes what was sent, one equal line for each, and nothing else.
    auto remaining = telemetry::detail::readQueueLines (queue);
    for (const auto& line : remaining)
        if (! cindral::reading::isCleanUtf8 (line))
            std::abort();
    for (const auto& sent : batch.lines)
    {
        const auto index = remaining.indexOf (sent);
        if (index < 0)
            std::abort();
        remaining.remove (index);
    }
    telemetry::detail::rewriteQueue (queue, remaining);
    if (telemetry::detail::readQueueLines (queue) != remaining)
        std::abort();

    telemetry::detail::usageFlag().store (true);
    auto* event = new juce::DynamicObject();
    event->setProperty ("t", "error");
    event->setProperty ("code", "next");
    telemetry::append (app, juce::var (event));
    const auto lines = telemetry::detail::readQueueLines (queue);
    if (lines.size() != remaining.size() + 1 || ! lines[lines.size() - 1].contains ("\"next\""))
        std::abort();
    return 0;
}
