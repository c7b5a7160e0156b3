/*
 * Posts actions to a running remote server over HTTP and compares the reply with what the
 * fixture's host recorded. A reply alone can't show whether an action ran, so the tests also look
 * at the host's action count. The server hands an action to the message thread, which is the
 * test's own thread, so an action runs only while the test pumps messages. Passing Pump::none
 * holds it back, which is how the busy and shutdown cases are made.
 */
#include "tests/remote/RemoteServerFixture.h"

#include "tests/reading/StrictJson.h"

#include <cstdio>
#include <future>

using namespace remote_test;

namespace
{
const juce::String notUnderstood = "The action wasn't understood.";
const juce::String busy = "Pondera is busy. Try again.";

// Text that doesn't parse gives an empty var, whose "ok" reads as false and whose message is
// empty.
juce::var bodyOf (const Reply& reply) { return juce::JSON::parse (juce::String::fromUTF8 (reply.body.c_str())); }

// Brackets only: a depth of 2 gives "[[]]".
std::string nested (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}
} // namespace

using RemoteActions = RemoteServerFixture;

TEST_F (RemoteActions, AnActionRunsOnTheMessageThreadAndItsResultIsTheReply)
{
    const auto reply = post (R"({"action":"mute","channel":3,"on":true})");

    ASSERT_EQ (reply.status, 200);
    EXPECT_EQ (reply.header ("content-type"), "application/json; charset=utf-8");
    const auto body = bodyOf (reply);
    EXPECT_TRUE ((bool) body["ok"]);
    EXPECT_EQ (body["message"].toString(), "Done");
    EXPECT_EQ (body["action"].toString(), "mute");
    EXPECT_EQ (reply.body.find ('\n'), std::string::npos);

    ASSERT_EQ (host.actionCount(), 1);
    EXPECT_EQ ((int) host.lastAction()["channel"], 3);
    EXPECT_TRUE ((bool) host.lastAction()["on"]);
    EXPECT_TRUE (host.allActionsOnMessageThread());
}

TEST_F (RemoteActions, OnlyBodiesThatAreSmallShallowJsonObjectsOrArraysReachTheHost)
{
    struct Case { std::string name, body; bool reachesHost; };
    // The pairs around a limit fix it: 32 levels pass and 33 don't. The NUL case gives its length,
    // 15 + 1 + 7 = 23 bytes, because a plain literal would stop at the NUL and leave a valid
    // object. The bytes ed a0 80 would be U+D800, which UTF-8 doesn't allow.
    const Case cases[] = {
        { "object", R"({"action":"go"})", true },
        { "empty array", "[]", true },
        { "32 levels", nested (32), true },
        { "unicode text", u8"{\"action\":\"go\",\"note\":\"Café ✓\"}", true },
        { "not JSON", "hello", false },
        { "empty body", "", false },
        { "a number", "42", false },
        { "a string", "\"go\"", false },
        { "cut object", R"({"action":"go")", false },
        { "33 levels", nested (33), false },
        // The framework's parser recurses per level: this many would overflow a worker's stack.
        { "60000 levels", std::string (60000, '['), false },
        { "over the size cap", "{\"action\":\"go\",\"pad\":\"" + std::string (9000, 'x') + "\"}", false },
        { "NUL inside", std::string ("{\"action\":\"go\"}\0{\"x\":1}", 23), false },
        { "invalid UTF-8", "{\"action\":\"\xff\xfe\"}", false },
        { "a surrogate", "{\"action\":\"go\",\"note\":\"\xed\xa0\x80\"}", false },
        // Run as the first action before: whatever follows must not be taken for less than it is.
        { "trailing text after the object", R"({"action":"go"} and more)", false },
        { "two objects", R"({"action":"go"}{"action":"go"})", false },
        { "two objects on two lines", "{\"action\":\"go\"}\n{\"action\":\"back\"}", false },
        { "a trailing comma", R"({"action":"go",})", false },
        { "a trailing comma in an array", R"({"action":"go","list":[1,2,]})", false },
        { "single-quoted text", R"({"action":'go'})", false },
        { "white space after the object", "{\"action\":\"go\"}\r\n \t", true },
    };

    for (const auto& c : cases)
    {
        // The host keeps counting through the whole table, so each case is judged by the
        // difference.
        const int before = host.actionCount();
        const auto reply = post (c.body);

        ASSERT_TRUE (reply.answered) << c.name;
        if (c.reachesHost)
        {
            EXPECT_EQ (reply.status, 200) << c.name;
            EXPECT_EQ (bodyOf (reply)["message"].toString(), "Done") << c.name;
            EXPECT_EQ (host.actionCount(), before + 1) << c.name;
        }
        else
        {
            // A body that can't be used is an HTTP error, unlike a busy server, which answers 200
            // with "ok" false.
            EXPECT_EQ (reply.status, 400) << c.name;
            EXPECT_EQ (reply.reason, "Error") << c.name;
            EXPECT_FALSE ((bool) bodyOf (reply)["ok"]) << c.name;
            EXPECT_EQ (bodyOf (reply)["message"].toString(), notUnderstood) << c.name;
            EXPECT_EQ (host.actionCount(), before) << c.name;
        }
    }
}

