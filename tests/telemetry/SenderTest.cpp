/*
 * Checks uploads from the files on disk to the request a local Receiver logs. Tests prepare a
 * consent, a queue and crash reports, then call sendNow or run a tick of the Sender by hand. They
 * compare the received body with what is left on disk afterwards. An attempt needs consent or an
 * approved report, a device id and a stamp that is at least a day old, and it writes a new stamp
 * whether or not it succeeds. Accepted events leave the disk and everything else stays. Sender is
 * one shared object, so tests that set its appId or busy put them back.
 */
#include "TelemetryFixture.h"

#include "telemetry/Batch.h"
#include "telemetry/Files.h"
#include "telemetry/Queue.h"
#include "telemetry/Sender.h"

#include <future>

using namespace halvo::telemetry;
using telemetry_testing::Receiver;
using telemetry_testing::TelemetryTest;

namespace
{
const juce::String app ("pondera");

// Builds the text with the same spacing that JSON::toString gives, so a line parsed and queued by
// append still compares equal to it. The code goes in unescaped and must be plain text.
juce::String eventLine (const juce::String& code, int padding = 0)
{
    juce::String line = "{\"t\": \"error\", \"product\": \"pondera\", \"code\": \"" + code + "\"";
    if (padding > 0)
        line << ", \"pad\": \"" << juce::String::repeatedString ("x", padding) << "\"";
    return line + "}";
}

juce::StringArray queuedLines() { return detail::nonBlankLines (queueFile (app).loadFileAsString()); }

// A missing or empty stamp file reads as 0.
juce::int64 stamp() { return stampFile (app).loadFileAsString().getLargeIntValue(); }

void writeStampHoursAgo (double hours)
{
    stampFile (app).getParentDirectory().createDirectory();
    // Hours may be fractions: 24.01 gives a stamp roughly 36 seconds past a full day.
    stampFile (app).replaceWithText (juce::String (detail::nowSeconds() - (juce::int64) (hours * 3600)));
}
} // namespace

class SenderTest : public TelemetryTest
{
protected:
    /** Usage and crash reports on, three queued events, a waiting and an approved report. */
    void prepareFullBatch()
    {
        // The consent comes first because it also creates the device id, without which no batch is
        // sent.
        writeConsent (true, true);
        // Mixes LF, CR LF and a blank line, so reading must cope with each and still find exactly
        // three events.
        write (queueFile (app), eventLine ("one") + "\n" + eventLine ("two") + "\r\n\r\n" + eventLine ("three") + "\n");
        waiting = crashReport (crashFolder(), app, 1700000000);
        // With the last argument false the report has only the keys t, product, kind and signal,
        // so the batch must take it without a time.
        approved = crashReport (approvedCrashFolder(), app, 1700000100, false);
        otherProduct = crashReport (crashFolder(), "brightfold", 1700000200);
    }

    juce::File waiting, approved, otherProduct;
};

TEST_F (SenderTest, PostsOneBatchWithCrashReportsFirstAndAcceptedBatchLeavesTheDisk)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    prepareFullBatch();

    // Together with the clock read after the upload, this brackets the stamp, so the check does
    // not depend on how long sending takes.
    const auto before = detail::nowSeconds();
    // sendNow returns the HTTP status of the reply, 0 if none came and -1 if no upload was tried.
    EXPECT_EQ (sendNow (app), 200);

    const auto requests = receiver.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, juce::String ("POST"));
    EXPECT_EQ (request.path, juce::String ("/api/index.php?r=telemetry/batch"));
    EXPECT_TRUE (request.headerLines.contains ("Content-Type: application/json"));
    EXPECT_TRUE (request.headerLines.contains ("Accept: application/json"));
    EXPECT_FALSE (request.body.containsChar ('\n'));

    const auto body = request.json();
    EXPECT_EQ (keysOf (body), juce::StringArray ({ "v", "deviceId", "events" }));
    EXPECT_EQ ((int) body["v"], 1);
    EXPECT_EQ (body["deviceId"].toString(), readConsent().deviceId);

    const auto* events = body["events"].getArray();
    ASSERT_NE (events, nullptr);
    // One waiting report, one approved report and three queued events. The report of the other
    // product is neither sent nor deleted.
    ASSERT_EQ (events->size(), 5);
    EXPECT_EQ ((*events)[0]["at"], juce::var (1700000000));
    EXPECT_EQ ((*events)[0]["start"], juce::var ("2023-11-14T22:13:20Z"));
    EXPECT_EQ (keysOf ((*events)[1]), juce::StringArray ({ "t", "product", "kind", "signal" }));
    EXPECT_EQ ((*events)[2]["code"], juce::var ("one"));
    EXPECT_EQ ((*events)[3]["code"], juce::var ("two"));
    EXPECT_EQ ((*events)[4]["code"], juce::var ("three"));

    // The batch took all lines, so the queue file is removed rather than left empty.
    EXPECT_FALSE (queueFile (app).exists());
    EXPECT_FALSE (waiting.exists());
    EXPECT_FALSE (approved.exists());
    EXPECT_TRUE (otherProduct.existsAsFile());
    EXPECT_GE (stamp(), before);
    EXPECT_LE (stamp(), detail::nowSeconds());
}

