// The one rule for a desk's original routing, as tables: what may be kept,
// and whether the desk at hand is the desk it was read from.

#include "tests/desk/PanelTestSupport.h"

#include "desk/OriginalRule.h"
#include "desk/PlanApply.h"
#include "tools/deskstandin/X32Table.h"

using namespace cindral;
using deskmemory::Fit;
using deskmemory::Match;

namespace
{
// An X32 state that listens to the computer: the play blocks hold 16 to 19, the card blocks repeat
// the record blocks, and the routing switch is at 1. The switch matters as much as the wiring,
// since the same blocks with the switch at 0 count as a usable original.
x32::DeskState throughX32()
{
    auto s = deskstandin::factoryX32();
    s.play = { 16, 17, 18, 19 };
    s.card = s.rec;
    s.routswitch = 1;
    return s;
}
} // namespace

// Runs fitOf over trees that differ in one respect each. An invalid tree is missing, while a valid
// tree of the wrong type is damaged, so a caller can tell that nothing was kept from something
// kept that cannot be used.
TEST (OriginalRuleFit, OnlyARoutingOfTheFamilyThatDoesNotListenToTheComputer)
{
    const auto x32 = remote::make ("X32");
    const auto wingDriver = remote::make ("WING");
    auto deskOnly = throughX32();
    deskOnly.routswitch = 0;  // wired the same way, but on its own inputs
    // The desk is held by reference, so both drivers above must outlive the table.
    struct Case { const char* what; const remote::Desk& desk; juce::ValueTree tree; Fit fit; };
    const Case cases[] = {
        { "factory routing", *x32, deskstandin::factoryX32().toTree(), Fit::usable },
        { "wired for Pondera, desk only", *x32, deskOnly.toTree(), Fit::usable },
        { "going through Pondera", *x32, throughX32().toTree(), Fit::listensToComputer },
        { "nothing", *x32, juce::ValueTree(), Fit::missing },
        { "another family's tree", *wingDriver, deskstandin::factoryX32().toTree(), Fit::damaged },
        { "no routing at all", *x32, juce::ValueTree ("Something"), Fit::damaged },
    };
    for (const auto& c : cases)
        EXPECT_EQ (deskmemory::fitOf (c.desk, c.tree), c.fit) << c.what;
}

