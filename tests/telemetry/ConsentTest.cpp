/*
 * Checks the consent answer from the file on disk to its effects in the running process. Tests
 * either write the file by hand or call writeConsent, then look at three places: what readConsent
 * returns, the usage flag and crash switch that consentChanged or writeConsent sets, and which
 * telemetry files remain. ConsentDeletionTest adds files of two products to see what a
 * switched-off answer removes. The later tests cover a reader running beside a writer, the folder
 * taken from the environment, and an opt-out that cannot be written at first. The flag, the crash
 * hooks and the Sender are shared by the whole process, so a test that changes the Sender puts it
 * back.
 */
#include "TelemetryFixture.h"

#include "telemetry/Sender.h"

#include <cstdlib>
#include <regex>
#include <thread>

using namespace halvo::telemetry;
using telemetry_testing::TelemetryTest;

namespace
{
// Parses the file directly instead of through readConsent, so tests can check which keys are on
// disk and in which order.
juce::var consentJson() { return juce::JSON::parse (consentFile().loadFileAsString()); }
} // namespace

class ConsentTest : public TelemetryTest {};

TEST_F (ConsentTest, NoFileReadsAsUnansweredAndSharesNothing)
{
    const auto consent = readConsent();
    EXPECT_FALSE (consent.answered);
    EXPECT_FALSE (consent.usage);
    EXPECT_FALSE (consent.crash);
    EXPECT_TRUE (consent.askedAt.isEmpty());
    EXPECT_TRUE (consent.deviceId.isEmpty());
    EXPECT_EQ (consent.policyVersion, 0);

    // The call count matters here: the crash switch must be told "off" explicitly, not merely be
    // left at its starting value.
    Session::get().consentChanged();
    EXPECT_FALSE (detail::usageFlag().load());
    EXPECT_GT (crashCalls.enabledCalls.load(), 0);
    EXPECT_FALSE (crashCalls.enabled.load());
}

TEST_F (ConsentTest, FileContentsReadAsExpected)
{
    struct Case { const char* text; bool answered, usage, crash; const char* deviceId; int policy; };
    // An object counts as an answer even if it holds only one of the keys. Values are converted
    // loosely: usage 2 reads as true, crash 0 as false, and the number 123 as the id "123".
    // Missing keys read as off, empty or 0, and the unknown key "future" is ignored. An array, a
    // bare string, a cut-off object and an empty file are no answer.
    const Case cases[] = {
        { "[]",                                     false, false, false, "",    0 },
        { "\"yes\"",                                false, false, false, "",    0 },
        { "{\"usage\": tru",                        false, false, false, "",    0 },
        { "",                                       false, false, false, "",    0 },
        { "{\"usage\": true}",                      true,  true,  false, "",    0 },
        { "{\"usage\": 2, \"crash\": 0, \"deviceId\": 123, \"policyVersion\": 1}",
                                                    true,  true,  false, "123", 1 },
        { "{\"usage\": false, \"crash\": true, \"deviceId\": \"abc\", \"future\": [1]}",
                                                    true,  false, true,  "abc", 0 },
    };

    // The cases run in one process on the same file. Two rows switch usage on and the last one
    // switches it off again, so a flag that could only be raised would fail here.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        write (consentFile(), c.text);
        const auto consent = readConsent();
        EXPECT_EQ (consent.answered, c.answered);
        EXPECT_EQ (consent.usage, c.usage);
        EXPECT_EQ (consent.crash, c.crash);
        EXPECT_EQ (consent.deviceId, juce::String (c.deviceId));
        EXPECT_EQ (consent.policyVersion, c.policy);

        // A file that is not an object never switches anything on.
        Session::get().consentChanged();
        EXPECT_EQ (detail::usageFlag().load(), c.answered && c.usage);
        EXPECT_EQ (crashCalls.enabled.load(), c.answered && c.crash);
    }
}

TEST_F (ConsentTest, AFolderNamedLikeTheFileIsNotAnAnswer)
{
    // The path exists but is a folder, so checking for existence alone would not be enough to call
    // it answered.
    consentFile().createDirectory();
    EXPECT_FALSE (readConsent().answered);
}