TEST_F (SenderTest, AFailedUploadChangesNothingButTheStamp)
{
    struct Case { const char* mode; int status; };
    // The two failures differ in kind: a server that answers with an error, and a connection that
    // is refused so no status exists.
    for (const auto& c : { Case { "500", 500 }, Case { "refuse", 0 } })
    {
        SCOPED_TRACE (c.mode);
        std::unique_ptr<Receiver> receiver;
        if (juce::String (c.mode) == "refuse")
        {
            setServiceAddress (telemetry_testing::refusingAddress());
        }
        else
        {
            receiver = std::make_unique<Receiver> (c.mode);
            ASSERT_TRUE (receiver->isReady());
            setServiceAddress (receiver->baseAddress());
        }

        // The stamp left by the case before would otherwise hold this upload back and give -1.
        stampFile (app).deleteFile();
        prepareFullBatch();
        const auto queueBefore = queueFile (app).loadFileAsString();

        const auto before = detail::nowSeconds();
        EXPECT_EQ (sendNow (app), c.status);

        // Compares the raw text, so even the blank line and the mixed line ends must be untouched.
        EXPECT_EQ (queueFile (app).loadFileAsString(), queueBefore);
        EXPECT_TRUE (waiting.existsAsFile());
        EXPECT_TRUE (approved.existsAsFile());
        EXPECT_GE (stamp(), before);

        // The stamp holds off a retry for a day.
        EXPECT_EQ (sendNow (app), -1);
        if (receiver != nullptr)
        {
            // One request in total shows that the second call never reached the network.
            EXPECT_EQ (receiver->requests().size(), 1u);
        }
    }
}

TEST_F (SenderTest, NothingIsSentWithoutConsentOrDeviceId)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());

    // Unanswered: reports and events wait.
    write (queueFile (app), eventLine ("one") + "\n");
    crashReport (crashFolder(), app, 1700000000);
    EXPECT_EQ (sendNow (app), -1);

    // Answered without a device id (written by a product that never made one).
    write (consentFile(), "{\"v\": 1, \"usage\": true, \"crash\": true}");
    // Both switches are on, but without an id to send under nothing goes out.
    EXPECT_EQ (sendNow (app), -1);

    // All off.
    writeConsent (false, false);
    // Written after the answer, because switching usage off has just deleted the queue. This
    // checks that sending itself refuses, not only that there is nothing left to send.
    write (queueFile (app), eventLine ("one") + "\n");
    EXPECT_EQ (sendNow (app), -1);

    // None of the three calls counted as an attempt, so none started the one-day wait.
    EXPECT_FALSE (stampFile (app).exists());
    EXPECT_EQ (receiver.requests().size(), 0u);
}

TEST_F (SenderTest, AReportApprovedAloneIsSentWhileAllSharingIsOff)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());

    write (consentFile(), "{\"v\": 1, \"usage\": false, \"crash\": false, \"deviceId\": \"d-1\"}");
    // This report was not approved, so it must stay out of the batch. The two differ in their "at"
    // time, which is how the check below tells them apart.
    crashReport (crashFolder(), app, 1700000000);
    const auto report = crashReport (approvedCrashFolder(), app, 1700000500);

    EXPECT_EQ (sendNow (app), 200);
    const auto events = receiver.requests().at (0).json()["events"];
    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (events[0]["at"], juce::var (1700000500));
    EXPECT_FALSE (report.exists());
}

