// Numbers in an action body that the framework's JSON parser would overflow
// on (a 19-digit integer, a 10-digit exponent): refused like any body that
// is not understood; ordinary numbers still reach the host.

#include "tests/remote/RemoteServerFixture.h"

using namespace remote_test;

using RemoteNumbers = RemoteServerFixture;

TEST_F (RemoteNumbers, NumbersTheParserWouldOverflowOnAreNotUnderstood)
{
    struct Case { const char* name; std::string body; bool reachesHost; };
    const Case cases[] = {
        { "ordinary numbers", R"({"action":"fader","channel":3,"db":-6.5,"at":1e-7})", true },
        { "18-digit integer", R"({"action":"fader","channel":999999999999999999})", true },
        { "19-digit integer", R"({"action":"fader","channel":9999999999999999999})", false },
        { "10-digit exponent", R"({"action":"fader","db":1e2147483648})", false },
        { "minus sign before a quote", R"({"action":"fader","db":- "x"})", false },
    };

    for (const auto& c : cases)
    {
        const int before = host.actionCount();
        const auto reply = post (c.body);
        ASSERT_TRUE (reply.answered) << c.name;
        EXPECT_EQ (reply.status, c.reachesHost ? 200 : 400) << c.name;
        EXPECT_EQ (host.actionCount(), before + (c.reachesHost ? 1 : 0)) << c.name;
    }
}
