/*
 * Fills an AudioEngine's channels by hand, turns them into desk strips with wing::hostStrips and
 * compares the strips field by field. The second test passes such strips on to
 * wing::planFromPondera together with a desk state, so it covers the path from engine channel to
 * planned route. Engine inputs and outputs count from 0, while desk channels and the strips' ports
 * count from 1.
 */
#include "GTestPrinters.h"

#include "desk/HostStrips.h"
#include "desk/WingStripPlan.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (HostStrips, TurnsChannelsReturningToTheDeskIntoStrips)
{
    AudioEngine engine;
    engine.activeChannelCount = 6;
    auto& ch = engine.channels;

    ch[0]->name = "Kick";          // own input, mono direct out 0 -> desk channel 1
    ch[0]->deskChannel = 1;
    ch[0]->directOut = 0;

    ch[1]->name = "Keys";          // stereo on inputs 4/5, forced stereo return on outputs 2/3
    ch[1]->deskChannel = 2;
    ch[1]->input = 4;
    ch[1]->stereo = true;
    ch[1]->directOut = 2;
    ch[2]->pairedRight = true;     // its right half: never a strip of its own
    ch[2]->deskChannel = 3;
    ch[2]->directOut = 3;

    ch[3]->deskChannel = 0;        // not on the desk
    ch[3]->directOut = 5;
    ch[4]->deskChannel = 5;        // no direct out
    ch[5]->name = "Vox";           // stereo channel with a mono return
    ch[5]->deskChannel = 6;
    ch[5]->stereo = true;
    ch[5]->outWidth = OutWidth::mono;
    ch[5]->directOut = 7;
    ch[6]->deskChannel = 7;        // beyond the channels in use
    ch[6]->directOut = 8;

    // Of the seven channels set up, three qualify: indexes 2 to 4 and 6 each fail one condition.
    const auto strips = wing::hostStrips (engine);
    ASSERT_EQ (strips.size(), 3u);

    EXPECT_EQ (strips[0].channel, 1);
    EXPECT_EQ (strips[0].name, "Kick");
    EXPECT_EQ (strips[0].listensTo, 1);
    EXPECT_FALSE (strips[0].listensStereo);
    EXPECT_EQ (strips[0].returnsOn, 1);
    EXPECT_FALSE (strips[0].returnsStereo);

    EXPECT_EQ (strips[1].channel, 2);
    // Input index 4 becomes port 5, and direct out 2 becomes port 3.
    EXPECT_EQ (strips[1].listensTo, 5);
    EXPECT_TRUE (strips[1].listensStereo);
    EXPECT_EQ (strips[1].returnsOn, 3);
    EXPECT_TRUE (strips[1].returnsStereo);

    EXPECT_EQ (strips[2].channel, 6);
    // No input was set here, so the channel listens to its own: index 5 becomes port 6.
    EXPECT_EQ (strips[2].listensTo, 6);
    EXPECT_TRUE (strips[2].listensStereo);
    EXPECT_EQ (strips[2].returnsOn, 8);
    EXPECT_FALSE (strips[2].returnsStereo);
}

TEST (HostStrips, PlanTheDeskFromTheEnginesChannels)
{
    AudioEngine engine;
    engine.activeChannelCount = 1;
    engine.channels[0]->name = "BD";
    engine.channels[0]->deskChannel = 1;
    engine.channels[0]->directOut = 2;

    wing::DeskState desk;
    desk.channels.resize (40);
    desk.channels[0].name = "Kick";
    desk.channels[0].main = { "LCL", 1 };
    desk.usb.assign (48, wing::Conn {});

    // Direct out 2 comes back as input 3 of the route for desk channel 1.
    const auto plan = wing::planFromPondera (desk, wing::hostStrips (engine));
    ASSERT_EQ (plan.routes.size(), 1u);
    EXPECT_EQ (plan.routes[0].out, 1);
    EXPECT_EQ (plan.routes[0].in, 3);
    EXPECT_TRUE (plan.lines[0].contains ("BD"));
}