TEST_F (SenderTest, ReportsApprovedBeforeEverythingWasSwitchedOffAreNeverSent)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());

    write (consentFile(), "{\"v\": 1, \"usage\": true, \"crash\": false, \"deviceId\": \"d-1\"}");
    crashReport (approvedCrashFolder(), app, 1700000500);

    // Crash reports were already off, so it is the step to everything off that withdraws the
    // earlier approval.
    writeConsent (false, false);

    EXPECT_EQ (sendNow (app), -1);
    EXPECT_EQ (receiver.requests().size(), 0u);
    // The report is deleted, not merely held back, so a later "yes" cannot send it after all.
    EXPECT_TRUE (approvedCrashReports (app).isEmpty());
}

TEST_F (SenderTest, AnUploadIsDueAfterAFullDay)
{
    struct Case { const char* stamp; bool due; };
    // A stamp that holds no number reads as 0, and 0 or a negative value lies far more than a day
    // back. A damaged stamp therefore cannot block uploads for good.
    const Case cases[] = {
        { nullptr, true },
        { "", true },
        { "not a number", true },
        { "0", true },
        { "-20", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stamp == nullptr ? "missing" : c.stamp);
        stampFile (app).deleteFile();
        if (c.stamp != nullptr)
            write (stampFile (app), c.stamp);
        EXPECT_EQ (dueToSend (app), c.due);
    }

    // The limit is inclusive: at 86399 seconds the upload still has to wait, at 86400 it is due.
    for (const auto& [ago, due] : { std::pair<juce::int64, bool> { 23 * 3600, false },
                                    { 86399, false }, { 86400, true }, { 24 * 3600 + 60, true } })
    {
        SCOPED_TRACE (ago);
        // A second boundary passed between the stamp and the verdict moves the
        // case by one second (a slow or instrumented run): read it again.
        bool judged = false;
        for (int attempt = 0; attempt < 5 && ! judged; ++attempt)
        {
            const auto now = detail::nowSeconds();
            // The spaces and the line end around the number check that the stamp is read in spite
            // of them.
            write (stampFile (app), "  " + juce::String (now - ago) + "\n");
            const bool verdict = dueToSend (app);
            // The clock moved on while dueToSend ran, so the real age may be one second more than
            // planned and the verdict cannot be judged.
            if (detail::nowSeconds() != now)
                continue;
            judged = true;
            EXPECT_EQ (verdict, due);
        }
        // Without this check, five skipped attempts would pass with nothing tested.
        EXPECT_TRUE (judged) << "the clock ticked during every attempt";
    }
}

TEST_F (SenderTest, A23HourOldStampSendsNothingA24HourOldOneSends)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    prepareFullBatch();

    writeStampHoursAgo (23);
    EXPECT_EQ (sendNow (app), -1);
    EXPECT_EQ (receiver.requests().size(), 0u);

    // Stays a little above 24 hours so that the result does not hang on the exact second; the
    // exact limit is tested above.
    writeStampHoursAgo (24.01);
    EXPECT_EQ (sendNow (app), 200);
    EXPECT_EQ (receiver.requests().size(), 1u);
}

TEST_F (SenderTest, AFullQueueIsSentInBudgetSizedBatchesOldestFirst)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    writeConsent (true, false);

    juce::StringArray all;
    // Each line is a little over 1000 bytes: "e0" gives 1011. Together they make more than a
    // million bytes, enough to need more than one batch.
    for (int i = 0; i < 1040; ++i)
        all.add (eventLine ("e" + juce::String (i), 950));
    write (queueFile (app), all.joinIntoString ("\n") + "\n");
    ASSERT_GT (queueFile (app).getSize(), 1000000);

    EXPECT_EQ (sendNow (app), 200);

    const auto request = receiver.requests().at (0);
    EXPECT_LE (request.body.getNumBytesAsUTF8(), (size_t) batchBudgetBytes);

    // The measure: device id + 64, then each line + 2; the next line must not fit.
    const auto body = request.json();
    const auto* events = body["events"].getArray();
    ASSERT_NE (events, nullptr);
    const int sent = events->size();
    // With a 36-character id the measure starts at 100, and the first line of 1011 bytes brings it
    // to 1113.
    juce::int64 measure = readConsent().deviceId.length() + 64;
    for (int i = 0; i < sent; ++i)
    {
        EXPECT_EQ ((*events)[i]["code"], juce::var ("e" + juce::String (i)));
        measure += (juce::int64) all[i].getNumBytesAsUTF8() + 2;
    }
    EXPECT_LE (measure, batchBudgetBytes);
    EXPECT_GT (measure + (juce::int64) all[sent].getNumBytesAsUTF8(), batchBudgetBytes);

    all.removeRange (0, sent);
    // Exactly the sent lines are gone and the rest keep their order, so the next batch continues
    // where this one ended.
    EXPECT_EQ (queuedLines(), all);
}