TEST_F (RemoteActions, ABusyReplyMeansTheActionNeverRuns)
{
    // The message thread is not pumped: the action cannot start in time.
    const auto reply = post (R"({"action":"go"})", Pump::none);

    ASSERT_EQ (reply.status, 200);
    EXPECT_FALSE ((bool) bodyOf (reply)["ok"]);
    EXPECT_EQ (bodyOf (reply)["message"].toString(), busy);
    // The reply may come only after the full wait for the action; the 20 ms allow for timer
    // differences.
    EXPECT_GE (reply.elapsedMs, shortLimits().actionTimeoutMs - 20);

    // The message thread comes back: the queued GO must not step a scene now
    // that the phone was told to try again.
    pumpFor (300);
    EXPECT_EQ (host.actionCount(), 0);
}

TEST_F (RemoteActions, AnActionAlreadyRunningWhenTheWaitEndsIsAnsweredWithItsResult)
{
    // The message thread is pumped here, so the action starts in time but ends 300 ms after the
    // wait is over. A busy answer would invite a second press for an action that is performed
    // anyway.
    host.actionDelayMs = shortLimits().actionTimeoutMs + 300;

    const auto reply = post (R"({"action":"go"})");

    ASSERT_EQ (reply.status, 200);
    EXPECT_TRUE ((bool) bodyOf (reply)["ok"]) << reply.body;
    EXPECT_EQ (bodyOf (reply)["message"].toString(), "Done");
    EXPECT_EQ (host.actionCount(), 1);
}

TEST_F (RemoteActions, ABodyShorterThanItsLengthIsHandledAfterTheReadTimeOut)
{
    const std::string cut = R"({"action":"go")";
    // The header promises 40 bytes and only 14 follow, so the server waits for the other 26 until
    // its read time-out.
    const auto request = "POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\nContent-Length: 40\r\n\r\n" + cut;

    const auto reply = exchange (port, request);

    ASSERT_TRUE (reply.answered);
    EXPECT_EQ (reply.status, 400);
    EXPECT_GE (reply.elapsedMs, shortLimits().readTimeoutMs - 20);
    EXPECT_EQ (host.actionCount(), 0);

    // The same wait, with a body that is whole JSON: it is performed.
    const auto shortButWhole = exchange (port, "POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\nContent-Length: 40\r\n\r\n[]");
    EXPECT_EQ (shortButWhole.status, 200);
    // Still one in total: the cut body added nothing.
    EXPECT_EQ (host.actionCount(), 1);
}

TEST_F (RemoteActions, AnActionPostedJustBeforeTheServerGoesNeverReachesTheHost)
{
    // Sent from another thread because exchange blocks until it is done, and this thread has to be
    // free to destroy the server meanwhile.
    auto pending = std::async (std::launch::async, [this] { return exchange (port, postAction (R"({"action":"go"})", testPin), Pump::none); });
    juce::Thread::sleep (100);   // the worker has posted the action and waits

    server.reset();              // on the message thread, like the main window's destructor
    // Pumping after the server is gone gives a message still queued its chance to run, so the zero
    // count below means something.
    pumpFor (200);

    EXPECT_EQ (host.actionCount(), 0);
    const auto reply = pending.get();
    // Both endings are accepted, a connection closed without a reply or a busy reply, but never a
    // reply that claims the action was done.
    if (reply.answered)
    {
        EXPECT_EQ (bodyOf (reply)["message"].toString(), busy);
    }
}

TEST_F (RemoteActions, RepliesAreValidJsonWhateverTextTheHostPutsInThem)
{
    // The host echoes the action's name: every control character and DEL,
    // sent escaped, come back in a reply a strict parser takes.
    std::vector<juce::String> replies;
    std::vector<std::string> names;
    for (int c = 1; c <= 0x20; ++c)
    {
        // The loop's last step stands for DEL instead of the space, so 32 requests cover 1 to 0x1f
        // and 0x7f.
        const int code = c == 0x20 ? 0x7f : c;
        char escaped[16];
        std::snprintf (escaped, sizeof (escaped), "\\u%04x", code);
        const auto reply = post (std::string ("{\"action\":\"go") + escaped + "\"}");
        ASSERT_EQ (reply.status, 200) << code;
        replies.push_back (juce::String::fromUTF8 (reply.body.data(), (int) reply.body.size()));
        // Kept beside the reply at the same index, to check further down that the character came
        // back and wasn't dropped.
        names.push_back (strict_json::codePoints ("go" + juce::String::charToString ((juce::juce_wchar) code)));
    }

    const auto results = strict_json::check (replies);
    ASSERT_EQ (results.size(), replies.size()) << "python3 did not run";
    for (size_t i = 0; i < replies.size(); ++i)
    {
        EXPECT_EQ (results[i].substr (0, 3), "ok ") << replies[i] << ": " << results[i];
        EXPECT_NE (results[i].find (names[i]), std::string::npos) << results[i];
    }
}
