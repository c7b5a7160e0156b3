// Reading a phone's action request: whatever arrives, each field ends up as
// a value the host can check, never as a wrapped-round index.

#include "ui/main/RemoteRequest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rr = cindral::remoterequest;

namespace
{
// A parse failure is recorded but does not stop the test, so the caller goes on with whatever
// result holds; the message prints the JSON text to tell the cases apart.
juce::var parsed (const char* json)
{
    juce::var result;
    const auto outcome = juce::JSON::parse (juce::String::fromUTF8 (json), result);
    EXPECT_TRUE (outcome.wasOk()) << json << ": " << outcome.getErrorMessage();
    return result;
}
} // namespace

TEST (RemoteRequest, IndicesFallBackWhenMissingOfAnotherShapeOrOutOfRange)
{
    struct Case { const char* body; int expected; };
    // The fallback -1 lies outside the channel indices, so it cannot be mistaken for one. A number
    // that fits an int comes through with its fraction cut off, 3.9 giving 3, and -4 stays -4
    // because the reader knows nothing of how many channels exist. 4294967299 is 2^32 + 3 and
    // would wrap to 3; -4294967296 would wrap to 0.
    const Case cases[] {
        { R"({})", -1 },
        { R"({"channel":3})", 3 },
        { R"({"channel":-4})", -4 },
        { R"({"channel":3.9})", 3 },
        { R"({"channel":"5"})", 5 },
        { R"({"channel":true})", 1 },
        { R"({"channel":null})", -1 },
        { R"({"channel":[2]})", -1 },
        { R"({"channel":{"i":2}})", -1 },
        // Past int: narrowed as it stands it would wrap to a small valid index.
        { R"({"channel":4294967299})", -1 },
        { R"({"channel":-4294967296})", -1 },
        { R"({"channel":1e300})", -1 },
        { R"({"channel":"nan"})", -1 },
        { R"({"channel":"inf"})", -1 },
        { R"({"channel":2147483647})", 2147483647 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rr::integer (parsed (c.body), "channel", -1), c.expected) << c.body;

    EXPECT_EQ (rr::integer (parsed ("[1,2]"), "channel", -1), -1) << "an array request has no fields";
}

TEST (RemoteRequest, NumbersPassNonFiniteValuesOnForTheCallerToRefuse)
{
    EXPECT_EQ (rr::number (parsed (R"({})"), "db", 0.0), 0.0);
    EXPECT_EQ (rr::number (parsed (R"({"db":-6.5})"), "db", 0.0), -6.5);
    EXPECT_EQ (rr::number (parsed (R"({"db":"-3"})"), "db", 0.0), -3.0);
    // The fallback is 7.0 here so that a result of 0 or 1, which could come from converting the
    // array, would show up.
    EXPECT_EQ (rr::number (parsed (R"({"db":[1]})"), "db", 7.0), 7.0);
    EXPECT_TRUE (std::isnan (rr::number (parsed (R"({"db":"nan"})"), "db", 0.0)));
    EXPECT_TRUE (std::isinf (rr::number (parsed (R"({"db":"-inf"})"), "db", 0.0)));
}

TEST (RemoteRequest, FlagsTextsAndPresence)
{
    const auto request = parsed (R"({"action":"desk","on":false,"through":"true","n":0})");
    EXPECT_EQ (rr::text (request, "action"), "desk");
    EXPECT_EQ (rr::text (parsed (R"({"action":["go"]})"), "action"), "") << "an array is no text";
    // Each fallback in these flag checks is chosen against the value sent, so reading the fallback
    // by mistake would fail. "through" is sent as the text "true" and still counts as true.
    EXPECT_FALSE (rr::flag (request, "on", true)) << "present: its value, not the fallback";
    EXPECT_TRUE (rr::flag (request, "through", false));
    EXPECT_TRUE (rr::flag (request, "missing", true));
    EXPECT_TRUE (rr::has (request, "on"));
    EXPECT_TRUE (rr::has (parsed (R"({"on":null})"), "on")) << "present whatever its value";
    EXPECT_FALSE (rr::has (request, "slot"));
}

TEST (RemoteRequest, AnAnswerHasOkThenMessage)
{
    const auto a = rr::answer (false, "No such channel");
    const auto& props = a.getDynamicObject()->getProperties();
    // This has to be an ASSERT, since the next lines read the properties at 0 and 1. Their order
    // is checked as well as their names.
    ASSERT_EQ (props.size(), 2);
    EXPECT_EQ (props.getName (0).toString(), "ok");
    EXPECT_EQ (props.getName (1).toString(), "message");
    EXPECT_FALSE ((bool) a["ok"]);
    EXPECT_EQ (a["message"].toString(), "No such channel");
}
