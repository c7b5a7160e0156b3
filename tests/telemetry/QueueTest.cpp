/*
 * Checks how events are appended to a product's queue file and how its lines are read back. Most
 * tests raise the usage flag directly, call append and then inspect the raw text or the lines
 * found in it. They cover the line format, the size cap that pushes out the oldest lines, and
 * files left damaged by a cut-off write. Throughout, one damaged or unusual line must not cost the
 * whole lines around it.
 */
#include "TelemetryFixture.h"

#include "telemetry/Files.h"
#include "telemetry/Queue.h"
#include "tests/reading/StrictJson.h"

using namespace halvo::telemetry;
using telemetry_testing::TelemetryTest;

namespace
{
// The returned var shares ownership of the object, so nothing has to delete it. Properties print
// in the order they are set, which the exact text comparisons below rely on.
juce::var event (const juce::String& name, int padding = 0)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("t", "error");
    object->setProperty ("code", name);
    if (padding > 0)
        object->setProperty ("pad", juce::String::repeatedString ("x", padding));
    return juce::var (object);
}

/** An event whose queue line is exactly `bytes` long, line end included. */
juce::var eventOfLineLength (const juce::String& name, int bytes)
{
    // Measures with a padding of 1, not 0, because the pad key itself takes room. For "old0" the
    // line has 42 bytes, 43 with its LF, so 1000 bytes need a padding of 1 + 1000 - 43 = 958. A
    // target shorter than the measured line would drop the pad key and miss the length.
    const auto base = juce::JSON::toString (event (name, 1), true).getNumBytesAsUTF8() + 1;
    return event (name, 1 + bytes - (int) base);
}
} // namespace

class QueueTest : public TelemetryTest {};

TEST_F (QueueTest, NothingIsQueuedWithoutUsageConsent)
{
    append ("pondera", event ("a"));
    EXPECT_FALSE (queueFile ("pondera").exists());
    // Not even the folder is created, so a user who never agreed finds no trace on disk.
    EXPECT_FALSE (telemetryFolder().exists());
}

TEST_F (QueueTest, EachEventIsOneLfTerminatedJsonLine)
{
    detail::usageFlag() = true;
    append ("pondera", event ("first"));
    append ("pondera", event ("multi\nline"));

    const auto text = queueFile ("pondera").loadFileAsString();
    // The line break inside the second code is written as an escape, so it cannot split the event
    // into two lines.
    EXPECT_EQ (text, "{\"t\": \"error\", \"code\": \"first\"}\n{\"t\": \"error\", \"code\": \"multi\\nline\"}\n");
    EXPECT_EQ (juce::JSON::parse (text.fromFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\n", false, false))["code"],
               juce::var ("multi\nline"));
}

TEST_F (QueueTest, EventsHoldingAnyTextAreLinesOfValidJson)
{
    // What is queued is uploaded as it stands: a plug-in or device name with
    // a control character in it must not make the upload invalid.
    detail::usageFlag() = true;
    std::vector<std::string> expected;
    // Covers the 31 control characters from 1 to 31. Zero is left out because it would end the
    // string.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        append ("pondera", event ("name" + juce::String::charToString (c)));
        expected.push_back ("ok " + strict_json::codePoints ("t") + " | " + strict_json::codePoints ("error") + " | "
                            + strict_json::codePoints ("code") + " | " + strict_json::codePoints ("name" + juce::String::charToString (c)));
    }
    // A lone 0x80 byte is not valid UTF-8. The text it turns into is not fixed here, so the last
    // check only asks that the line is valid JSON.
    append ("pondera", event (juce::String (juce::CharPointer_UTF8 ("bad \x80 byte"))));

    std::vector<juce::String> lines;
    for (const auto& line : juce::StringArray::fromTokens (queueFile ("pondera").loadFileAsString(), "\n", ""))
        if (line.isNotEmpty())
            lines.push_back (line);
    // 31 events plus the damaged one must give 32 lines; an unescaped LF among the control
    // characters would add more.
    ASSERT_EQ (lines.size(), expected.size() + 1);

    const auto results = strict_json::check (lines);
    ASSERT_EQ (results.size(), lines.size()) << "python3 did not run";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (results[i], expected[i]) << lines[i];
    EXPECT_EQ (results.back().substr (0, 3), "ok ") << lines.back();
}

TEST_F (QueueTest, AFullQueueDropsItsOldestLinesToStayUnderTheCap)
{
    detail::usageFlag() = true;

    // 1048 lines of 1000 bytes each (LF included): 1048000 bytes.
    juce::String text;
    for (int i = 0; i < 1048; ++i)
        text << juce::JSON::toString (eventOfLineLength ("old" + juce::String (i), 1000), true) << "\n";
    write (queueFile ("pondera"), text);
    ASSERT_EQ (queueFile ("pondera").getSize(), 1048000);

    append ("pondera", eventOfLineLength ("new", 1000));

    // Kept lines (one byte per line end) plus the new line must fit 1048576:
    // 1048 * 1000 + 1000 = 1049000, so the oldest 1 line goes (1048000 fits).
    const auto written = queueFile ("pondera").loadFileAsString();
    const auto lines = detail::nonBlankLines (written);
    ASSERT_EQ (lines.size(), 1048);
    // Only "old0" was dropped: "old1" to "old1047" fill indexes 0 to 1046 and the new event takes
    // 1047.
    EXPECT_EQ (juce::JSON::parse (lines[0])["code"], juce::var ("old1"));
    EXPECT_EQ (juce::JSON::parse (lines[1046])["code"], juce::var ("old1047"));
    EXPECT_EQ (juce::JSON::parse (lines[1047])["code"], juce::var ("new"));

    // Rewritten lines end in CR LF, the appended one in LF.
    EXPECT_TRUE (written.startsWith (lines[0] + "\r\n"));
    EXPECT_TRUE (written.endsWith ("}\r\n" + lines[1047] + "\n"));

    // Uses the queue's own measure, one byte for each line end even where the file has CR LF: 1048
    // lines of 1000 bytes make 1048000.
    juce::int64 measured = 0;
    for (const auto& line : lines)
        measured += (juce::int64) line.getNumBytesAsUTF8() + 1;
    EXPECT_LE (measured, queueCapBytes);
}

