/*
 * Drives the one shared session through open, count, error, timer and close, then compares what it
 * leaves in its summary, the session file and the queue file. Consent is a file on disk. The tests
 * write it first and then open the session, close it or call consentChanged, so the order of these
 * calls is part of what each test checks. Session::get() gives every test the same object, and the
 * fixture closes it after each one. A last test checks the system description and its two parsing
 * helpers without a session.
 */
#include "TelemetryFixture.h"

#include "telemetry/Files.h"
#include "telemetry/Queue.h"

using namespace halvo::telemetry;
using telemetry_testing::TelemetryTest;

namespace
{
const juce::String app ("pondera");

// Asks for a new summary at each call, so a test sees the counters as they stand at that moment,
// before or after close.
juce::var features() { return Session::get().summary()["features"]; }

// A queue file that doesn't exist loads as empty text and gives no events, so a test can expect a
// size of 0 without looking for the file first.
juce::Array<juce::var> queuedEvents()
{
    juce::Array<juce::var> events;
    // Each line is one JSON document. A line that failed to parse would still be added, as a void
    // value, so the size checks count lines and the key checks catch bad ones.
    for (const auto& line : detail::nonBlankLines (queueFile (app).loadFileAsString()))
        events.add (juce::JSON::parse (line));
    return events;
}

/** Sets one locale variable for the life of the object. */
struct ScopedLang
{
    explicit ScopedLang (const char* value) { setenv ("LANG", value, 1); }
    // Sets a fixed value, not the one found by the constructor, so two of these must follow each
    // other and not nest.
    ~ScopedLang() { setenv ("LANG", "C.UTF-8", 1); }
};
} // namespace

class SessionTest : public TelemetryTest
{
protected:
    // Bound when the test object is constructed, before SetUp has pointed the support folder at a
    // temporary one. The paths are in place by the time a test body calls open.
    Session& session = Session::get();
};

TEST_F (SessionTest, NamesAreLowerCaseDigitsAndUnderscoresUpTo40)
{
    // The first argument is the usage consent. It has to be on file before open, or nothing would
    // be counted here.
    writeConsent (true, false);
    session.open (app, "0.31.0");

    // One name on each side of the length limit. Both strings must outlive the table, which keeps
    // only their c_str() pointers.
    const std::string forty (40, 'a'), fortyOne (41, 'a');
    struct Case { const char* name; bool counted; };
    const Case cases[] = {
        { "scene_go", true }, { "plugin_insert_halvo", true }, { "a1_", true }, { forty.c_str(), true },
        { fortyOne.c_str(), false }, { "Scene_Go", false }, { "scene-go", false }, { "scene go", false },
        { "", false }, { nullptr, false }, { "sc\xc3\xa9ne", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name == nullptr ? "null" : c.name);
        session.count (c.name);
        session.error (c.name);
        // A null can't be looked up as a property. The totals after the loop show whether it was
        // counted or queued.
        if (c.name != nullptr)
        {
            EXPECT_EQ (features().hasProperty (c.name), c.counted);
        }
    }

    // Four of the eleven names are valid. The total also catches a bad name that was altered and
    // counted under another key, which the lookups by name would miss.
    EXPECT_EQ (features().getDynamicObject()->getProperties().size(), 4);
    const auto events = queuedEvents();
    ASSERT_EQ (events.size(), 4);
    // Events keep the order of the calls, so index 3 belongs to the fourth valid name, the forty
    // letters, and shows that it was not cut.
    EXPECT_EQ (events[3]["code"], juce::var (forty));
}

TEST_F (SessionTest, NothingIsCountedOrQueuedWithoutConsent)
{
    session.open (app, "0.31.0");
    session.count ("scene_go");
    session.error ("audio_device_failed");
    EXPECT_EQ (features().getDynamicObject()->getProperties().size(), 0);
    EXPECT_FALSE (queueFile (app).exists());

    writeConsent (true, false);
    session.consentChanged();
    // The count made before consent is not made up for: three calls in all, but the counter reads
    // 2.
    session.count ("scene_go");
    session.count ("scene_go");
    EXPECT_EQ (features()["scene_go"], juce::var (2));
}

TEST_F (SessionTest, SwitchingUsageOffClearsTheCounters)
{
    writeConsent (true, false);
    session.open (app, "0.31.0");
    session.count ("scene_go");

    writeConsent (false, false);
    session.consentChanged();
    session.count ("scene_back");
    writeConsent (true, false);
    session.consentChanged();
    session.count ("scene_recall");

    // scene_go went when usage was switched off and scene_back was dropped while it was off.
    // Comparing the whole text shows that neither key stays behind, not even with a zero.
    EXPECT_EQ (juce::JSON::toString (features(), true), juce::String ("{\"scene_recall\": 1}"));
}

