#include "StandInFixture.h"

#include "desk/WingRead.h"

using namespace cindral::wing;
using deskstandin::setWingChannel;
using deskstandin::setWingInputMode;
using deskstandin::setWingOutput;
using deskstandin::WingChannel;

using WingReadTest = StandInTest;

TEST_F (WingReadTest, ReadsChannelsOutputsAndModes)
{
    desk->setInt ("/io/altsw", 1);
    setWingChannel (*desk, 1, { "Kick", "LCL", 1, "USB", 1, 1, 1, "M" });
    setWingChannel (*desk, 2, { "Keys", "A", 5, "OFF", 1, 0, 0, "ST" });
    setWingInputMode (*desk, "A", 5, "ST");
    setWingChannel (*desk, 3, { "Track", "USB", 9, "OFF", 1, 0, 0, "ST" });
    setWingOutput (*desk, "USB", 1, "LCL", 1);
    // The desk counts from 1 and the state from 0, so input 3 is found at inModes[2] below.
    setWingInputMode (*desk, "USB", 3, "ST");

    // A name only the older "/name" path knows, and a blank "/$name".
    desk->setText ("/ch/4/$name", "   ");
    desk->setText ("/ch/4/name", " Pastor ");

    std::vector<float> progress;
    DeskState state;
    juce::String error;
    ASSERT_TRUE (readState (*link, state, error, [&] (float f) { progress.push_back (f); }, "USB")) << error;

    EXPECT_EQ (state.altsw, 1);
    EXPECT_EQ (state.io, "USB");
    ASSERT_EQ (state.channels.size(), 40u);
    ASSERT_EQ (state.usb.size(), 48u);
    ASSERT_EQ (state.inModes.size(), 48);

    const auto& kick = state.channels[0];
    EXPECT_EQ (kick.name, "Kick");
    EXPECT_EQ (kick.main, (Conn { "LCL", 1 }));
    EXPECT_EQ (kick.alt, (Conn { "USB", 1 }));
    EXPECT_EQ (kick.srcauto, 1);
    EXPECT_EQ (kick.altsrc, 1);
    EXPECT_FALSE (kick.stereo);

    EXPECT_TRUE (state.channels[1].stereo);
    // Comes from the mode of the source input A 5, while the line above comes from the channel's
    // own mode.
    EXPECT_TRUE (state.channels[1].sourceStereo);
    EXPECT_EQ (state.channels[3].name, "Pastor");
    // A channel without a name stays empty here; the reader makes up no label.
    EXPECT_EQ (state.channels[4].name, "");

    EXPECT_EQ (state.usb[0], (Conn { "LCL", 1 }));
    EXPECT_EQ (state.usb[1], (Conn { "OFF", 1 }));
    EXPECT_EQ (state.inModes[2], "ST");

    // One step for each of the 40 channels and each of the 48 USB entries, ending at exactly 1.
    ASSERT_EQ (progress.size(), 88u);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0f);
}

// A channel and its source can disagree: channel 1 is mono on a stereo input. Only a source such
// as LCL needs a question of its own. One on the computer link takes the channel's mode, and OFF
// counts as mono.
TEST_F (WingReadTest, AsksForASourceModeOnlyForRoutableSourcesOffTheComputerLink)
{
    setWingChannel (*desk, 1, { "Vox", "LCL", 2, "OFF", 1, 0, 0, "M" });
    setWingInputMode (*desk, "LCL", 2, "ST");
    setWingChannel (*desk, 2, { "Playback", "USB", 7, "OFF", 1, 0, 0, "ST" });
    setWingChannel (*desk, 3, { "Off", "OFF", 3, "OFF", 1, 0, 0, "M" });

    DeskState state;
    juce::String error;
    ASSERT_TRUE (readState (*link, state, error, {}, "USB")) << error;

    EXPECT_EQ (desk->timesAsked ("/io/in/LCL/2/mode"), 1);
    EXPECT_FALSE (state.channels[0].stereo);
    EXPECT_TRUE (state.channels[0].sourceStereo);

    EXPECT_EQ (desk->timesAsked ("/io/in/USB/7/mode"), 1); // only as one of the computer-link inputs
    EXPECT_TRUE (state.channels[1].sourceStereo); // follows the channel's own mode

    EXPECT_EQ (desk->timesAsked ("/io/in/OFF/3/mode"), 0);
    EXPECT_FALSE (state.channels[2].sourceStereo);
}