// Feeds judge pairs of what is remembered and what the desk shows now, and checks the match
// together with the three permissions that follow from it.
TEST (OriginalRuleJudge, TheDeskAtHandMustBeTheDeskTheOriginalWasReadFrom)
{
    deskmemory::Identity foh;
    foh.ip = "10.0.0.7";
    foh.name = "FOH";
    // Two confirmed values, which the counts in the table refer to: a desk still showing both has
    // 2 of 2, a desk reset since has 0.
    foh.applied = { { "/config/routing/PLAY/1-8", wing::osc::Arg::integer (16) },
                    { "/config/routing/CARD/1-8", wing::osc::Arg::integer (0) } };
    // The record also lists MON as another desk. A desk of that name is then judged another desk
    // even when it shows 2 of 2 values, where the unlisted name Stage with the same count is
    // judged renamed.
    auto fohAfterMon = foh;
    fohAfterMon.others.add ("MON");
    // A record without confirmed values has nothing to compare with the desk, so whether the desk
    // is wired decides, just as it does when there is no record.
    auto fohUnconfirmed = foh;
    fohUnconfirmed.applied.clear();

    // Builds the remembered side. A null record leaves hasRecord false, which is a different case
    // from a record whose list of applied values is empty.
    const auto kept = [] (Fit f, const deskmemory::Identity* r)
    {
        deskmemory::Memory m;
        m.original = f;
        m.hasRecord = r != nullptr;
        if (r != nullptr)
            m.record = *r;
        return m;
    };
    // Builds the seen side. The fixed 2 is the number of values expected and matches the two in
    // foh.applied; shown says how many of them the desk has.
    const auto at = [] (const char* ip, const char* name, Fit routing, bool wired, int shown)
    {
        return deskmemory::Seen { { ip, name, "X32", {}, {}, {}, {} }, routing, wired, 2, shown };
    };

    struct Case
    {
        // The first three members are the label and the two inputs; the match and the three flags
        // after them are what judge must return.
        const char* what;
        deskmemory::Memory memory;
        deskmemory::Seen seen;
        Match match;
        bool restorable, savesOnApply, statusOnly;
    };
    // In these rows an original is restorable only if it is usable and the match is same or
    // renamed. Saving on apply needs a desk that is not wired and has a usable routing of its own,
    // and it stays off where a usable original has no confirmed values to compare. For example, a
    // desk named FOH at the known address showing 1 of 2 values has lost the routing, so its
    // present state may be saved; the same count under the name Stage means another desk, and
    // nothing may be saved or restored.
    const Case cases[] = {
        { "nothing kept, a desk on its own inputs", kept (Fit::missing, nullptr), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::same, false, true, false },
        { "nothing kept, a desk found going through", kept (Fit::missing, nullptr), at ("10.0.0.7", "FOH", Fit::listensToComputer, true, 0),
          Match::same, false, false, true },
        { "the desk set up, through", kept (Fit::usable, &foh), at ("10.0.0.7", "FOH", Fit::listensToComputer, true, 2),
          Match::same, true, false, true },
        { "the desk set up, desk only", kept (Fit::usable, &foh), at ("10.0.0.7", "FOH", Fit::usable, true, 2),
          Match::same, true, false, true },
        // Any two desks with the same input blocks show the same values: only the user can tell.
        { "the desk set up, renamed", kept (Fit::usable, &foh), at ("10.0.0.7", "Stage", Fit::listensToComputer, true, 2),
          Match::renamed, true, false, true },
        { "another name, not showing Pondera's routing", kept (Fit::usable, &foh), at ("10.0.0.7", "Stage", Fit::usable, true, 1),
          Match::otherDesk, false, false, false },
        { "its own desk, reset since", kept (Fit::usable, &foh), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::routingGone, false, true, false },
        { "the desk set up, at a new address", kept (Fit::usable, &foh), at ("10.0.0.9", "FOH", Fit::listensToComputer, true, 2),
          Match::same, true, false, true },
        { "another desk at its address", kept (Fit::usable, &foh), at ("10.0.0.7", "MON", Fit::usable, false, 0),
          Match::otherDesk, false, false, false },
        { "its own desk changed by hand", kept (Fit::usable, &foh), at ("10.0.0.7", "FOH", Fit::usable, false, 1),
          Match::routingGone, false, true, false },
        { "another desk set up at its address since", kept (Fit::usable, &fohAfterMon), at ("10.0.0.7", "MON", Fit::listensToComputer, true, 2),
          Match::otherDesk, false, false, true },
        { "another address and another name", kept (Fit::usable, &foh), at ("10.0.0.8", "MON", Fit::listensToComputer, true, 2),
          Match::otherDesk, false, false, true },
        { "kept without a record, wired for Pondera", kept (Fit::usable, nullptr), at ("10.0.0.7", "FOH", Fit::listensToComputer, true, 0),
          Match::same, true, false, true },
        { "kept without a record, not wired", kept (Fit::usable, nullptr), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::routingGone, false, false, false },
        { "nothing confirmed, wired since", kept (Fit::usable, &fohUnconfirmed), at ("10.0.0.7", "FOH", Fit::listensToComputer, true, 0),
          Match::same, true, false, true },
        { "nothing confirmed, not wired", kept (Fit::usable, &fohUnconfirmed), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::routingGone, false, false, false },
        { "damaged, desk going through", kept (Fit::damaged, nullptr), at ("10.0.0.7", "FOH", Fit::listensToComputer, true, 0),
          Match::same, false, false, true },
        { "damaged, desk on its own inputs", kept (Fit::damaged, nullptr), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::routingGone, false, true, false },
        { "kept one listens to the computer", kept (Fit::listensToComputer, nullptr), at ("10.0.0.7", "FOH", Fit::usable, false, 0),
          Match::routingGone, false, true, false },
    };
    for (const auto& c : cases)
    {
        const auto v = deskmemory::judge (c.memory, c.seen);
        EXPECT_EQ (v.match, c.match) << c.what;
        EXPECT_EQ (v.restorable, c.restorable) << c.what;
        EXPECT_EQ (v.savesOnApply, c.savesOnApply) << c.what;
        // Being wired is not enough for this flag: the row with another name and 1 of 2 values
        // shown is wired and still expects false.
        EXPECT_EQ (v.statusOnly, c.statusOnly) << c.what;
        // Never both: one desk's original is never put onto another, nor written over.
        EXPECT_FALSE (v.restorable && v.savesOnApply) << c.what;
    }
}