TEST_F (ConsentTest, FirstYesWritesEveryKeyInOrderAsIndentedCrLfJson)
{
    writeConsent (true, true);

    const auto text = consentFile().loadFileAsString();
    // Exactly one line end closes the file: the first check wants it there, the second rules out a
    // blank line after it.
    EXPECT_TRUE (text.endsWith ("}\r\n"));
    EXPECT_FALSE (text.endsWith ("}\r\n\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  \"usage\": true,\r\n"));
    // Once each CR LF pair is taken out, a remaining LF would be one written without its CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto json = consentJson();
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "v", "usage", "crash", "askedAt", "deviceId", "policyVersion" }));
    EXPECT_EQ ((int) json["v"], 1);
    EXPECT_EQ ((int) json["policyVersion"], 1);

    // This is the shape of a random (version 4) UUID in lower case: the third group starts with 4
    // and the fourth with 8, 9, a or b. regex_match must cover the whole text, so extra characters
    // fail too.
    const std::regex uuid ("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE (std::regex_match (json["deviceId"].toString().toStdString(), uuid)) << json["deviceId"].toString();
    const std::regex utc ("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
    EXPECT_TRUE (std::regex_match (json["askedAt"].toString().toStdString(), utc)) << json["askedAt"].toString();

    // No consentChanged call comes before these checks: writeConsent itself applies the answer to
    // the running process.
    EXPECT_TRUE (detail::usageFlag().load());
    EXPECT_TRUE (crashCalls.enabled.load());
}

TEST_F (ConsentTest, FirstNoWritesNoDeviceId)
{
    writeConsent (false, false);

    // A "no" is stored like any other answer, so the user counts as having answered, but the
    // deviceId key is left out entirely rather than written empty.
    EXPECT_EQ (keysOf (consentJson()), juce::StringArray ({ "v", "usage", "crash", "askedAt", "policyVersion" }));
    EXPECT_TRUE (readConsent().answered);
    EXPECT_FALSE (detail::usageFlag().load());
    EXPECT_FALSE (crashCalls.enabled.load());
}

TEST_F (ConsentTest, DeviceIdIsKeptAcrossAnswersAndAskedAtMoves)
{
    writeConsent (true, false);
    const auto first = readConsent();
    // Stops the test if there is no id, because two empty ids would compare equal below. A UUID
    // has 32 hex digits and 4 hyphens, so 36 characters.
    ASSERT_EQ (first.deviceId.length(), 36);

    // Age the answer, so that a rewrite must visibly give it the current time.
    auto json = consentJson();
    // The var refers to a shared object, so setting the property here changes what json prints on
    // the next line.
    json.getDynamicObject()->setProperty ("askedAt", "2020-01-01T00:00:00Z");
    write (consentFile(), juce::JSON::toString (json));

    // Switching everything off keeps the id that is already there; only a first id depends on
    // something being on.
    writeConsent (false, false);
    EXPECT_EQ (readConsent().deviceId, first.deviceId);
    EXPECT_NE (readConsent().askedAt, juce::String ("2020-01-01T00:00:00Z"));

    writeConsent (false, true);
    EXPECT_EQ (readConsent().deviceId, first.deviceId);
}

TEST_F (ConsentTest, NoAnswerCreatesADeviceIdOnlyWhenSomethingIsSwitchedOn)
{
    writeConsent (false, false);
    EXPECT_TRUE (readConsent().deviceId.isEmpty());
    // Crash reports alone are enough to need an id, even with usage still off.
    writeConsent (false, true);
    EXPECT_EQ (readConsent().deviceId.length(), 36);
}

TEST_F (ConsentTest, KeysTheLibraryDoesNotKnowSurviveInPlace)
{
    // The unknown key stands between two known ones, so a rewrite that moved it to the end would
    // show. Keys already present keep their place, and the missing crash, askedAt, deviceId and
    // policyVersion follow in their usual order.
    write (consentFile(), "{\"v\": 1, \"future\": {\"x\": [1, 2]}, \"usage\": false}");

    writeConsent (true, false);
    auto json = consentJson();
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "v", "future", "usage", "crash", "askedAt", "deviceId", "policyVersion" }));
    EXPECT_EQ (juce::JSON::toString (json["future"], true), juce::String ("{\"x\": [1, 2]}"));

    writeConsent (false, false);
    EXPECT_TRUE (consentJson()["future"].isObject());
}

TEST_F (ConsentTest, AFileThatIsNoObjectIsReplacedWhole)
{
    // An array has no keys to carry over, so the result has the same six keys as a first answer.
    write (consentFile(), "[1, 2, 3]");
    writeConsent (false, true);
    EXPECT_EQ (keysOf (consentJson()), juce::StringArray ({ "v", "usage", "crash", "askedAt", "deviceId", "policyVersion" }));
}

TEST_F (ConsentTest, KeepAskedAtKeepsAnExistingAnswerTime)
{
    write (consentFile(), "{\"askedAt\": \"2021-05-05T10:00:00Z\", \"usage\": true}");
    {
        // writeFile is called directly here, so the test takes the file lock itself. The inner
        // braces release it before readConsent is called.
        const std::lock_guard<std::mutex> guard (detail::fileLock());
        ASSERT_TRUE (detail::writeFile (true, false, true, true));
    }
    EXPECT_EQ (readConsent().askedAt, juce::String ("2021-05-05T10:00:00Z"));
    // The file written above had no id. One is created even though the old answer time is kept.
    EXPECT_EQ (readConsent().deviceId.length(), 36);
}

