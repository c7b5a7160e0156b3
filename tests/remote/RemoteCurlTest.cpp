/*
 * Talks to the running server through the curl program instead of the tests' own socket client, so
 * a separate HTTP implementation judges the replies. runCurl reads curl's output on a background
 * thread while the calling thread keeps handling messages, which the action request needs to get
 * its answer. The test fetches the page and the state, is refused with a wrong PIN, then posts an
 * action and checks both the printed reply and what the host recorded.
 */
#include "tests/remote/RemoteServerFixture.h"

#include "tests/common/TestSupport.h"

#include <future>

using namespace remote_test;

namespace
{
/** Runs curl and returns what it printed, pumping the message loop meanwhile. */
juce::String runCurl (const juce::StringArray& arguments)
{
    auto output = std::async (std::launch::async, [arguments]
    {
        juce::ChildProcess curl;
        // --include prints the status line and headers ahead of the body, so the tests can match
        // the status with startsWith and the body with endsWith. The 10 seconds end before the 15
        // seconds of pumping below.
        juce::StringArray command { "curl", "--silent", "--show-error", "--include", "--max-time", "10" };
        command.addArray (arguments);
        if (! curl.start (command))
            return juce::String ("could not start curl");
        juce::MemoryOutputStream bytes;
        char chunk[4096];
        while (const int got = curl.readProcessOutput (chunk, sizeof (chunk)))
            bytes.write (chunk, (size_t) got);
        curl.waitForProcessToFinish (10000);
        return bytes.toUTF8();
    });
    testing_support::pumpMessagesUntil ([&] { return output.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 15000);
    return output.get();
}
} // namespace

using RemoteWithCurl = RemoteServerFixture;

TEST_F (RemoteWithCurl, AnIndependentClientReadsThePageTheStateAndPerformsAnAction)
{
    host.setState (juce::String::fromUTF8 (u8"{\"session\":\"Morning Worship · Ünïcode\"}"));
    const auto base = "http://127.0.0.1:" + juce::String (port);

    const auto page = runCurl ({ base + "/" });
    EXPECT_TRUE (page.startsWith ("HTTP/1.1 200 OK")) << page;
    EXPECT_TRUE (page.contains ("Content-Type: text/html; charset=utf-8")) << page;

    const auto state = runCurl ({ "--header", "X-Halvo-Pin: 4821", base + "/api/state?ts=1" });
    EXPECT_TRUE (state.startsWith ("HTTP/1.1 200 OK")) << state;
    EXPECT_TRUE (state.endsWith (juce::String::fromUTF8 (u8"{\"session\":\"Morning Worship · Ünïcode\"}"))) << state;

    const auto refused = runCurl ({ "--header", "X-Halvo-Pin: 0000", base + "/api/state" });
    EXPECT_TRUE (refused.startsWith ("HTTP/1.1 401 Unauthorized")) << refused;

    const auto action = runCurl ({ "--header", "X-Halvo-Pin: 4821", "--header", "Content-Type: application/json",
                                   "--data", "{\"action\":\"back\"}", base + "/api/action" });
    EXPECT_TRUE (action.startsWith ("HTTP/1.1 200 OK")) << action;
    EXPECT_TRUE (action.contains ("\"back\"")) << action;
    // A count of exactly 1 also shows that none of the three earlier requests reached the host as
    // an action.
    ASSERT_EQ (host.actionCount(), 1);
    EXPECT_EQ (host.lastAction()["action"].toString(), "back");
}