TEST_F (SessionTest, SummaryKeysComeInOrderAndEmptyOnesAreLeftOut)
{
    writeConsent (true, false);
    {
        // This locale names no country, so the "country" key has to be missing from the first
        // summary.
        ScopedLang lang ("C.UTF-8");
        session.open (app, "0.31.0");
        const auto summary = session.summary();

        juce::StringArray expected { "t", "product", "kind", "version", "os" };
        // The version depends on the machine running the test, so the expected keys follow
        // whatever systemInfo() reports.
        if (systemInfo().osVersion.isNotEmpty())
            expected.add ("osVersion");
        expected.addArray ({ "cpu", "start", "durationSec", "features" });
        EXPECT_EQ (keysOf (summary), expected);

        EXPECT_EQ (summary["t"], juce::var ("session"));
        EXPECT_EQ (summary["product"], juce::var ("pondera"));
        EXPECT_EQ (summary["kind"], juce::var ("app"));
        EXPECT_EQ (summary["version"], juce::var ("0.31.0"));
        EXPECT_EQ (summary["os"], juce::var ("Linux"));
        EXPECT_EQ (summary["cpu"], juce::var ("x64"));
        EXPECT_EQ ((int) summary["durationSec"], 0);
        // Features stay as an empty object, while an unknown country or unset audio settings lose
        // their keys altogether.
        EXPECT_EQ (juce::JSON::toString (summary["features"], true), juce::String ("{}"));
        EXPECT_TRUE (juce::String (summary["start"].toString()).endsWith ("Z"));
    }

    // The session stays open from the block above, so "DE" can appear only if the country is read
    // after open.
    ScopedLang lang ("de_DE.UTF-8");
    session.setAudioSettings (48000.7, 128);
    session.count ("scene_store");
    session.count ("channel_arm");

    const auto summary = session.summary();
    juce::StringArray expected { "t", "product", "kind", "version", "os" };
    if (systemInfo().osVersion.isNotEmpty())
        expected.add ("osVersion");
    expected.addArray ({ "cpu", "country", "sampleRate", "bufferSize", "start", "durationSec", "features" });
    EXPECT_EQ (keysOf (summary), expected);
    EXPECT_EQ (summary["country"], juce::var ("DE"));
    // 48000.7 is cut to a whole number. Rounding would give 48001.
    EXPECT_EQ (juce::JSON::toString (summary["sampleRate"]), juce::String ("48000"));
    EXPECT_EQ ((int) summary["bufferSize"], 128);
    // Keys come out in alphabetical order, although scene_store was counted first.
    EXPECT_EQ (juce::JSON::toString (summary["features"], true), juce::String ("{\"channel_arm\": 1, \"scene_store\": 1}"));
}

TEST_F (SessionTest, ErrorEventsAreQueuedAtOnceWithTheirKeysInOrder)
{
    writeConsent (true, false);
    session.open (app, "0.31.0");
    session.error ("plugin_load_failed");

    // Read with neither a timer call nor a close in between, so error() itself must have written
    // the line.
    const auto events = queuedEvents();
    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (keysOf (events[0]), juce::StringArray ({ "t", "product", "kind", "version", "code", "start" }));
    EXPECT_EQ (events[0]["t"], juce::var ("error"));
    EXPECT_EQ (events[0]["code"], juce::var ("plugin_load_failed"));
    EXPECT_EQ (features().getDynamicObject()->getProperties().size(), 0);
}

TEST_F (SessionTest, TheTimerWritesTheSummaryAndCloseQueuesItWithAudioSettings)
{
    writeConsent (true, false);
    session.open (app, "0.31.0");
    EXPECT_EQ (session.getTimerInterval(), Session::rewriteIntervalMs);
    session.count ("scene_go");

    // Called directly, so the test doesn't wait for the interval to pass.
    session.timerCallback();
    const auto text = sessionFile (app).loadFileAsString();
    // The summary must be a single line, since the queue is read line by line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto written = juce::JSON::parse (text);
    EXPECT_EQ (written["features"]["scene_go"], juce::var (1));
    EXPECT_FALSE (written.hasProperty ("sampleRate"));
    EXPECT_FALSE (written.hasProperty ("bufferSize"));

    // Set after the last timer write, so the file on disk lacks these values. Finding them in the
    // queue shows that close builds a new summary instead of moving the old file.
    session.setAudioSettings (44100.0, 256);
    session.close();

    EXPECT_FALSE (session.isTimerRunning());
    EXPECT_FALSE (sessionFile (app).exists());
    const auto events = queuedEvents();
    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (events[0]["t"], juce::var ("session"));
    EXPECT_EQ ((int) events[0]["sampleRate"], 44100);
    EXPECT_EQ ((int) events[0]["bufferSize"], 256);
    EXPECT_EQ (events[0]["features"]["scene_go"], juce::var (1));
}