// Writes a record to text, reads it back and then checks that text which is no record is refused.
TEST (OriginalRuleIdentity, RoundTripsAndRefusesWhatIsNoRecord)
{
    deskmemory::Identity r;
    r.ip = "10.0.0.7";
    // A name with a character outside ASCII shows that the text form keeps the encoding intact.
    r.name = juce::String::fromUTF8 ("FOH \xc3\xa9");
    // One negative integer and one string, so that both the sign and the type of a value have to
    // survive the text.
    r.applied = { { "/a", wing::osc::Arg::integer (-3) }, { "/b", wing::osc::Arg::text ("USB") } };
    r.others.add ("MON");

    deskmemory::Identity back;
    ASSERT_TRUE (deskmemory::Identity::fromText (r.toText(), back));
    EXPECT_EQ (back.ip, r.ip);
    EXPECT_EQ (back.name, r.name);
    ASSERT_EQ (back.applied.size(), 2u);
    EXPECT_EQ (back.applied[0].value.i, -3);
    EXPECT_EQ (back.applied[1].value.type, 's');
    EXPECT_EQ (back.applied[1].value.s, "USB");
    EXPECT_EQ (back.others, r.others);

    // Empty text, broken XML, well-formed XML with another root, and a declaration without any
    // element.
    for (const juce::String bad : { "", "<OriginalOf ip=", "<X32Routing/>", "<?xml version=\"1.0\"?>" })
    {
        deskmemory::Identity out;
        // A marker set beforehand: a refused text must leave the caller's record as it was, not
        // half filled.
        out.name = "kept";
        EXPECT_FALSE (deskmemory::Identity::fromText (bad, out)) << bad;
        EXPECT_EQ (out.name, "kept");
    }

    // Joined: a later value at a path wins, a new path is added.
    deskmemory::addApplied (back, { { "/a", wing::osc::Arg::integer (5) }, { "/c", wing::osc::Arg::integer (1) } });
    // Two values joined with two make three, because /a is replaced in place and goes from -3 to
    // 5, while /c is appended behind /b.
    ASSERT_EQ (back.applied.size(), 3u);
    EXPECT_EQ (back.applied[0].value.i, 5);
    EXPECT_EQ (back.applied[2].path, "/c");
}

