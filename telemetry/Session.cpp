#include "telemetry/Session.h"

#include "telemetry/Consent.h"
#include "telemetry/CrashReporterLink.h"
#include "telemetry/Files.h"
#include "telemetry/Paths.h"
#include "telemetry/Queue.h"
#include "telemetry/SystemInfo.h"

#include <cstring>

namespace halvo::telemetry
{
Session& Session::get()
{
    static Session instance;
    return instance;
}

Session::~Session()
{
    stopTimer();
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
    if (! detail::usageFlag().load() || appId.isEmpty() || ! isValidName (name))
        return;

    const std::lock_guard<std::mutex> guard (lock);
    ++counters[name];
}

void Session::error (const char* code)
{
    if (! detail::usageFlag().load() || appId.isEmpty() || ! isValidName (code))
        return;

    auto* event = new juce::DynamicObject();
    event->setProperty ("t", "error");
    event->setProperty ("product", appId);
    event->setProperty ("kind", "app");
    event->setProperty ("version", version);
    event->setProperty ("code", juce::String (code));
    event->setProperty ("start", detail::utcText (detail::nowSeconds()));
    append (appId, juce::var (event));
}

juce::var Session::summary() const
{
    const auto system = systemInfo();

    auto* object = new juce::DynamicObject();
    object->setProperty ("t", "session");
    object->setProperty ("product", appId);
    object->setProperty ("kind", "app");
    object->setProperty ("version", version);
    object->setProperty ("os", system.os);
    if (system.osVersion.isNotEmpty())
        object->setProperty ("osVersion", system.osVersion);
    object->setProperty ("cpu", system.cpu);
    if (system.country.isNotEmpty())
        object->setProperty ("country", system.country);

    auto* features = new juce::DynamicObject();
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (sampleRate > 0)
            object->setProperty ("sampleRate", (juce::int64) sampleRate);
        if (bufferSize > 0)
            object->setProperty ("bufferSize", bufferSize);

        for (const auto& [name, uses] : counters)
            features->setProperty (juce::Identifier (juce::String (name)), uses);
    }

    object->setProperty ("start", detail::utcText (start));
    object->setProperty ("durationSec",
                         (juce::int64) ((juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0));
    object->setProperty ("features", juce::var (features));
    return juce::var (object);
}

void Session::consentChanged()
{
    const auto consent = readConsent();
    detail::applyConsent (consent);

    if (! consent.usage)
    {
        const std::lock_guard<std::mutex> guard (lock);
        counters.clear();
    }
}

void Session::open (const juce::String& newAppId, const juce::String& newVersion)
{
    appId = newAppId;
    version = newVersion;
    start = detail::nowSeconds();
    startMs = juce::Time::getMillisecondCounterHiRes();

    {
        // A new run starts from nothing, also when an earlier one was closed
        // in this process.
        const std::lock_guard<std::mutex> guard (lock);
        counters.clear();
        sampleRate = 0;
        bufferSize = 0;
    }

    const auto consent = readConsent();
    detail::applyConsent (consent);

    detail::installCrashReporter (appId, version, systemInfo(), crashFolder());

    // A run that ended without its shutdown left its last five-minute summary.
    const auto leftover = sessionFile (appId);
    if (leftover.existsAsFile())
    {
        const auto parsed = juce::JSON::parse (leftover.loadFileAsString());
        leftover.deleteFile();

        if (consent.answered && consent.usage && parsed.getDynamicObject() != nullptr && ! parsed.isArray())
            append (appId, parsed);
    }

    startTimer (rewriteIntervalMs);
}

void Session::setAudioSettings (double newSampleRate, int newBufferSize)
{
    const std::lock_guard<std::mutex> guard (lock);
    sampleRate = newSampleRate;
    bufferSize = newBufferSize;
}

void Session::close()
{
    stopTimer();

    if (appId.isEmpty())
        return;

    const auto consent = readConsent();
    detail::applyConsent (consent);

    if (consent.answered && consent.usage)
        append (appId, summary());

    sessionFile (appId).deleteFile();
    appId = {};
}

void Session::timerCallback()
{
    if (appId.isEmpty() || ! detail::usageFlag().load())
        return;

    const auto file = sessionFile (appId);
    if (file.getParentDirectory().createDirectory().wasOk())
        detail::replaceFileAtomically (file, detail::oneLineJson (summary()));
}
} // namespace halvo::telemetry
