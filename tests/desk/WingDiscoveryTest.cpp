#include "StandInFixture.h"

#include <cstring>

#include "desk/DeskDriver.h"
#include "desk/WingDiscovery.h"

using namespace cindral;
using deskstandin::OscStandIn;

// The typed address is trimmed and added last, unless it is already in the list: three broadcast
// addresses plus a repeat of the second stay three.
TEST (WingDiscovery, AsksEveryTargetOnce)
{
    EXPECT_EQ (wing::discoveryTargets ({ "255.255.255.255", "192.168.1.255", "10.0.0.255" }, " 192.168.1.255 "),
               juce::StringArray ({ "255.255.255.255", "192.168.1.255", "10.0.0.255" }));
    EXPECT_EQ (wing::discoveryTargets ({ "255.255.255.255" }, "192.168.1.40"),
               juce::StringArray ({ "255.255.255.255", "192.168.1.40" }));
    EXPECT_EQ (wing::discoveryTargets ({}, "  "), juce::StringArray());
}

TEST (WingDiscovery, BroadcastsOnlyToBroadcastAddresses)
{
    // The rest of the list depends on the machine's network interfaces, so only the first entry
    // and the absence of loopback can be checked.
    const auto addresses = wing::broadcastAddresses();
    ASSERT_FALSE (addresses.isEmpty());
    EXPECT_EQ (addresses[0], "255.255.255.255");
    EXPECT_FALSE (addresses.contains ("127.0.0.1"));
}

TEST (WingDiscovery, ReadsRepliesAndTrustsOnlyTheSender)
{
    struct Case
    {
        const char* what;
        const char* reply;
        bool accepted;
        const char* ip;
        const char* reportedIp;
        const char* serial;
    };
    const Case cases[] = {
        { "a full reply", "WING,127.0.0.1,FOH,ngc-full,S1,3.0", true, "127.0.0.1", "", "S1" },
        { "blanks around fields", " WING , 127.0.0.1 , FOH , ngc-full , S1 , 3.0 ", true, "127.0.0.1", "", "S1" },
        { "no address given", "WING,0.0.0.0,FOH,ngc-full,S1,3.0", true, "127.0.0.1", "", "S1" },
        { "another address claimed", "WING,10.9.8.7,FOH,ngc-full,S1,3.0", true, "127.0.0.1", "10.9.8.7", "S1" },
        { "short reply", "WING,0.0.0.0", true, "127.0.0.1", "", "" },
        { "no comma", "WING", false, "", "", "" },
        { "not a WING", "X32,127.0.0.1,FOH", false, "", "", "" },
        { "a name for an address", "WING,wing.local,FOH", false, "", "", "" },
        { "an address out of range", "WING,300.1.1.1,FOH", false, "", "", "" },
        { "an empty address", "WING,,FOH", false, "", "", "" },
        // Broken UTF-8 in the name or serial would be stored with the desk.
        { "a surrogate in the name", "WING,127.0.0.1,F\xed\xa0\x80H,ngc-full,S1,3.0", false, "", "", "" },
        { "beyond U+10FFFF in the serial", "WING,127.0.0.1,FOH,ngc-full,S\xf4\x90\x80\x80,3.0", false, "", "", "" },
        { "an overlong form in the name", "WING,127.0.0.1,\xc0\x80" "FOH,ngc-full,S1,3.0", false, "", "", "" },
        { "a cut sequence ending the serial", "WING,127.0.0.1,FOH,ngc-full,S1\xe2\x82", false, "", "", "" },
        { "a Latin-1 byte in the name", "WING,127.0.0.1,B\xfchne,ngc-full,S1,3.0", false, "", "", "" },
        { "a real non-ASCII name", "WING,127.0.0.1,B\xc3\xbchne,ngc-full,S1,3.0", true, "127.0.0.1", "", "S1" },
    };
    for (const auto& c : cases)
    {
        // A new console for each case, so values from an earlier reply can't make a later one
        // pass.
        wing::Console console;
        const bool ok = wing::parseDiscoveryReply (c.reply, (int) std::strlen (c.reply), "127.0.0.1", console);
        EXPECT_EQ (ok, c.accepted) << c.what;
        if (! ok)
            continue;
        EXPECT_EQ (console.ip, c.ip) << c.what;
        EXPECT_EQ (console.reportedIp, c.reportedIp) << c.what;
        EXPECT_EQ (console.serial, c.serial) << c.what;
    }

    // The text ends at the first zero byte.
    const char withZero[] = "WING,0.0.0.0,FOH,m,S9,1\0garbage";
    // The length leaves out only the literal's own terminator, so the parser is handed the inner
    // zero and the text behind it. The table can't cover this, as strlen stops at the zero.
    wing::Console console;
    ASSERT_TRUE (wing::parseDiscoveryReply (withZero, (int) sizeof (withZero) - 1, "127.0.0.1", console));
    EXPECT_EQ (console.firmware, "1");
}

// Sender and serial together identify a desk. Of the six replies, the second and third repeat the
// first pair and "hello" isn't a reply from a WING, which leaves three, in order of arrival.
TEST (WingDiscovery, FindsTheStandInListingEachSenderAndSerialOnce)
{
    OscStandIn desk;
    desk.setDiscoveryReplies ({
        { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false },
        { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false },     // the same desk on a second interface
        { "WING,10.20.30.40,Spoof,ngc-full,S1,3.0", false }, // claims another address: still the sender
        { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", true },      // the same serial from another address
        { "WING,0.0.0.0,Rack,ngc-rack,S2,3.0", false },
        { "hello", false },
    });
    ASSERT_TRUE (desk.start());

    const auto driver = remote::make ("WING", { desk.discoveryPort(), false });
    std::vector<wing::Console> found;
    // As long as the desk panel searches: the stand-in answers from its own
    // thread, which a busy machine may not run within a shorter window.
    const double ms = millisecondsFor ([&] { found = driver->discover (1500, "127.0.0.1"); });

    EXPECT_GE (ms, 1499.0); // always waits out the time-out
    EXPECT_EQ (desk.discoveryRequests(), 1);
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].ip, "127.0.0.1");
    EXPECT_EQ (found[0].name, "FOH");
    EXPECT_EQ (found[0].model, "ngc-full");
    EXPECT_EQ (found[0].firmware, "3.0");
    // The same serial as the first entry, but sent from another address, so it is kept as a desk
    // of its own.
    EXPECT_EQ (found[1].ip, "127.0.0.2");
    EXPECT_EQ (found[1].serial, "S1");
    EXPECT_EQ (found[2].serial, "S2");
    EXPECT_EQ (found[2].ip, "127.0.0.1");
}

// With these settings a blank address leaves nobody to ask, and the result is an empty list.
TEST (WingDiscovery, FindsNothingWithoutTargets)
{
    const auto driver = remote::make ("WING", { 9, false });
    EXPECT_TRUE (driver->discover (20, "").empty());
}
