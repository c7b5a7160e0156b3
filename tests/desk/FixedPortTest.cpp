// The desks' own ports on loopback: the WING's discovery on 2222 and control
// on 2223, the X32's discovery and control on 10023. Where the machine allows
// it these tests run in a network of their own, so that another program on
// the machine holding a port decides nothing; elsewhere the "desk-ports"
// resource lock at least keeps the other tests off them.

#include "StandInFixture.h"

#include "desk/DeskDriver.h"
#include "tests/common/TestSupport.h"
#include "tools/deskstandin/X32Table.h"

#include <unistd.h>

PONDERA_TESTS_OWN_THEIR_NETWORK

using namespace cindral;

// As long as the desk panel searches: the stand-in answers from its own
// thread, which a busy machine may not run within a shorter window.
constexpr int deskPanelSearchMs = 1500;

TEST (TestNetwork, IsTheTestsOwnWhereTheMachineAllowsIt)
{
    const char* network = std::getenv ("PONDERA_TEST_NETWORK");
    if (network == nullptr)
        GTEST_SKIP() << "this machine allows the tests no network of their own";
    EXPECT_STREQ (network, "own");

    const auto own = juce::File ("/proc/self/ns/net").getLinkedTarget();
    const auto machines = juce::File ("/proc/" + juce::String (::getppid()) + "/ns/net").getLinkedTarget();
    EXPECT_NE (own.getFullPathName(), machines.getFullPathName()) << "the process that started the tests is in the machine's";

    // The desks' ports are free here whatever the machine runs.
    for (const int port : { 2222, 2223, 10023 })
    {
        juce::DatagramSocket socket (false);
        EXPECT_TRUE (socket.bindToPort (port, "127.0.0.1")) << port;
    }
}

TEST (WingOnItsOwnPorts, IsFoundAndReadThroughTheDriversPort)
{
    deskstandin::OscStandIn desk ({ 2223, 2222 });
    deskstandin::loadWing (desk, "USB");
    deskstandin::setWingChannel (desk, 3, { "Vox", "LCL", 3, "OFF", 1, 0, 0, "M" });
    ASSERT_TRUE (desk.start()) << "ports 2222 and 2223 on 127.0.0.1 are taken";

    const auto driver = remote::make ("WING", { 2222, false });
    const auto found = driver->discover (deskPanelSearchMs, "127.0.0.1");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].ip, "127.0.0.1");

    wing::Link link (found[0].ip, driver->port());
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (driver->read (link, state, error, {})) << error;
    EXPECT_EQ (driver->suggestedLast (state), 3);
}

TEST (X32OnItsOwnPort, IsFoundAndReadWithTheFamilysDefaultPort)
{
    deskstandin::OscStandIn desk ({ 10023, -1 });
    auto state = deskstandin::factoryX32();
    state.rec[3] = 18;
    deskstandin::loadX32 (desk, state);
    ASSERT_TRUE (desk.start()) << "port 10023 on 127.0.0.1 is taken";

    const auto driver = remote::make ("X32", { 0, false });
    const auto found = driver->discover (deskPanelSearchMs, "127.0.0.1");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].ip, "127.0.0.1");
    EXPECT_EQ (remote::deskName (*driver, found[0]), "X32");

    wing::Link link (found[0].ip, driver->port());
    juce::ValueTree tree;
    juce::String error;
    ASSERT_TRUE (driver->read (link, tree, error, {})) << error;
    EXPECT_EQ (driver->suggestedLast (tree), 24);
}