TEST_F (SessionTest, WithoutConsentTheTimerWritesNothingAndCloseQueuesNothing)
{
    session.open (app, "0.31.0");
    session.timerCallback();
    EXPECT_FALSE (sessionFile (app).exists());

    // The timer wrote no file, so one is planted by hand. Close has to delete it without queueing
    // its content.
    write (sessionFile (app), "{\"t\": \"session\"}");
    session.close();
    EXPECT_FALSE (sessionFile (app).exists());
    EXPECT_FALSE (queueFile (app).exists());
}

TEST_F (SessionTest, CountAndErrorDoNothingAfterClose)
{
    writeConsent (true, false);
    session.open (app, "0.31.0");
    session.close();
    // Close may queue a summary of its own, so the later check compares with this number and not
    // with zero.
    const auto queued = queuedEvents().size();

    session.count ("scene_go");
    session.error ("audio_device_failed");
    EXPECT_FALSE (features().hasProperty ("scene_go"));
    EXPECT_EQ (queuedEvents().size(), queued);
    EXPECT_FALSE (session.isOpen());
}

TEST_F (SessionTest, ALeftoverSessionFileIsQueuedOnlyWithConsentAndDeletedEitherWay)
{
    const juce::String leftover ("{\"t\": \"session\", \"product\": \"pondera\", \"durationSec\": 600}");
    struct Case { const char* name; bool usage; juce::String text; bool queued; };
    // The last two cases have consent but hold no JSON object: one text breaks off in the middle,
    // the other is a valid array.
    const Case cases[] = {
        { "with consent", true, leftover, true },
        { "without consent", false, leftover, false },
        { "not json", true, "{\"t\": ", false },
        { "not an object", true, "[1, 2]", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Closing the session of the case before may have queued something, so the queue is
        // emptied to make the count belong to this case alone.
        queueFile (app).deleteFile();
        writeConsent (c.usage, false);
        // Has to be in place before open, which is the call that picks up or discards a leftover.
        write (sessionFile (app), c.text);

        session.open (app, "0.31.0");
        EXPECT_FALSE (sessionFile (app).exists());

        const auto events = queuedEvents();
        ASSERT_EQ (events.size(), c.queued ? 1 : 0);
        if (c.queued)
        {
            // 600 comes from the leftover text. A session opened just now could not have lasted
            // that long.
            EXPECT_EQ ((int) events[0]["durationSec"], 600);
        }

        session.close();
    }
}

TEST_F (SessionTest, OpeningAppliesTheConsentAndInstallsTheCrashReporter)
{
    // The two flags differ, so a mix-up between usage and crash would show. They are swapped
    // further down for the same reason.
    write (consentFile(), "{\"usage\": false, \"crash\": true}");
    session.open (app, "0.31.0");

    EXPECT_TRUE (crashCalls.enabled.load());
    EXPECT_FALSE (detail::usageFlag().load());
    ASSERT_EQ (crashCalls.installs.size(), 1);
    EXPECT_EQ (crashCalls.installs[0], "pondera 0.31.0 Linux x64 " + crashFolder().getFullPathName());

    write (consentFile(), "{\"usage\": true, \"crash\": false}");
    session.close();
    EXPECT_FALSE (crashCalls.enabled.load());
    // The swapped flags are in force after close, without any call to consentChanged.
    EXPECT_TRUE (detail::usageFlag().load());
}

TEST (SystemInfoTest, DescribesTheComputer)
{
    const auto info = systemInfo();
    EXPECT_EQ (info.os, juce::String ("Linux"));
    EXPECT_EQ (info.cpu, juce::String ("x64"));
    // Also true for an empty version, which is allowed.
    EXPECT_TRUE (info.osVersion.containsOnly ("0123456789."));

    struct Case { const char* release; const char* version; };
    // The leading digits and dots are kept: "6.1.0-18-amd64" stops at the first dash and gives
    // "6.1.0". A dot left at the end is dropped, and text that doesn't start with a digit gives
    // nothing.
    for (const auto& c : { Case { "6.1.0-18-amd64", "6.1.0" }, Case { "5.15.0", "5.15.0" },
                           Case { "6.5.", "6.5" }, Case { "rc6.1", "" }, Case { "", "" } })
        EXPECT_EQ (detail::versionFromRelease (c.release), juce::String (c.version)) << c.release;

    // Here the two fields are the input and the expected country. Exactly two ASCII letters pass,
    // in upper case. The last input has two characters as well, but one is not ASCII.
    for (const auto& c : { Case { "us", "US" }, Case { "DE", "DE" }, Case { "", "" }, Case { "USA", "" },
                           Case { "1A", "" }, Case { "\xc3\x84T", "" } })
        EXPECT_EQ (detail::countryOrEmpty (juce::String::fromUTF8 (c.release)), juce::String (c.version)) << c.release;
}
