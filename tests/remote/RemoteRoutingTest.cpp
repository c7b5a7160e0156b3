/*
 * Sends requests over real connections and checks which status, headers and body come back for
 * each method, path and PIN. Bodies are compared by content through compact and compactLiteral,
 * except where exact bytes matter. The requests here are sent without pumping messages, so the
 * server has to answer them without the message thread's help. The fixture's clock is moved by
 * hand between refusals, since wrong PINs within one window add up to a lock-out.
 */
#include "tests/remote/RemoteServerFixture.h"

#include <future>

using namespace remote_test;

namespace
{
const std::string notFoundBody = R"({"ok":false,"message":"Not found"})";
const std::string wrongPinBody = R"({"ok":false,"message":"Wrong PIN. It's shown in Pondera: Tools > Phone & tablet remote."})";

/** The body with the spaces the JSON writer may put between tokens removed,
    so that bodies compare by content. */
std::string compact (const std::string& json)
{
    // Parsing and writing again on one line evens out the layout. Removing spaces also hits those
    // inside strings, so "Not found" becomes "Notfound".
    return juce::JSON::toString (juce::JSON::parse (juce::String::fromUTF8 (json.c_str())), true)
               .removeCharacters (" ").toStdString();
}

// Strips spaces from the expected text in the same way, without parsing it; comparing a compacted
// reply with an untouched literal would fail on any message that contains a space.
std::string compactLiteral (const std::string& json) { return juce::String (json).removeCharacters (" ").toStdString(); }

void expectCommonHeaders (const Reply& reply, const std::string& what)
{
    // The body is whatever arrived after the headers until reading ended, so a wrong length shows
    // up here instead of cutting the body short.
    EXPECT_EQ (reply.header ("content-length"), std::to_string (reply.body.size())) << what;
    EXPECT_EQ (reply.header ("cache-control"), "no-store") << what;
    EXPECT_EQ (reply.header ("connection"), "close") << what;
    // parseReply has put the header names in lower case, so one lower-case prefix covers any
    // spelling. rfind from position 0 tests for a prefix only.
    for (const auto& [name, value] : reply.headers)
        EXPECT_NE (name.rfind ("access-control-", 0), 0u) << what << ": no cross-origin header may be sent, got " << name;
}
} // namespace

using RemoteRouting = RemoteServerFixture;

TEST_F (RemoteRouting, EachRequestGetsItsStatusReasonTypeAndBody)
{
    host.setState (R"({"session":"Sunday"})");

    struct Case
    {
        std::string method, path, pin;
        int status;
        std::string reason, type, body;   // body empty: only checked to be the page
    };
    const std::string right = pinHeader;
    const std::string wrong = "x-halvo-pin: 0000";
    const std::string json = "application/json; charset=utf-8";
    const std::string html = "text/html; charset=utf-8";

    // The expected order of decisions: the page and a GET of /api/ping need no PIN, and unknown
    // paths outside /api/ are 404 without one. For everything else under /api/ the PIN is judged
    // before the path and method, so /api/other gives 401 with a wrong PIN and 404 with the right
    // one. The method may be in lower case, a query string does not affect the match, and the
    // spacing around the PIN header's value is ignored.
    const Case cases[] = {
        { "GET", "/", "", 200, "OK", html, "" },
        { "get", "/", "", 200, "OK", html, "" },
        { "GET", "/index.html", "", 200, "OK", html, "" },
        { "GET", "/?utm=qr", "", 200, "OK", html, "" },
        { "POST", "/", "", 404, "Not Found", json, notFoundBody },
        { "GET", "/favicon.ico", "", 404, "Not Found", json, notFoundBody },
        { "GET", "/api/ping", "", 200, "OK", json, R"({"app":"Pondera"})" },
        { "GET", "/api/ping?t=17", wrong, 200, "OK", json, R"({"app":"Pondera"})" },
        { "POST", "/api/ping", wrong, 401, "Unauthorized", json, wrongPinBody },
        { "POST", "/api/ping", right, 404, "Not Found", json, notFoundBody },
        { "GET", "/api/state", "", 401, "Unauthorized", json, wrongPinBody },
        { "GET", "/api/state", wrong, 401, "Unauthorized", json, wrongPinBody },
        { "GET", "/api/state", right, 200, "OK", json, R"({"session":"Sunday"})" },
        { "GET", "/api/state?t=1700000000", right, 200, "OK", json, R"({"session":"Sunday"})" },
        { "GET", "/api/state", "X-Halvo-Pin: 4821", 200, "OK", json, R"({"session":"Sunday"})" },
        { "GET", "/api/state", "X-HALVO-PIN:4821  ", 200, "OK", json, R"({"session":"Sunday"})" },
        { "DELETE", "/api/state", right, 404, "Not Found", json, notFoundBody },
        { "GET", "/api/action", right, 404, "Not Found", json, notFoundBody },
        { "GET", "/api/other", wrong, 401, "Unauthorized", json, wrongPinBody },
        { "GET", "/api/other", right, 404, "Not Found", json, notFoundBody },
    };

    for (const auto& c : cases)
    {
        // Each case starts a fresh wrong-PIN window, so the 401 cases never add up to a lock-out.
        clock.advance (61000);
        const auto what = c.method + " " + c.path + " [" + c.pin + "]";
        const auto reply = exchange (port, getRequest (c.path, c.pin, c.method), Pump::none);

        ASSERT_TRUE (reply.answered) << what;
        EXPECT_EQ (reply.raw.rfind ("HTTP/1.1 ", 0), 0u) << what;
        EXPECT_EQ (reply.status, c.status) << what;
        EXPECT_EQ (reply.reason, c.reason) << what;
        EXPECT_EQ (reply.header ("content-type"), c.type) << what;
        expectCommonHeaders (reply, what);

        if (c.body.empty())
            EXPECT_NE (reply.body.find ("<!DOCTYPE html>"), std::string::npos) << what;
        else if (c.path.rfind ("/api/ping", 0) == 0 && c.status == 200)
            EXPECT_EQ (reply.body, c.body) << what << ": the ping body is fixed byte for byte";
        else
            EXPECT_EQ (compact (reply.body), compactLiteral (c.body)) << what;

        if (c.type == json)
        {
            EXPECT_EQ (reply.body.find ('\n'), std::string::npos) << what << ": JSON replies are one line";
        }
    }
}

