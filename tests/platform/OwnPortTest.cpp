// A port of one's own against the sockets JUCE makes reusable: Linux hands
// port 0 binds of those a port another already holds now and then.

#include "platform/OwnPort.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>
#include <memory>
#include <vector>

TEST (OwnPort, IsNeverAPortAnotherSocketHoldsNorTakenLater)
{
    // Sockets of other programs, as JUCE makes them: reusable, on system-chosen
    // ports. With 800 of them, about one plain bind in 35 lands on a port one
    // of them holds.
    rlimit files {};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &files), 0);
    const int others = juce::jmin (800, (int) files.rlim_cur - 200);
    ASSERT_GE (others, 400) << "too few file handles for the test";

    std::vector<std::unique_ptr<juce::DatagramSocket>> sockets;
    std::map<int, int> holders;
    for (int k = 0; k < others; ++k)
    {
        sockets.push_back (std::make_unique<juce::DatagramSocket> (false));
        ASSERT_TRUE (sockets.back()->bindToPort (0, "127.0.0.1"));
        ++holders[sockets.back()->getBoundPort()];
    }

    int shared = 0;
    for (int k = 0; k < 100; ++k)
    {
        sockets.push_back (std::make_unique<juce::DatagramSocket> (false));
        auto& own = *sockets.back();
        ASSERT_TRUE (platform::bindToOwnPort (own, k % 2 == 0 ? juce::String() : juce::String ("127.0.0.1")));
        shared += holders[own.getBoundPort()]++ > 0 ? 1 : 0;

        juce::DatagramSocket late (false);
        EXPECT_FALSE (late.bindToPort (own.getBoundPort(), "127.0.0.1")) << "a later socket takes the port over";
    }
    EXPECT_EQ (shared, 0) << "own ports another socket already held";
}
