/*
 * Checks how desk routing is held as data: sources in Conn, paths built for the computer link, and
 * DeskState's passage through a ValueTree and XML. The path builders take the link's group from
 * per-thread state that IoScope changes and restores, so a path depends on which scope is open
 * when it is built. The round trip compares the stored fields first, then pins the order of
 * children and properties.
 */
#include "desk/WingIds.h"
#include "desk/WingState.h"

#include <gtest/gtest.h>

#include <thread>

using namespace cindral::wing;

TEST (WingState, PrintsSourcesAndKnowsWhichGroupsAreRoutable)
{
    // An "OFF" group drops its number, so OFF 4 prints as plain "Off".
    EXPECT_EQ ((Conn { "OFF", 4 }).toString(), "Off");
    EXPECT_EQ ((Conn { "A", 12 }).toString(), "A 12");

    for (const auto* grp : { "LCL", "AUX", "A", "B", "C", "SC", "CRD", "MOD", "AES" })
        EXPECT_TRUE (isRoutable (grp)) << grp;
    // Matching is case-sensitive, so "lcl" fails, and the computer's own USB group is refused
    // because it brings playback, not an input.
    for (const auto* grp : { "USB", "OFF", "lcl", "PLAY", "" })
        EXPECT_FALSE (isRoutable (grp)) << grp;
}

TEST (WingState, BuildsPathsForTheComputerLinkOfThisThread)
{
    EXPECT_EQ (chPath (3, "/in/conn/altin"), "/ch/3/in/conn/altin");
    EXPECT_EQ (currentIo(), "USB");
    EXPECT_EQ (usbPath (5, "/grp"), "/io/out/USB/5/grp");
    {
        const IoScope card ("MOD");
        EXPECT_EQ (usbPath (64, "/in"), "/io/out/MOD/64/in");
        EXPECT_EQ (inPath (2), "/io/in/MOD/2/mode");
        {
            // An empty name falls back to USB instead of keeping MOD from the outer scope; when
            // this inner scope ends, MOD is current again.
            const IoScope blank ("");
            EXPECT_EQ (currentIo(), "USB");
        }
        EXPECT_EQ (currentIo(), "MOD");

        // Another thread keeps its own group.
        juce::String seen;
        std::thread other ([&] { seen = currentIo(); });
        // Joining first makes sure the write to seen has finished before it is read below.
        other.join();
        EXPECT_EQ (seen, "USB");
    }
    EXPECT_EQ (currentIo(), "USB");
}

TEST (WingState, ReadsDefaultsFromAnIncompleteTree)
{
    const auto empty = DeskState::fromTree (juce::ValueTree (ids::wingRouting));
    EXPECT_TRUE (empty.channels.empty());
    EXPECT_TRUE (empty.usb.empty());
    EXPECT_EQ (empty.altsw, 0);
    EXPECT_EQ (empty.io, "USB");

    juce::ValueTree tree (ids::wingRouting);
    juce::ValueTree ch (ids::ch);
    // With stereo set and sourceStereo absent, the source is taken as stereo too, as the checks
    // below expect.
    ch.setProperty (ids::stereo, true, nullptr);
    tree.appendChild (ch, nullptr);
    tree.appendChild (juce::ValueTree ("Unknown"), nullptr);
    // No input mode is given, so this entry reads back as "M"; the Unknown child before it is
    // skipped.
    tree.appendChild (connTree (ids::usb, { "LCL", 3 }), nullptr);

    const auto state = DeskState::fromTree (tree);
    ASSERT_EQ (state.channels.size(), 1u);
    EXPECT_EQ (state.channels[0].main, (Conn { "OFF", 1 }));
    EXPECT_EQ (state.channels[0].alt, (Conn { "OFF", 1 }));
    EXPECT_TRUE (state.channels[0].sourceStereo);
    ASSERT_EQ (state.usb.size(), 1u);
    EXPECT_EQ (state.usb[0], (Conn { "LCL", 3 }));
    EXPECT_EQ (state.inModes, juce::StringArray { "M" });
}

TEST (WingState, SurvivesTheStoredXmlRoundTrip)
{
    DeskState state;
    state.altsw = 1;
    state.io = "MOD";
    // The card name is not part of the stored tree, so it comes back empty below.
    state.card = "WSG";
    state.channels.push_back ({ "Kick", { "LCL", 1 }, { "MOD", 3 }, 1, 1, false, false });
    state.channels.push_back ({ juce::String::fromUTF8 ("Ch\xc3\xb6r"), { "A", 5 }, { "OFF", 1 }, 0, 0, true, false });
    state.usb = { { "LCL", 1 }, { "OFF", 1 }, { "A", 5 } };
    state.inModes = { "M", "ST", "ST" };

    const auto xml = state.toTree().toXmlString();
    const auto back = DeskState::fromTree (juce::ValueTree::fromXml (xml));

    EXPECT_EQ (back.altsw, 1);
    EXPECT_EQ (back.io, "MOD");
    EXPECT_EQ (back.card, "");
    ASSERT_EQ (back.channels.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ (back.channels[k].name, state.channels[k].name);
        EXPECT_EQ (back.channels[k].main, state.channels[k].main);
        EXPECT_EQ (back.channels[k].alt, state.channels[k].alt);
        EXPECT_EQ (back.channels[k].srcauto, state.channels[k].srcauto);
        EXPECT_EQ (back.channels[k].altsrc, state.channels[k].altsrc);
        EXPECT_EQ (back.channels[k].stereo, state.channels[k].stereo);
        EXPECT_EQ (back.channels[k].sourceStereo, state.channels[k].sourceStereo);
    }
    EXPECT_EQ (back.usb, state.usb);
    EXPECT_EQ (back.inModes, state.inModes);

    // The stored shape, property order included.
    const auto tree = state.toTree();
    EXPECT_EQ (tree.getPropertyName (0), ids::altsw);
    EXPECT_EQ (tree.getPropertyName (1), ids::io);
    const auto ch = tree.getChild (0);
    const juce::Identifier chOrder[] = { ids::n, ids::name, ids::srcauto, ids::altsrc, ids::stereo, ids::sourceStereo };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (ch.getPropertyName (k), chOrder[k]);
    EXPECT_TRUE (ch.getChild (0).hasType (ids::main));
    EXPECT_TRUE (ch.getChild (1).hasType (ids::alt));
    // Channels come first among the children, then the USB entries: after two channels, index 2 is
    // the first USB entry, and its n counts from 1.
    const auto usb = tree.getChild (2);
    const juce::Identifier usbOrder[] = { ids::grp, ids::in, ids::n, ids::inMode };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (usb.getPropertyName (k), usbOrder[k]);
    EXPECT_EQ ((int) usb.getProperty (ids::n), 1);
}