TEST_F (SenderTest, BadQueueLinesLeaveWithTheBatchAndBadReportsAreDeleted)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    writeConsent (true, true);
    // The first line is no JSON and the second is JSON but no object. Neither can be sent, and
    // keeping them would leave them in front of the queue at each upload.
    write (queueFile (app), "not json\n[1]\n" + eventLine ("good") + "\n");
    const auto broken = write (crashFolder().getChildFile ("crash-pondera-1-1.json"), "{\"t\": ");

    EXPECT_EQ (sendNow (app), 200);

    const auto events = receiver.requests().at (0).json()["events"];
    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (events[0]["code"], juce::var ("good"));
    EXPECT_FALSE (queueFile (app).exists());
    EXPECT_FALSE (broken.exists());
}

TEST_F (SenderTest, EventsQueuedDuringAnUploadSurviveIt)
{
    // A "gate" receiver logs the request at once but holds its reply until release, which keeps
    // the upload in flight for as long as the test needs.
    Receiver receiver ("gate");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    writeConsent (true, false);
    write (queueFile (app), eventLine ("one") + "\n" + eventLine ("two") + "\n");

    // sendNow blocks until the reply comes, so it runs on a thread of its own while this one
    // appends.
    auto upload = std::async (std::launch::async, [] { return sendNow (app); });
    ASSERT_TRUE (receiver.waitForRequests (1, 10000));

    // One line equal to a sent one: only one copy may leave with the batch.
    append (app, juce::JSON::parse (eventLine ("two")));
    append (app, juce::JSON::parse (eventLine ("three")));
    receiver.release();

    ASSERT_EQ (upload.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (upload.get(), 200);
    // The queue held one, two, two, three. The batch takes "one" and a single "two", so removing
    // by text alone would lose the second "two".
    EXPECT_EQ (queuedLines(), juce::StringArray (eventLine ("two"), eventLine ("three")));
}

// Events behind zero bytes were never sent, and the rewrite after an upload
// dropped them with the zeros.
TEST_F (SenderTest, EventsBehindZeroBytesAreSentAndWhatWasNotSentStays)
{
    Receiver receiver ("gate");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    writeConsent (true, false);
    const std::string zeros (512, '\0');
    // Zeros stand both between the two events and at the end, so reading must get past the first
    // block and the append past the second.
    const auto bytes = (eventLine ("one") + "\n").toStdString() + zeros + "\n" + (eventLine ("two") + "\n").toStdString() + zeros;
    queueFile (app).getParentDirectory().createDirectory();
    ASSERT_TRUE (queueFile (app).replaceWithData (bytes.data(), bytes.size()));

    auto upload = std::async (std::launch::async, [] { return sendNow (app); });
    ASSERT_TRUE (receiver.waitForRequests (1, 10000));
    // Appended behind the zero tail while the batch is in flight.
    append (app, juce::JSON::parse (eventLine ("three")));
    receiver.release();

    ASSERT_EQ (upload.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (upload.get(), 200);
    const auto events = receiver.requests().at (0).json()["events"];
    ASSERT_EQ (events.size(), 2);
    EXPECT_EQ (events[0]["code"], juce::var ("one"));
    EXPECT_EQ (events[1]["code"], juce::var ("two"));
    // Reads through readQueueLines, which drops zero bytes, so the check holds whether or not
    // zeros remain in the file.
    EXPECT_EQ (detail::readQueueLines (queueFile (app)), juce::StringArray (eventLine ("three")));
}

TEST_F (SenderTest, AReceiverThatNeverAnswersTimesOut)
{
    Receiver receiver ("never");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    // Shortens the wait so that the test ends in seconds.
    setUploadTimeoutMs (1000);
    writeConsent (true, false);
    write (queueFile (app), eventLine ("one") + "\n");

    const auto started = juce::Time::getMillisecondCounter();
    // A timeout counts as no reply, the same result as a refused connection, and the event stays
    // queued.
    EXPECT_EQ (sendNow (app), 0);
    // curl measures a stalled reply in whole seconds, so allow a few.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_EQ (queuedLines().size(), 1);
}

TEST_F (SenderTest, StoppingDuringAnUploadEndsItAtOnceAndFreesTheQueue)
{
    Receiver receiver ("never");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());
    writeConsent (true, false);
    write (queueFile (app), eventLine ("one") + "\n");

    auto& sender = Sender::get();
    sender.appId = app;
    // With no busy function set there is nothing to ask, and the tick goes straight on to the
    // upload.
    sender.busy = nullptr;
    sender.timerCallback();
    // Once the request has arrived the thread is waiting for a reply that never comes, which is
    // the moment stop has to interrupt.
    ASSERT_TRUE (receiver.waitForRequests (1, 10000));
    ASSERT_TRUE (sender.isThreadRunning());

    const auto started = juce::Time::getMillisecondCounter();
    // The 6000 ms are only the upper limit. Ending within 2500 ms shows that the transfer was cut
    // off and not waited out.
    sender.stop (6000);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2500u);
    EXPECT_FALSE (sender.isThreadRunning());
    EXPECT_FALSE (sender.isTimerRunning());

    // The session's closing appends right after the sender stops.
    ASSERT_TRUE (detail::fileLock().try_lock());
    detail::fileLock().unlock();
    append (app, juce::JSON::parse (eventLine ("closing")));
    // The interrupted event was not accepted and stays in the queue, next to the closing one.
    EXPECT_EQ (queuedLines().size(), 2);
    sender.appId = {};
}