TEST_F (QueueTest, TrimmingDropsBlankLinesAndCanEmptyTheQueue)
{
    detail::usageFlag() = true;
    // Two lines of 600000 bytes make 1200000, more than the cap of 1048576, so the only old line
    // has to go and the new one stays alone. The blank lines around it must not come back in the
    // rewrite.
    write (queueFile ("pondera"), "\n   \n" + juce::JSON::toString (eventOfLineLength ("old", 600000), true) + "\n\n");

    append ("pondera", eventOfLineLength ("big", 600000));

    const auto lines = detail::nonBlankLines (queueFile ("pondera").loadFileAsString());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (juce::JSON::parse (lines[0])["code"], juce::var ("big"));
}

TEST_F (QueueTest, AQueueWhoseLastLineWasCutOffKeepsTheNextEventOnALineOfItsOwn)
{
    detail::usageFlag() = true;
    struct Case { const char* what; juce::String before; int linesBefore; };
    // linesBefore counts a torn piece as a line too: the first case has one whole line and one
    // fragment. The fragment stays in the file, and the new event must start after it rather than
    // be glued to it.
    const Case cases[] = {
        { "cut mid-object", "{\"t\": \"error\", \"code\": \"old\"}\n{\"t\": \"err", 2 },
        { "cut after a CR", "{\"t\": \"error\", \"code\": \"old\"}\r", 1 },
        { "whole lines", "{\"t\": \"error\", \"code\": \"old\"}\r\n", 1 },
        { "empty file", "", 0 },
    };
    for (const auto& c : cases)
    {
        write (queueFile ("pondera"), c.before);
        append ("pondera", event ("next"));

        const auto lines = detail::nonBlankLines (queueFile ("pondera").loadFileAsString());
        // Stops the test on a wrong count, since the checks below index into the lines.
        ASSERT_EQ (lines.size(), c.linesBefore + 1) << c.what;
        EXPECT_EQ (juce::JSON::parse (lines[lines.size() - 1])["code"], juce::var ("next")) << c.what;
        EXPECT_TRUE (queueFile ("pondera").loadFileAsString().endsWith ("}\n")) << c.what;
        // Every whole line before it is left exactly as it was.
        if (c.linesBefore > 0)
        {
            EXPECT_EQ (lines[0], "{\"t\": \"error\", \"code\": \"old\"}") << c.what;
        }
    }
}

// A power cut can leave zero bytes where the last write went. The queue was
// read as a C string, so the first of them hid every event behind it.
TEST_F (QueueTest, ZeroBytesAndDamagedLinesHideNoWholeLineAfterThem)
{
    const std::string one = "{\"t\": \"error\", \"code\": \"one\"}";
    const std::string two = "{\"t\": \"error\", \"code\": \"two\"}";
    const std::string three = "{\"t\": \"error\", \"code\": \"three\"}";
    // std::string carries its length, so the zero bytes survive the joining below, where a plain C
    // string would end at the first one.
    const std::string zeros (4096, '\0');
    struct Case { const char* what; std::string bytes; juce::StringArray lines; };
    // Zero bytes are dropped before lines are judged: a line of nothing else vanishes, and "er"
    // and "ror" with zeros between them join to "error". Lines that are not valid UTF-8 are left
    // out, and a character cut short must not swallow the LF behind it.
    const Case cases[] = {
        { "a zero tail", one + "\n" + two + "\r\n" + zeros, { one, two } },
        { "a zero block between lines", one + "\n" + zeros + "\n" + two + "\n" + three + "\n", { one, two, three } },
        { "zero bytes inside a line", one + "\n{\"t\": \"er" + zeros + "ror\"}\n" + two + "\n",
          { one, "{\"t\": \"error\"}", two } },
        { "a zero tail with no line end before it", one + zeros, { one } },
        { "a line that is not UTF-8", one + "\n{\"code\": \"\xed\xa0\x80\"}\n" + two + "\n", { one, two } },
        { "a cut sequence ending a line", one + "\n{\"code\": \"\xe2\x82\n" + two + "\n", { one, two } },
        { "only zeros", zeros, {} },
    };
    for (const auto& c : cases)
    {
        const auto queue = queueFile ("pondera");
        queue.getParentDirectory().createDirectory();
        // Writes by length, so the zero bytes really reach the disk.
        ASSERT_TRUE (queue.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (detail::readQueueLines (queue), c.lines) << c.what;
    }

    // The next event after a zero tail still goes on a line of its own.
    detail::usageFlag() = true;
    const auto queue = queueFile ("pondera");
    ASSERT_TRUE (queue.replaceWithData ((one + "\n" + zeros).data(), one.size() + 1 + zeros.size()));
    append ("pondera", event ("next"));
    const auto lines = detail::readQueueLines (queue);
    // The zeros count as no line of their own, which leaves "one" and the new event.
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (juce::JSON::parse (lines[1])["code"], juce::var ("next"));
}
