#include "StandInFixture.h"

#include "desk/OscCodec.h"

#include <atomic>
#include <functional>
#include <thread>

using cindral::wing::Link;
using cindral::wing::osc::Arg;
using cindral::wing::osc::Message;

using LinkTest = StandInTest;

namespace
{
bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace

TEST_F (LinkTest, QueryReturnsTheDesksValueForThatAddress)
{
    desk->setText ("/ch/1/name", "Kick");
    Message reply;
    ASSERT_TRUE (link->query ("/ch/1/name", reply, 200));
    EXPECT_EQ (reply.address, "/ch/1/name");
    ASSERT_EQ (reply.args.size(), 1u);
    EXPECT_EQ (reply.args[0].s, "Kick");
    EXPECT_EQ (desk->timesAsked ("/ch/1/name"), 1);
}

TEST_F (LinkTest, SetIsStoredWithoutAnAnswer)
{
    link->set ("/io/altsw", Arg::integer (1));
    Message reply;
    ASSERT_TRUE (link->query ("/io/altsw", reply, 200));
    EXPECT_EQ (reply.asInt (-1), 1);
    EXPECT_EQ (desk->timesSet ("/io/altsw"), 1);
}

TEST_F (LinkTest, SkipsLateRepliesToOtherAddressesAndRepliesFromOtherSenders)
{
    desk->setInt ("/ch/1/in/conn/in", 5);
    desk->setInt ("/ch/2/in/conn/in", 6);
    desk->setStrayReplies (true);

    // Each answer is preceded by a decoy from 127.0.0.2 and a stale answer to
    // the question before; only the real answer may end the wait.
    for (int round = 0; round < 3; ++round)
    {
        Message reply;
        ASSERT_TRUE (link->query ("/ch/1/in/conn/in", reply, 300));
        EXPECT_EQ (reply.asInt (-1), 5);
        ASSERT_TRUE (link->query ("/ch/2/in/conn/in", reply, 300));
        EXPECT_EQ (reply.asInt (-1), 6);
    }
}

TEST_F (LinkTest, AnUnansweredQueryIsSentTwiceAndCostsAboutTwoTimeouts)
{
    desk->setSilent (true);
    Message reply;
    bool answered = true;
    const double ms = millisecondsFor ([&] { answered = link->query ("/io/altsw", reply, 100); });

    EXPECT_FALSE (answered);
    EXPECT_GE (ms, 195.0);
    EXPECT_LT (ms, 400.0);
    EXPECT_EQ (desk->timesAsked ("/io/altsw"), 2);
}

TEST_F (LinkTest, AStopEndsTheWaitAtOnceAndThenAsksNothing)
{
    desk->setSilent (true);
    std::atomic<bool> stop { false };
    link->shouldStop = [&] { return stop.load(); };
    std::thread stopper ([&] {
        juce::Thread::sleep (60);
        stop = true;
    });
    Message reply;
    bool answered = true;
    const double ms = millisecondsFor ([&] { answered = link->query ("/io/altsw", reply, 10000); });
    stopper.join();

    EXPECT_FALSE (answered);
    EXPECT_GE (ms, 55.0);
    EXPECT_LT (ms, 5000.0);  // not the 20 s of two full waits

    // A stopped link answers nothing, even from a desk that talks again.
    ASSERT_TRUE (waitUntil ([&] { return desk->timesAsked ("/io/altsw") > 0; }, 5000));
    desk->setSilent (false);
    const int asked = desk->timesAsked ("/io/altsw");
    EXPECT_FALSE (link->query ("/io/altsw", reply, 1000));

    // Once a question sent after it over the same socket is answered, the
    // desk has seen whatever the stopped link sent.
    link->shouldStop = nullptr;
    ASSERT_TRUE (link->query ("/ch/1/name", reply, 5000));
    EXPECT_EQ (desk->timesAsked ("/io/altsw"), asked);
}

TEST_F (LinkTest, AStrangersDatagramDoesNotEndTheWait)
{
    desk->remove ("/io/altsw");

    // Someone else on 127.0.0.2 sends a perfectly good answer to our port.
    juce::DatagramSocket stranger (false);
    ASSERT_TRUE (stranger.bindToPort (0, "127.0.0.2"));
    const auto ownPort = link->socket.getBoundPort();
    std::thread sender ([&] {
        Message fake;
        fake.address = "/io/altsw";
        fake.args = { Arg::integer (1) };
        const auto bytes = cindral::wing::osc::encode (fake);
        for (int k = 0; k < 5; ++k)
        {
            stranger.write ("127.0.0.1", ownPort, bytes.getData(), (int) bytes.getSize());
            juce::Thread::sleep (10);
        }
    });

    Message reply;
    EXPECT_FALSE (link->query ("/io/altsw", reply, 60));
    sender.join();
}

TEST_F (LinkTest, AReplyFromTheDesksAddressButAnotherPortIsIgnored)
{
    // A program on the desk's own machine (or a host forging the desk's
    // address) answers from another port. Its answer waits in our socket
    // before the desk's own, so it would win every race: before the fix, 89
    // of 90 values of a desk read came from such a forger.
    juce::DatagramSocket forger (false);
    ASSERT_TRUE (forger.bindToPort (0, "127.0.0.1"));
    ASSERT_NE (forger.getBoundPort(), desk->controlPort());
    const auto ownPort = link->socket.getBoundPort();

    const auto forge = [&] (const juce::String& address)
    {
        Message fake;
        fake.address = address;
        fake.args = { Arg::integer (-666) };
        const auto bytes = cindral::wing::osc::encode (fake);
        ASSERT_EQ (forger.write ("127.0.0.1", ownPort, bytes.getData(), (int) bytes.getSize()), (int) bytes.getSize());
    };

    int forgedValuesTaken = 0;
    for (int channel = 1; channel <= 90; ++channel)
    {
        const auto address = "/ch/" + juce::String (channel) + "/in/conn/in";
        desk->setInt (address, channel);
        forge (address);

        Message reply;
        ASSERT_TRUE (link->query (address, reply, 300)) << address;
        if (reply.asInt (-1) != channel)
            ++forgedValuesTaken;
    }
    EXPECT_EQ (forgedValuesTaken, 0) << "values taken from a sender on the desk's address but another port";

    // With the desk silent on an address, the forged answer alone ends nothing.
    desk->remove ("/io/altsw");
    forge ("/io/altsw");
    Message reply;
    EXPECT_FALSE (link->query ("/io/altsw", reply, 60));
}

TEST (LinkWithoutAddress, NeverTouchesTheNetwork)
{
    Link link ("   ", 2223);
    EXPECT_FALSE (link.open);
    EXPECT_EQ (link.host, "");

    // Asked with a long wait, it answers long before: it has no socket to wait on.
    Message reply;
    const double ms = millisecondsFor ([&] { EXPECT_FALSE (link.query ("/io/altsw", reply, 10000)); });
    EXPECT_LT (ms, 5000.0);
    link.set ("/io/altsw", Arg::integer (1));
}

TEST_F (LinkTest, NoOtherSocketTakesTheLinksPortOrTheStandInsFromThem)
{
    // Another program's socket, made reusable as JUCE makes every one, asks
    // for the very port the link or the stand-in holds. Had it got it, it
    // would have taken every datagram sent there, and the desk's answer
    // would never have reached the link.
    desk->setText ("/ch/1/name", "Kick");
    for (const int port : { link->socket.getBoundPort(), desk->controlPort() })
    {
        SCOPED_TRACE (port == desk->controlPort() ? "the stand-in's port" : "the link's port");
        juce::DatagramSocket stranger (false);
        EXPECT_FALSE (stranger.bindToPort (port, "127.0.0.1"));

        Message reply;
        EXPECT_TRUE (link->query ("/ch/1/name", reply, 300));
    }
}