// Modes are the exception to the rule that an unanswered path fails the whole read: both a channel
// mode and an input mode fall back to mono.
TEST_F (WingReadTest, TreatsUnansweredModesAsMono)
{
    setWingChannel (*desk, 6, { "Bass", "LCL", 6, "OFF", 1, 0, 0, "ST" });
    desk->remove ("/ch/6/in/set/$mode");
    desk->remove ("/io/in/USB/10/mode");

    DeskState state;
    juce::String error;
    ASSERT_TRUE (readState (*link, state, error, {}, "USB")) << error;
    EXPECT_FALSE (state.channels[5].stereo);
    EXPECT_EQ (state.inModes[9], "M");
}

// The first question tells an unreachable desk from one that falls silent later. No answer to
// /io/altsw gives the network advice; after that, the message names the path that got no answer.
TEST_F (WingReadTest, ExplainsADeskThatCannotBeRead)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/io/altsw", "No answer from a WING at 127.0.0.1. Check the network cable and that the computer is on the same network." },
        { "/ch/3/in/conn/altgrp", "The WING stopped answering (at /ch/3/in/conn/altgrp)." },
        { "/ch/40/name", "The WING stopped answering (at /ch/40/name)." },
        { "/io/out/USB/48/in", "The WING stopped answering (at /io/out/USB/48/in)." },
    };
    for (const auto& [missing, message] : cases)
    {
        // Puts back the path the previous round removed. Without this, the missing /io/altsw of
        // the first case would make the later ones fail with its message.
        deskstandin::loadWing (*desk, "USB");
        desk->remove (missing);
        DeskState state;
        juce::String error;
        EXPECT_FALSE (readState (*link, state, error, {}, "USB")) << missing;
        EXPECT_EQ (error, message);
    }
}

class WingCardReadTest : public StandInTest
{
protected:
    juce::String io() const override { return "MOD"; }
};

TEST_F (WingCardReadTest, ReadsSixtyFourCardChannelsThroughModPaths)
{
    setWingOutput (*desk, "MOD", 64, "B", 2);
    DeskState state;
    juce::String error;
    std::vector<float> progress;
    ASSERT_TRUE (readState (*link, state, error, [&] (float f) { progress.push_back (f); }, "MOD")) << error;
    EXPECT_EQ (state.io, "MOD");
    EXPECT_EQ (state.card, "WSG");
    ASSERT_EQ (state.usb.size(), 64u);
    EXPECT_EQ (state.usb[63], (Conn { "B", 2 }));
    EXPECT_EQ (desk->timesAsked ("/io/in/MOD/64/mode"), 1);
    // 40 channels and 64 card entries make 104 steps.
    EXPECT_EQ (progress.size(), 104u);
    EXPECT_EQ (progress.back(), 1.0f);
    // Reading over the card must not leave "MOD" behind as the current link for code that runs
    // later.
    EXPECT_EQ (currentIo(), "USB");
}

// The slot text is trimmed before it is compared, so " NONE " counts as empty. The desk does
// answer here, so the message is about the card and not the network.
TEST_F (WingCardReadTest, RefusesAnEmptyModuleSlot)
{
    desk->setText ("/$syscfg/opt_mod", " NONE ");
    DeskState state;
    juce::String error;
    EXPECT_FALSE (readState (*link, state, error, {}, "MOD"));
    EXPECT_EQ (error, "There's no option card in the WING's module slot. Use USB instead, or fit a SoundGrid (WSG) or Dante card.");
}