// Starts each test with queue, session and stamp files of two products, two waiting crash reports,
// one unfinished .part file and one approved report. Having two products shows that an answer
// applies to all of them, not just to one.
class ConsentDeletionTest : public TelemetryTest
{
protected:
    void SetUp() override
    {
        TelemetryTest::SetUp();
        const auto telemetry = telemetryFolder();
        for (auto name : { "queue-pondera.jsonl", "queue-brightfold.jsonl", "session-pondera.json",
                           "session-brightfold.json", "sent-pondera.txt", "sent-brightfold.txt" })
            write (telemetry.getChildFile (name), "{}\n");

        crashReport (crashFolder(), "pondera", 1700000000);
        crashReport (crashFolder(), "brightfold", 1700000001);
        write (crashFolder().getChildFile ("crash-pondera-1700000002-7.part"), "{");
        crashReport (approvedCrashFolder(), "pondera", 1700000003);
    }

    // Returns 0 for a missing folder, so a test passes whether the folder was emptied or removed.
    // Only direct children are counted, so a count on the telemetry folder does not reach into the
    // crash folder inside it.
    static int count (const juce::File& folder, const juce::String& pattern)
    {
        return folder.isDirectory() ? folder.getNumberOfChildFiles (juce::File::findFiles, pattern) : 0;
    }
};

TEST_F (ConsentDeletionTest, UsageOffDeletesEveryProductsQueueAndSessionButNoReports)
{
    writeConsent (false, true);

    EXPECT_EQ (count (telemetryFolder(), "queue-*.jsonl"), 0);
    EXPECT_EQ (count (telemetryFolder(), "session-*.json"), 0);
    // The stamps outlive the usage files here because crash reports are still on.
    EXPECT_EQ (count (telemetryFolder(), "sent-*.txt"), 2);
    EXPECT_EQ (count (crashFolder(), "*.json"), 2);
    EXPECT_EQ (count (crashFolder(), "*.part"), 1);
    EXPECT_EQ (count (approvedCrashFolder(), "*.json"), 1);
}

TEST_F (ConsentDeletionTest, CrashOffAtTheFirstAnswerDeletesWaitingAndApprovedReports)
{
    // There is no earlier answer, and a first "no" to crash reports clears what had gathered
    // before the question was answered, the .part file included.
    writeConsent (true, false);

    EXPECT_EQ (count (crashFolder(), "*.json"), 0);
    EXPECT_EQ (count (crashFolder(), "*.part"), 0);
    EXPECT_EQ (count (approvedCrashFolder(), "*.json"), 0);
    EXPECT_EQ (count (telemetryFolder(), "queue-*.jsonl"), 2);
}

TEST_F (ConsentDeletionTest, CrashAlreadyOffLeavesWaitingReportsAlone)
{
    // Crash reports are already off in the stored answer, so the next call does not switch them
    // off and the reports found on disk are kept.
    write (consentFile(), "{\"v\": 1, \"usage\": true, \"crash\": false}");

    writeConsent (true, false);

    EXPECT_EQ (count (crashFolder(), "*.json"), 2);
    EXPECT_EQ (count (approvedCrashFolder(), "*.json"), 1);
}

TEST_F (ConsentDeletionTest, BothOffRemovesStampsAndEmptyFoldersButKeepsTheConsentAndItsDeviceId)
{
    writeConsent (true, true);
    const auto deviceId = readConsent().deviceId;
    // Adds one more report after the "yes", so the switch to "no" has a fresh file to clear before
    // the folders can go.
    crashReport (crashFolder(), "pondera", 1700000005);

    writeConsent (false, false);

    EXPECT_FALSE (telemetryFolder().exists());
    // The consent file lies outside the telemetry folder, so removing that whole folder does not
    // take the answer or its id along.
    EXPECT_TRUE (consentFile().existsAsFile());
    EXPECT_EQ (readConsent().deviceId, deviceId);
}

TEST_F (ConsentDeletionTest, BothOffKeepsAFolderThatStillHoldsSomethingElse)
{
    // A file telemetry did not create keeps its folder alive. The approved folder beside it ends
    // up empty and is removed, and the stamps still go.
    write (crashFolder().getChildFile ("notes.txt"), "kept");

    writeConsent (false, false);

    EXPECT_TRUE (crashFolder().getChildFile ("notes.txt").existsAsFile());
    EXPECT_FALSE (approvedCrashFolder().exists());
    EXPECT_EQ (count (telemetryFolder(), "sent-*.txt"), 0);
}

