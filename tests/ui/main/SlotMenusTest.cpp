// The insert slot's menus, the chain preset sub-menu and the add-plug-in
// search's choices, read as data: which items show, with which ids, ticks
// and enabled flags, for each state that changes them.

#include "tests/ui/main/RecordedEffects.h"
#include "ui/main/PluginChoice.h"
#include "ui/main/PresetMenu.h"
#include "ui/main/SlotMenu.h"

#include <gtest/gtest.h>

using namespace cindral;
using main_test::RecordedEffects;

namespace
{
/** "id:text" per item, "[+]" ticked, "[-]" disabled, "#text" headers, "--" separators. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    // Sub-menu items arrive in the same flat list, right after their parent: the preset tests
    // expect ">Vox" followed directly by the lines of its sub-menu.
    juce::StringArray lines;
    for (const auto& item : RecordedEffects::items (menu))
    {
        // The order of the tests matters: headers and sub-menu parents are caught before the last
        // branch, so their ids, ticks and enabled flags go unreported.
        if (item.isSectionHeader)
            lines.add ("#" + item.text);
        else if (item.isSeparator)
            lines.add ("--");
        else if (item.subMenu != nullptr)
            lines.add (">" + item.text);
        else
            lines.add (juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "[+]" : "")
                       + (item.isEnabled ? "" : "[-]"));
    }
    return lines;
}

juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = "VST3";
    // The path varies with the name because createIdentifierString() takes it into account, and
    // the recent list test needs a different id per plug-in.
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.isInstrument = instrument;
    return d;
}

chainpresets::Preset preset (const juce::String& name, const juce::String& kind, juce::StringArray plugins)
{
    chainpresets::Preset p;
    p.name = name;
    p.kind = kind;
    p.pluginNames = plugins;
    p.pluginCount = plugins.size();
    return p;
}
} // namespace

TEST (SlotMenu, ItemsFollowTheSlotsState)
{
    using slotmenu::CopyTo;
    struct Case
    {
        const char* what;
        slotmenu::SlotState state;
        juce::StringArray expected;
    };
    // The label ends in a non-ASCII character, so it has to go through fromUTF8: juce::String's
    // plain char constructor expects ASCII.
    const juce::String sidechain = juce::String::fromUTF8 ("11:Sidechain\xe2\x80\xa6");

    // The 0 and 3 are index and count. The other states start as copies of this one, so their
    // assignments show just what differs.
    slotmenu::SlotState running { "Comp", false, false, false, false, false, false, 0, 3, CopyTo::nowhere };
    auto bypassedLast = running;
    bypassedLast.bypassed = true;
    // The index counts from 0, so 2 of 3 is the last slot and Move down is disabled.
    bypassedLast.index = 2;
    // An automatic bypass is separate from the user's own: it adds item 3 and leaves Bypass
    // unticked. Index 1 of 3 has a neighbour on both sides, so both moves are enabled.
    auto autoBypassedKeyed = running;
    autoBypassedKeyed.autoBypassed = true;
    autoBypassedKeyed.hasSidechain = true;
    autoBypassedKeyed.keyed = true;
    autoBypassedKeyed.index = 1;
    autoBypassedKeyed.copyTo = CopyTo::channels;
    auto offline = running;
    offline.offline = true;
    // The flag is on, yet no sidechain item is expected while offline. With a count of 1, slot 0
    // is first and last at once, so both moves are disabled.
    offline.hasSidechain = true;
    offline.count = 1;
    auto crashed = running;
    crashed.workerDown = true;
    crashed.copyTo = CopyTo::buses;

    // Ids belong to actions, not positions: Remove keeps 8 although 10 can stand above it.
    const Case cases[] = {
        { "running, first of three", running,
          { "#Comp", "1:Open editor", "2:Bypass", "--", "5:Replace...", "6:Move up[-]", "7:Move down", "--", "8:Remove" } },
        { "bypassed, last", bypassedLast,
          { "#Comp", "1:Open editor", "2:Bypass[+]", "--", "5:Replace...", "6:Move up", "7:Move down[-]", "--", "8:Remove" } },
        { "auto-bypassed, keyed, channels selected", autoBypassedKeyed,
          { "#Comp", "1:Open editor", "2:Bypass", "3:Turn back on (was auto-bypassed)", sidechain + "[+]", "--",
            "5:Replace...", "6:Move up", "7:Move down", "10:Copy to the other selected channels", "--", "8:Remove" } },
        { "offline: no bypass, no sidechain", offline,
          { "#Comp", "4:Try loading it now", "--", "5:Replace...", "6:Move up[-]", "7:Move down[-]", "--", "8:Remove" } },
        { "sandbox crashed, buses selected", crashed,
          { "#Comp", "9:Restart plugin", "--", "5:Replace...", "6:Move up[-]", "7:Move down", "10:Copy to the other selected buses",
            "--", "8:Remove" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (describe (slotmenu::slotMenu (c.state)).joinIntoString ("|"), c.expected.joinIntoString ("|"));
    }
}

TEST (SlotMenu, OverflowListsTheHiddenSlotsAndRefusesAFullChain)
{
    // Six slots are visible, so the first hidden one has index 6 and gets id and number 7. The
    // last argument is the chain's whole count, 6 + 2 = 8, which still leaves room to add.
    juce::Array<slotmenu::HiddenSlot> hidden;
    hidden.add ({ "Verb", false });
    hidden.add ({ "Delay", true });
    EXPECT_EQ (describe (slotmenu::moreMenu ("Vocal", 6, hidden, 8)).joinIntoString ("|"),
               "#More plug-ins on Vocal|7:7. Verb|8:8. Delay (off)|--|1000:Add a plug-in...");

    // Now 8 visible and 2 hidden make 10, the limit. The add item stays in place but disabled,
    // with the reason on a disabled line of its own.
    const auto full = describe (slotmenu::moreMenu ("Vocal", 8, hidden, 10));
    EXPECT_TRUE (full.contains ("1000:Add a plug-in...[-]"));
    EXPECT_TRUE (full.contains ("1001:This chain is full (10 plug-ins)[-]"));
}

TEST (PresetMenu, PresetsOfAKindComeFirstAndIdsFollowTheOfferedList)
{
    // The older preset is offered first but shows under its own header last.
    const std::vector<chainpresets::Preset> offered { preset ("Old", "", { "EQ" }), preset ("Vox", "channel", { "EQ", "Comp" }) };
    // Each offered preset owns two ids: base + 2 * index replaces, the next one adds after. Vox
    // has index 1 and so 700002 and 700003, although it is shown first. The fixed items count down
    // from the base.
    const int base = 700000;

    // With an empty chain there is nothing to replace, so a preset is a plain item carrying its
    // replace id, and saving is disabled.
    EXPECT_EQ (describe (presetmenu::build (offered, 3, false, base, "Lead")).joinIntoString ("|"),
               "#Channel presets|700002:Vox   (2 plugins)"
               "|#Older presets (channel or bus: saved before Brightfold 0.38.3)|700000:Old   (1 plugin)"
               "|--|699999:Save these plugins as a channel preset...[-]|699998:Show the presets folder");

    // A chain with plug-ins asks whether to replace them or add after them.
    EXPECT_EQ (describe (presetmenu::build (offered, 3, true, base, "Lead")).joinIntoString ("|"),
               "#Channel presets|>Vox   (2 plugins)|#EQ, Comp|700002:Replace the plugins on Lead|700003:Add after the plugins on Lead"
               "|#Older presets (channel or bus: saved before Brightfold 0.38.3)|>Old   (1 plugin)|#EQ"
               "|700000:Replace the plugins on Lead|700001:Add after the plugins on Lead"
               "|--|699999:Save these plugins as a channel preset...|699998:Show the presets folder");
}

TEST (PresetMenu, WordsFollowTheChainKind)
{
    // Id 0 gets the channel wording; 1003 and 2000 both get the bus wording.
    struct Case { int chainId; const char* title; const char* none; const char* save; };
    for (const auto& c : { Case { 0, "Channel presets (Brightfold)", "699997:No channel presets yet: save one from a channel in Brightfold or here[-]",
                                  "699999:Save these plugins as a channel preset...[-]" },
                           Case { 1003, "Bus presets (Brightfold)", "699997:No bus presets yet: save one from a bus in Brightfold or here[-]",
                                  "699999:Save these plugins as a bus preset...[-]" },
                           Case { 2000, "Bus presets (Brightfold)", "699997:No bus presets yet: save one from a bus in Brightfold or here[-]",
                                  "699999:Save these plugins as a bus preset...[-]" } })
    {
        SCOPED_TRACE (c.chainId);
        EXPECT_EQ (presetmenu::titleFor (c.chainId), c.title);
        // With no presets offered, a disabled line at base - 3 takes the place of the headers.
        const auto lines = describe (presetmenu::build ({}, c.chainId, false, 700000, "X"));
        EXPECT_EQ (lines[0], c.none);
        EXPECT_TRUE (lines.contains (c.save));
    }
}

TEST (PresetMenu, ResultsDecodeToTheirChoice)
{
    using K = presetmenu::Choice::Kind;
    // Two presets make 700000 to 700003 valid. 700003 is 3 past the base: 3 / 2 gives preset 1,
    // and the odd remainder means add after, not replace. 700004 is one past the end, and 0 is
    // what JUCE returns for a dismissed menu.
    struct Case { int result; K kind; int preset; bool replace; };
    for (const auto& c : { Case { 699999, K::save, -1, false }, Case { 699998, K::showFolder, -1, false },
                           Case { 699997, K::none, -1, false }, Case { 700000, K::load, 0, true },
                           Case { 700003, K::load, 1, false }, Case { 700004, K::none, -1, false },
                           Case { 0, K::none, -1, false }, Case { 12, K::none, -1, false } })
    {
        SCOPED_TRACE (c.result);
        const auto choice = presetmenu::decode (c.result, 700000, 2);
        EXPECT_EQ (choice.kind, c.kind);
        // The -1 and false in the other rows are fillers and are not compared.
        if (c.kind == K::load)
        {
            EXPECT_EQ (choice.preset, c.preset);
            EXPECT_EQ (choice.replace, c.replace);
        }
    }
}

TEST (PluginChoice, OwnPluginsFirstThenMakersAlphabeticallyKeepingTheListsOrder)
{
    // Synth drops out as an instrument. Both makers containing "Halvo Audio" in any case lead,
    // sorted by maker, so Own passes Bright EQ. An empty maker sorts before Alpha. "beta labs" and
    // "Beta Labs" count as one maker, where Zeta stays ahead of Alpha Comp because the known list
    // has it first.
    const juce::Array<juce::PluginDescription> known {
        plugin ("Zeta", "beta labs"), plugin ("Synth", "Alpha", true), plugin ("Gate", "Alpha"),
        plugin ("Bright EQ", "The HALVO audio Group"), plugin ("Alpha Comp", "Beta Labs"), plugin ("Own", "Halvo Audio"),
        plugin ("Anon", ""),
    };
    juce::StringArray order;
    for (const auto& d : pluginchoice::candidates (known))
        order.add (d.name);
    EXPECT_EQ (order.joinIntoString (","), "Own,Bright EQ,Anon,Gate,Zeta,Alpha Comp");
}

TEST (PluginChoice, RecentListKeepsEightNewestWithoutDuplicates)
{
    juce::StringArray recent { "a", "b" };
    EXPECT_EQ (pluginchoice::withRecent (recent, "a"), recent) << "already first: unchanged";
    EXPECT_EQ (pluginchoice::withRecent (recent, "b"), juce::StringArray ("b", "a"));

    // The list is still "a", "b" here, as the calls above only returned copies. Six more
    // newest-first entries make "hgfedcab", exactly eight.
    for (const auto* id : { "c", "d", "e", "f", "g", "h" })
        recent = pluginchoice::withRecent (recent, id);
    ASSERT_EQ (recent.size(), 8);
    recent = pluginchoice::withRecent (recent, "i");
    EXPECT_EQ (recent.joinIntoString (""), "ihgfedca") << "the ninth pushes out the oldest, b";

    const juce::Array<juce::PluginDescription> offered { plugin ("One", "M"), plugin ("Two", "M") };
    // The ids run against the offered order with an unknown one between them: the rows must follow
    // the ids and skip what is no longer offered.
    const juce::StringArray ids { offered[1].createIdentifierString(), "VST3-gone", offered[0].createIdentifierString() };
    const auto rows = pluginchoice::recentRows (ids, offered);
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0].name, "Two");
    EXPECT_EQ (rows[1].name, "One");
}