TEST_F (SenderTest, TheTimerLooksHourlyAndStartsAnUploadOnlyWhenAllowed)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    setServiceAddress (receiver.baseAddress());

    auto& sender = Sender::get();
    sender.appId = app;
    bool busy = false;
    // The function refers to a local variable, so it has to be cleared before the test ends or a
    // later tick would read a variable that is gone.
    sender.busy = [&] { return busy; };

    // Everything off and no approved reports: the consent is read, nothing else.
    writeConsent (false, false);
    // Set to zero after writeConsent, which applies the answer too, so that the count below covers
    // the tick alone.
    crashCalls.enabledCalls = 0;
    sender.timerCallback();
    EXPECT_EQ (sender.getTimerInterval(), Sender::lookAgainMs);
    EXPECT_FALSE (sender.isThreadRunning());
    EXPECT_EQ (crashCalls.enabledCalls.load(), 1);

    // Busy: look again in ten minutes.
    writeConsent (true, false);
    write (queueFile (app), eventLine ("one") + "\n");
    busy = true;
    sender.timerCallback();
    EXPECT_EQ (sender.getTimerInterval(), Sender::busyRetryMs);
    EXPECT_FALSE (sender.isThreadRunning());
    // A tick put off for being busy is no attempt. A stamp here would delay the upload by a day
    // instead of ten minutes.
    EXPECT_FALSE (stampFile (app).exists());

    busy = false;
    sender.timerCallback();
    EXPECT_EQ (sender.getTimerInterval(), Sender::lookAgainMs);
    ASSERT_TRUE (receiver.waitForRequests (1, 10000));
    // The request arriving is not the end of the upload: the queue file goes only after the reply,
    // so wait for the thread to finish before looking at the disk.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! sender.isThreadRunning(); }, 10000));
    EXPECT_FALSE (queueFile (app).exists());

    // Not due again for a day.
    write (queueFile (app), eventLine ("two") + "\n");
    // The new event has to wait, because the upload just made left a fresh stamp.
    sender.timerCallback();
    EXPECT_FALSE (sender.isThreadRunning());

    sender.stop();
    sender.appId = {};
    sender.busy = nullptr;
    EXPECT_EQ (receiver.requests().size(), 1u);
}

TEST_F (SenderTest, TheEnvironmentOverridesTheServiceAddress)
{
    Receiver receiver ("200");
    ASSERT_TRUE (receiver.isReady());
    // Nothing listens at the configured address, so a reply of 200 can only come through the
    // environment variable.
    setServiceAddress (telemetry_testing::refusingAddress());
    setenv ("HALVO_CONNECT_SERVER", receiver.baseAddress().toRawUTF8(), 1);
    writeConsent (true, false);
    write (queueFile (app), eventLine ("one") + "\n");

    EXPECT_EQ (sendNow (app), 200);
    // Has to go before the checks below, since it would still override the address they ask for.
    unsetenv ("HALVO_CONNECT_SERVER");

    // Setting an empty address brings back the built-in default.
    setServiceAddress ({});
    EXPECT_EQ (serviceAddress(), juce::String (defaultServiceAddress));
    // The route is added straight to the end, giving "r=telemetry/batch", so an address that ends
    // differently would not reach it.
    EXPECT_TRUE (serviceAddress().endsWith ("/api/index.php?r="));
    EXPECT_TRUE (serviceAddress().startsWith ("https://"));
}