// Follows planned changes through the steps that decide what a record may hold: routingChanges
// drops the switches, confirmedChanges drops what the desk did not take, and outcomeUnknown tells
// whether the check learned anything at all.
TEST (OriginalRuleApplied, SwitchesAreLeftOutAndOnlyConfirmedValuesCount)
{
    const auto x32 = remote::make ("X32");
    const auto state = deskstandin::factoryX32().toTree();
    const auto plan = x32->planThrough (state, 32);
    const auto routing = deskmemory::routingChanges (*x32, plan, state, 32);
    // Stops here on an empty list, since the loop below would then pass without checking anything
    // and routing[0] is read further down.
    ASSERT_FALSE (routing.empty());
    for (const auto& c : routing)
        EXPECT_NE (c.path, x32->switchPath());
    EXPECT_EQ (routing.size() + 1, plan.changes.size());  // all but the one switch

    // A WING's channel switches flip with desk only and back: they are no routing either.
    deskstandin::OscStandIn wing;
    loadSmallDesk (wing, "WING");
    ASSERT_TRUE (wing.start());
    const auto wingDriver = remote::make ("WING");
    const auto wingState = readDesk (*wingDriver, wing.controlPort());
    const auto wingPlan = wingDriver->planThrough (wingState, 6);
    // The switch changes are planned separately for the same six channels, which gives the list of
    // paths that must not turn up in the WING's routing.
    const auto switches = wingDriver->planSwitch (wingState, 6, true).changes;
    const auto wingRouting = deskmemory::routingChanges (*wingDriver, wingPlan, wingState, 6);
    EXPECT_FALSE (wingRouting.empty());
    for (const auto& c : wingRouting)
        for (const auto& s : switches)
            EXPECT_NE (c.path, s.path);

    // A problem is matched to its change by the path at the start of its text. Naming the first
    // path takes out that one change, so the list is one shorter and begins with what was second.
    const juce::StringArray problems { routing[0].path + " (wanted 16, the X32 has 3)" };
    const auto confirmed = deskmemory::confirmedChanges (routing, problems);
    EXPECT_EQ (confirmed.size() + 1, routing.size());
    EXPECT_EQ (confirmed.front().path, routing[1].path);

    struct Case { juce::StringArray problems; bool unknown; };
    // The outcome is unknown when each problem reports no answer, or when the check was stopped. A
    // single value read back, even a wrong one, proves that the desk was answering, and an empty
    // list means there was nothing to complain about.
    const Case cases[] = {
        { {}, false },
        { { "/a (wanted 1, the X32 has no answer)", "/b (wanted 2, the X32 has no answer)" }, true },
        { { "/a (wanted 1, the X32 has no answer)", "/b (wanted 2, the X32 has 0)" }, false },
        { { wing::stoppedCheckText() }, true },
        { { "/a (wanted 1, the X32 has 0)" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (deskmemory::outcomeUnknown (c.problems), c.unknown) << c.problems.joinIntoString ("; ");
}

// Follows values from being sent to being settled. addSent puts them on the sent list, and
// settleSent later moves each to applied, drops it or leaves it waiting, depending on what the
// check found.
TEST (OriginalRuleSent, WhatWasSentCountsUntilTheDeskSaysWhatItTook)
{
    using wing::osc::Arg;
    const wing::Change play1 { "/config/routing/PLAY/1-8", Arg::integer (16) };
    const wing::Change play2 { "/config/routing/PLAY/9-16", Arg::integer (17) };
    const wing::Change card3 { "/config/routing/CARD/17-24", Arg::integer (2) };

    deskmemory::Identity r;
    // PLAY/1-8 starts out confirmed with 3 and is about to be sent again with 16; IN/1-8 is not
    // sent and has to stay confirmed.
    r.applied = { { play1.path, Arg::integer (3) }, { "/config/routing/IN/1-8", Arg::integer (0) } };
    deskmemory::addSent (r, { play1, play2, card3 });
    // A path sent again no longer holds its earlier confirmed value for certain.
    ASSERT_EQ (r.applied.size(), 1u);
    EXPECT_EQ (r.sent.size(), 3u);

    deskmemory::Identity back;
    // The sent list has to survive the text form as well, or values still waiting for an answer
    // would be lost between writing a record and reading it.
    ASSERT_TRUE (deskmemory::Identity::fromText (r.toText(), back));
    ASSERT_EQ (back.sent.size(), 3u);
    EXPECT_EQ (back.sent[1].path, play2.path);
    EXPECT_EQ (back.sent[1].value.i, 17);

    struct Case
    {
        const char* what;
        std::vector<wing::Change> confirmed;
        juce::StringArray problems;
        // The expected sizes of the two lists after settling.
        int applied, sent;
    };
    // Each row starts with one applied value and three sent ones. With all three confirmed that
    // gives 1 + 3 = 4 applied and none waiting. In the mixed row play1 moves to applied, which
    // makes 2, play2 is dropped because the desk answered with another value, and card3 had no
    // answer and stays as the 1 still waiting.
    const Case cases[] = {
        { "every value confirmed", { play1, play2, card3 }, {}, 4, 0 },
        { "the desk stopped answering", {}, { play1.path + " (wanted 16, the X32 has no answer)",
                                              play2.path + " (wanted 17, the X32 has no answer)",
                                              card3.path + " (wanted 2, the X32 has no answer)" }, 1, 3 },
        { "one taken, one refused, one unanswered", { play1 }, { play2.path + " (wanted 17, the X32 has 1)",
                                                                 card3.path + " (wanted 2, the X32 has no answer)" }, 2, 1 },
        { "a check cut short", {}, { wing::stoppedCheckText() }, 1, 3 },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row, so that no row settles what an earlier one has already
        // changed.
        auto settled = r;
        deskmemory::settleSent (settled, { play1, play2, card3 }, c.confirmed, c.problems);
        EXPECT_EQ ((int) settled.applied.size(), c.applied) << c.what;
        EXPECT_EQ ((int) settled.sent.size(), c.sent) << c.what;
    }
    // Nothing can be confirmed past a check cut short.
    EXPECT_TRUE (deskmemory::confirmedChanges ({ play1, play2 }, { wing::stoppedCheckText() }).empty());
}

// Checks which values a desk must show to count as the recorded one when some were sent but never
// confirmed.
TEST (OriginalRuleSent, TheDeskMustShowEachSentValueOnlyWhereItLeftTheOriginal)
{
    const auto x32 = remote::make ("X32");
    auto before = deskstandin::factoryX32();
    // The third card block is set to 20 so that it differs from the 2 sent to CARD/17-24. It still
    // reads 20 in the present state, which shows that this change did not arrive.
    before.card = { 0, 1, 20, 3 };
    auto now = before;
    now.play[0] = 16;  // took the first change, never the others

    deskmemory::Identity r;
    r.applied = { { "/config/routing/IN/1-8", wing::osc::Arg::integer (0) } };
    // Of these three only PLAY/1-8 has left its original value. The other two blocks still read as
    // they did before, so their sent values are not demanded.
    r.sent = { { "/config/routing/PLAY/1-8", wing::osc::Arg::integer (16) },
               { "/config/routing/PLAY/9-16", wing::osc::Arg::integer (17) },
               { "/config/routing/CARD/17-24", wing::osc::Arg::integer (2) } };
    // The original comes before the present state in the arguments. The result holds the confirmed
    // value first and then the one sent value that arrived.
    const auto toShow = deskmemory::valuesToShow (*x32, r, before.toTree(), now.toTree());
    ASSERT_EQ (toShow.size(), 2u);
    EXPECT_EQ (toShow[0].path, "/config/routing/IN/1-8");
    EXPECT_EQ (toShow[1].path, "/config/routing/PLAY/1-8");
    EXPECT_EQ (toShow[1].value.i, 16);

    // Another value where nothing was sent is no sent value to show: the
    // confirmed ones still decide there.
    now.play[2] = 5;
    // The block changed here is PLAY/17-24, a path found neither in applied nor in sent, so the
    // count stays at 2.
    EXPECT_EQ (deskmemory::valuesToShow (*x32, r, before.toTree(), now.toTree()).size(), 2u);
}

// Checks the wording of the question put to the user when a desk may have been renamed, with the
// model name taken from what the console reports.
TEST (OriginalRuleQuestion, NamesBothDesksAndTheModel)
{
    const auto x32 = remote::make ("X32");
    const auto wingDriver = remote::make ("WING");
    struct Case { const remote::Desk& desk; const char* model; const char* shown; };
    // Case does not matter in the reported model, and several models can share one shown name. An
    // empty model falls back to the name of the whole family, as the last row shows.
    const Case cases[] = {
        { *wingDriver, "wing-compact", "WING Compact" }, { *wingDriver, "WING-RACK", "WING Rack" },
        { *wingDriver, "ngc-full", "WING" }, { *x32, "M32R", "M32" }, { *x32, "X32", "X32" }, { *x32, "", "X32 / M32" },
    };
    for (const auto& c : cases)
    {
        wing::Console console;
        console.model = c.model;
        // The name the desk has now goes first and the remembered name second; swapped, the
        // question would ask about the wrong desk.
        const auto q = deskmemory::renameQuestion (deskmemory::modelName (c.desk, console), "MON", "FOH");
        EXPECT_EQ (q.message, "This " + juce::String (c.shown) + " is named \"MON\". Pondera keeps the routing of \"FOH\" "
                                                                  "that was at this address. Is it the same desk, renamed?")
            << c.model;
    }
}