TEST_F (RemoteRouting, ContentLengthCountsUtf8BytesOfANonAsciiState)
{
    const auto state = juce::String::fromUTF8 (u8"{\"session\":\"Café Noël · Ünïcode ✓ 日曜日\"}");
    host.setState (state);

    const auto reply = get ("/api/state");

    ASSERT_EQ (reply.status, 200);
    EXPECT_EQ (reply.body, state.toStdString());
    EXPECT_EQ (reply.header ("content-length"), std::to_string (state.getNumBytesAsUTF8()));
    // Guards the test itself: if bytes and characters were equal in number, a length counted in
    // characters would pass unnoticed.
    EXPECT_GT (state.getNumBytesAsUTF8(), (size_t) state.length());
}

TEST_F (RemoteRouting, AnEmptyPinRefusesEveryProtectedRequest)
{
    // Only digits are kept, so this text leaves the PIN empty.
    server->setPin ("no digits here");
    EXPECT_EQ (server->getPin(), "");

    // No header at all, a header with an empty value, and the fixture's usual PIN. The second
    // equals the stored PIN and must be refused all the same.
    for (const auto& pin : { std::string(), std::string ("x-halvo-pin:"), std::string ("x-halvo-pin: 4821") })
    {
        clock.advance (61000);
        EXPECT_EQ (get ("/api/state", pin).status, 401) << pin;
    }
    EXPECT_EQ (get ("/api/ping", "").status, 200);
    EXPECT_EQ (get ("/", "").status, 200);
}

TEST_F (RemoteRouting, ThePinKeepsOnlyItsDigits)
{
    server->setPin (" 12-34 ");
    EXPECT_EQ (server->getPin(), "1234");
    EXPECT_EQ (get ("/api/state", "x-halvo-pin: 1234").status, 200);
}

TEST_F (RemoteRouting, TheLastOfARepeatedHeaderCounts)
{
    // The line break inside the argument makes two header lines in the request. Both orders are
    // tried, so neither "first wins" nor "any match wins" would pass.
    EXPECT_EQ (get ("/api/state", "x-halvo-pin: 0000\r\nx-halvo-pin: 4821").status, 200);
    EXPECT_EQ (get ("/api/state", "x-halvo-pin: 4821\r\nx-halvo-pin: 0000").status, 401);
}

TEST_F (RemoteRouting, SimultaneousRequestsFromOneAddressAreAllServed)
{
    host.setState (R"({"n":1})");
    std::vector<std::future<Reply>> replies;
    // Each address sends as many at once as its share of connections allows.
    const char* addresses[] = { "127.0.0.1", "127.0.0.2", "127.0.0.3" };
    for (int i = 0; i < 12; ++i)
        replies.push_back (std::async (std::launch::async, [this, i, &addresses]
        {
            // Requests are dealt out in blocks: with a share of 4, numbers 0 to 3 use the first
            // address, 4 to 7 the second and 8 to 11 the third. A share below 4 would run past the
            // end of the three addresses, so adjust the list or the count if the limit drops.
            const auto* from = addresses[i / cindral::RemoteServer::maxConnectionsPerAddress];
            return exchange (port, getRequest ("/api/state", i % 3 == 0 ? "x-halvo-pin: 1111" : pinHeader), Pump::none, from);
        }));

    int ok = 0, refused = 0;
    for (auto& r : replies)
    {
        const auto reply = r.get();
        ok += reply.status == 200 ? 1 : 0;
        refused += reply.status == 401 ? 1 : 0;
    }
    // Any other outcome, such as a dropped connection, lowers the sum. The wrong PIN goes out for
    // i = 0, 3, 6 and 9, hence 4 refusals.
    EXPECT_EQ (ok + refused, 12);
    EXPECT_EQ (refused, 4);
}