TEST_F (ConsentDeletionTest, BothOffDeletesReportsTheUserApprovedOneByOne)
{
    // Crash reports were already off, so waiting reports stay; an approved
    // one must not be uploaded after the user switched everything off.
    write (consentFile(), "{\"v\": 1, \"usage\": true, \"crash\": false, \"deviceId\": \"d\"}");

    // Usage goes off as well, unlike in CrashAlreadyOffLeavesWaitingReportsAlone, and that is what
    // clears the approved folder.
    writeConsent (false, false);

    EXPECT_EQ (count (approvedCrashFolder(), "*.json"), 0);
    EXPECT_EQ (count (crashFolder(), "crash-*.json"), 2);
}

TEST_F (ConsentTest, ReadersNeverSeeAHalfWrittenFile)
{
    // Writes the file before the reader starts, so an unanswered read can only come from a rewrite
    // in progress and not from a missing file.
    writeConsent (true, true);
    std::atomic<bool> done { false };
    std::atomic<int> unanswered { 0 }, reads { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            if (! readConsent().answered)
                ++unanswered;
            ++reads;
        }
    });

    // Usage alternates so that the content keeps changing, while each of the 200 versions is a
    // complete answer.
    for (int i = 0; i < 200; ++i)
        writeConsent (i % 2 == 0, true);

    // Must come before join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    // Without a single read, the check for unanswered reads would pass without proving anything.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (unanswered.load(), 0);
    EXPECT_EQ (support.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0);
}

TEST_F (ConsentTest, SupportFolderComesFromTheEnvironment)
{
    // An empty variable counts as not set, so the per-user default folder is used.
    setenv ("HALVO_AUDIO_SUPPORT_DIR", "", 1);
    EXPECT_EQ (supportFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("Halvo Audio"));

    setenv ("HALVO_AUDIO_SUPPORT_DIR", "relative/support", 1);
    EXPECT_EQ (supportFolder(), juce::File::getCurrentWorkingDirectory().getChildFile ("relative/support"));
    EXPECT_TRUE (juce::File::isAbsolutePath (supportFolder().getFullPathName()));

    // Points back to the fixture's folder, which the path checks below are measured against.
    setenv ("HALVO_AUDIO_SUPPORT_DIR", support.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (queueFile ("pondera"), support.getChildFile ("telemetry/queue-pondera.jsonl"));
    EXPECT_EQ (sessionFile ("pondera"), support.getChildFile ("telemetry/session-pondera.json"));
    EXPECT_EQ (stampFile ("pondera"), support.getChildFile ("telemetry/sent-pondera.txt"));
    EXPECT_EQ (crashFolder(), support.getChildFile ("telemetry/crashes"));
}

// When the consent file cannot be written while the user switches sharing off,
// this process must stop at once and the old "yes" must not come back: not
// through the session re-reading the file, and not at the next start.
TEST_F (TelemetryTest, OptOutWhoseWriteFailsStaysOffAndIsWrittenAtTheNextSenderTick)
{
    using namespace halvo::telemetry;
    writeConsent (true, true);
    ASSERT_TRUE (readConsent().usage);

    const auto folder = support.getFullPathName();
    // On Linux an immutable folder refuses new, renamed and deleted entries, while files in it
    // stay readable. Setting the attribute needs extra rights and a file system that supports it,
    // otherwise the test is skipped.
    if (std::system (("chattr +i '" + folder + "' 2>/dev/null").toRawUTF8()) != 0)
        GTEST_SKIP() << "this file system cannot make a folder immutable";

    // Up to the second chattr use only EXPECT checks: an ASSERT that failed here would leave the
    // test without making the folder writable again, and it could not be deleted.
    writeConsent (false, false);
    EXPECT_TRUE (consentFile().loadFileAsString().contains ("\"usage\": true")) << "the write really failed";
    EXPECT_FALSE (detail::usageFlag().load());
    // The disk still says yes, so this "no" comes from the answer that the process holds until it
    // can be written.
    EXPECT_FALSE (readConsent().usage);
    EXPECT_FALSE (readConsent().crash);
    Session::get().consentChanged();
    EXPECT_FALSE (detail::usageFlag().load()) << "re-reading must not revive the old answer";
    EXPECT_FALSE (detail::retryPendingConsent()) << "still cannot write";

    ASSERT_EQ (std::system (("chattr -i '" + folder + "'").toRawUTF8()), 0);
    Sender::get().appId = "pondera";
    // Runs one tick by hand instead of waiting for the timer. The tick writes the pending answer,
    // and the next line stops the timer it may have set.
    Sender::get().timerCallback();
    Sender::get().stopTimer();
    Sender::get().appId = {};
    // Reads the disk directly, because readConsent already said "off" before the write succeeded
    // and would prove nothing.
    const auto onDisk = juce::JSON::parse (consentFile());
    EXPECT_FALSE ((bool) onDisk["usage"]);
    EXPECT_FALSE ((bool) onDisk["crash"]);
    EXPECT_TRUE (detail::retryPendingConsent());
    EXPECT_FALSE (detail::usageFlag().load());
}
