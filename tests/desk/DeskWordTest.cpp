// Which desk a kept routing goes back to, when the desk cannot tell: an
// apply cut off half-way, a desk answering under another name at the
// set-up desk's address, two set-up desks swapping addresses, a desk reset
// since. Against X32 stand-ins on loopback addresses of their own, each
// desk's routing compared value by value with how its user had it.

#include "tests/desk/PanelFlowSupport.h"
#include "tests/desk/PanelTestSupport.h"
#include "tests/desk/StandInFixture.h"

#include "desk/DeskMemory.h"

using namespace cindral;
using deskpanel::Page;

namespace deskword
{
/** Input blocks every desk here shares: Local 1-24 and AES50 A 1-8 on REC. */
x32::DeskState ownRouting (int cardOnLastBlock = 3)
{
    auto s = deskstandin::factoryX32();
    s.rec = { 0, 1, 2, 4 };
    s.card = { 0, 1, 20, cardOnLastBlock };
    return s;
}

/** What Pondera's set-up of `ownRouting` leaves on a desk: the same on any desk with those input blocks. */
x32::DeskState throughRouting()
{
    auto s = ownRouting();
    s.card = s.rec;
    s.play = { 16, 17, 18, 19 };
    s.routswitch = 1;
    return s;
}

/** The questions a panel asked, answered with `answer` each time. */
struct Asked
{
    std::vector<deskmemory::RenameQuestion> questions;
    int answer = 0;

    void attach (deskpanel::Core& core)
    {
        core.ask = [this] (const deskmemory::RenameQuestion& q, std::function<void (int)> answered)
        {
            questions.push_back (q);
            answered (answer);
        };
    }
};

/** True when the desk took no value since its log was cleared. */
::testing::AssertionResult nothingSent (const X32At& desk)
{
    for (const auto& m : desk.desk.received())
        if (! m.args.empty())
            return ::testing::AssertionFailure() << "sent " << m.address;
    return ::testing::AssertionSuccess();
}

/** How many of the four-block routing values differ between two tables. */
int blocksDiffering (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto x = x32::DeskState::fromTree (a), y = x32::DeskState::fromTree (b);
    int n = 0;
    for (size_t i = 0; i < 4; ++i)
        n += (x.rec[i] != y.rec[i]) + (x.play[i] != y.play[i]) + (x.card[i] != y.card[i]);
    return n + (x.routswitch != y.routswitch);
}

/** Sets `desk` up through a panel of its own; how it was before. */
juce::ValueTree setUpThrough (X32At& desk, juce::PropertiesFile& settings)
{
    std::vector<deskpanel::Report> reports;
    const auto before = desk.table();
    auto panel = desk.panel (settings, reports);
    openAndSettle (*panel, desk.ip, Page::planning);
    panel->applyPlan();
    settle (*panel);
    EXPECT_EQ (panel->page, Page::status) << panel->title << " / " << panel->problems.joinIntoString ("; ");
    return before;
}

/** Opens a panel on `desk`, presses Restore and waits for where it rests. */
std::unique_ptr<deskpanel::Core> restoreOn (X32At& desk, juce::PropertiesFile& settings, Asked& asked, Page opensOn)
{
    static std::vector<deskpanel::Report> reports;
    auto panel = desk.panel (settings, reports);
    asked.attach (*panel);
    openAndSettle (*panel, desk.ip, opensOn);
    desk.desk.clearLog();
    panel->restore();
    settle (*panel);
    return panel;
}
} // namespace deskword

using namespace deskword;

class DeskCutOff : public ::testing::TestWithParam<bool>
{
};

TEST_P (DeskCutOff, AnApplyCutOffAfterThreeSetsIsRestoredExactlyOnceTheDeskAnswers)
{
    const bool finishFirst = GetParam();  // Apply the rest before Restore, or Restore at once
    X32At a ("127.0.0.3", ownRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    const auto before = a.table();
    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::planning);
    ASSERT_EQ (panel->plan.changes.size(), 7u);

    a.desk.cutLinkAfterSets (3);
    panel->applyPlan();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->page == Page::error; }, 60000));
    EXPECT_EQ (panel->title, "The X32 stopped answering, so what it took isn't known");
    EXPECT_TRUE (panel->detail.endsWith ("Its original routing is saved: Restore can put it back.")) << panel->detail;
    EXPECT_EQ (panel->footer().second, "Restore original routing");
    EXPECT_EQ (blocksDiffering (a.table(), before), 3);

    a.desk.mendLink();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->page == Page::planning && ! panel->jobRunning(); },
                                                     30000))
        << panel->title;
    EXPECT_EQ (panel->detail, "The X32 answers again: it took 3 of the 6 routing changes Pondera sent, and it still "
                              "listens to its own inputs. Apply to finish the set-up, or Restore to put its original "
                              "routing back.");
    EXPECT_EQ (panel->footer().second, "Restore original routing");
    EXPECT_EQ (panel->footer().main, "Apply to the X32");
    // The plan page shows no detail: its table says it, on top.
    const auto lines = panel->lines();
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines[0], (deskpanel::Line { "The X32 answers again", deskpanel::Tone::amber, true }));
    EXPECT_EQ (lines[1].text, "It took 3 of the 6 routing changes Pondera sent, and it still listens to its own inputs.");
    EXPECT_EQ (lines[2].text, "Apply to finish the set-up, or Restore to put its original routing back.");

    if (finishFirst)
    {
        panel->applyPlan();
        settle (*panel);
        ASSERT_EQ (panel->page, Page::status) << panel->title;
        EXPECT_EQ (panel->detail.fromFirstOccurrenceOf (". ", false, false), "The desk's original routing is saved.");
        panel = a.panel (t.settings, reports);  // opened again later
        openAndSettle (*panel, a.ip, Page::status);
    }
    panel->restore();
    settle (*panel);
    ASSERT_EQ (panel->page, Page::status) << panel->title << " / " << panel->detail;
    EXPECT_EQ (panel->detail, "The X32 is back exactly as it was before Pondera set it up.");
    EXPECT_TRUE (a.table().isEquivalentTo (before)) << a.table().toXmlString();
}

INSTANTIATE_TEST_SUITE_P (RestoreAtOnceOrAfterApply, DeskCutOff, ::testing::Bool());

TEST (DeskWord, ADeskUnderAnotherNameAtTheSetUpDesksAddressIsAskedAboutBeforeAnythingIsSent)
{
    TempSettings t;
    juce::ValueTree fohBefore;
    {
        X32At foh ("127.0.0.3", ownRouting(), "FOH");
        ASSERT_TRUE (foh.started);
        fohBefore = setUpThrough (foh, t.settings);
    }

    // "MON", with the same input blocks, set up through Pondera from another computer.
    X32At mon ("127.0.0.3", throughRouting(), "MON");
    ASSERT_TRUE (mon.started);
    const auto monBefore = mon.table();
    {
        std::vector<deskpanel::Report> reports;
        auto opened = mon.panel (t.settings, reports);
        openAndSettle (*opened, mon.ip, Page::status);
        EXPECT_EQ (opened->detail, "Channels 1 to 32 are set up for Pondera. This X32 is named \"MON\": Pondera keeps "
                                   "the routing of \"FOH\" that was at this address, and asks whether it is that desk "
                                   "before anything is sent.");
    }
    Asked asked;
    asked.answer = 1;  // another desk
    auto panel = restoreOn (mon, t.settings, asked, Page::status);
    ASSERT_EQ (asked.questions.size(), 1u);
    EXPECT_EQ (asked.questions[0].message, "This X32 is named \"MON\". Pondera keeps the routing of \"FOH\" that was "
                                           "at this address. Is it the same desk, renamed?");
    EXPECT_EQ (asked.questions[0].buttons, juce::StringArray ({ "Same desk, renamed", "Another desk" }));
    EXPECT_EQ (panel->page, Page::error);
    EXPECT_EQ (panel->title, "This isn't the X32 Pondera set up");
    EXPECT_TRUE (panel->detail.endsWith ("The routing stays saved for its own desk. Nothing was changed.")) << panel->detail;
    EXPECT_EQ (panel->footer().second, "");
    EXPECT_TRUE (nothingSent (mon));
    EXPECT_TRUE (mon.table().isEquivalentTo (monBefore));

    // Opened again: known as another desk, nothing to ask, nothing to restore.
    auto again = restoreOn (mon, t.settings, asked, Page::status);
    EXPECT_EQ (asked.questions.size(), 1u);
    EXPECT_EQ (again->title, "This isn't the X32 Pondera set up");
    EXPECT_TRUE (nothingSent (mon));
    EXPECT_TRUE (mon.table().isEquivalentTo (monBefore));

    // The kept routing is still FOH's: back at its address, FOH gets it back exactly.
    mon.desk.setXinfoReplies ({});
    X32At foh ("127.0.0.3", throughRouting(), "FOH");
    ASSERT_TRUE (foh.started);
    auto back = restoreOn (foh, t.settings, asked, Page::status);
    EXPECT_EQ (asked.questions.size(), 1u);
    ASSERT_EQ (back->page, Page::status) << back->title << " / " << back->detail;
    EXPECT_TRUE (foh.table().isEquivalentTo (fohBefore)) << foh.table().toXmlString();
}

TEST (DeskWord, ARenamedDeskGetsItsRoutingBackOnlyWithTheUsersWord)
{
    X32At a ("127.0.0.3", ownRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    const auto before = setUpThrough (a, t.settings);
    const auto through = a.table();
    a.rename ("Stage left");

    // Closed without an answer: nothing happens at all.
    Asked asked;
    asked.answer = -1;
    auto panel = restoreOn (a, t.settings, asked, Page::status);
    ASSERT_EQ (asked.questions.size(), 1u);
    EXPECT_EQ (asked.questions[0].message, "This X32 is named \"Stage left\". Pondera keeps the routing of \"FOH\" "
                                           "that was at this address. Is it the same desk, renamed?");
    EXPECT_EQ (panel->page, Page::status);
    EXPECT_EQ (panel->footer().second, "Restore original routing");
    EXPECT_TRUE (nothingSent (a));

    // The desk-only switch asks the same before it sends.
    panel->switchMode();
    EXPECT_EQ (asked.questions.size(), 2u);
    EXPECT_TRUE (nothingSent (a));
    EXPECT_TRUE (a.table().isEquivalentTo (through));

    // "Same desk, renamed": it goes on, and the new name is the desk's from then on.
    asked.answer = 0;
    panel->restore();
    settle (*panel);
    EXPECT_EQ (asked.questions.size(), 3u);
    ASSERT_EQ (panel->page, Page::status) << panel->title << " / " << panel->detail;
    EXPECT_EQ (panel->title, "Original routing restored");
    EXPECT_TRUE (a.table().isEquivalentTo (before)) << a.table().toXmlString();
}

TEST (DeskWord, TwoSetUpDesksThatSwapAddressesEachEndAsTheirUserHadThem)
{
    TempSettings t;
    juce::ValueTree fohBefore, monBefore, fohThrough, monThrough;
    {
        X32At foh ("127.0.0.3", ownRouting (3), "FOH");
        X32At mon ("127.0.0.4", ownRouting (9), "MON");
        ASSERT_TRUE (foh.started && mon.started);
        fohBefore = setUpThrough (foh, t.settings);
        monBefore = setUpThrough (mon, t.settings);
        fohThrough = foh.table();
        monThrough = mon.table();
        ASSERT_TRUE (fohThrough.isEquivalentTo (monThrough));  // nothing in the routing tells them apart
        ASSERT_FALSE (fohBefore.isEquivalentTo (monBefore));
    }

    {
        // Swapped: each answers at the other's address. Asked, the user says "another desk".
        X32At mon ("127.0.0.3", x32::DeskState::fromTree (monThrough), "MON");
        X32At foh ("127.0.0.4", x32::DeskState::fromTree (fohThrough), "FOH");
        ASSERT_TRUE (foh.started && mon.started);
        Asked asked;
        asked.answer = 1;
        for (auto* desk : { &mon, &foh })
        {
            auto panel = restoreOn (*desk, t.settings, asked, Page::status);
            EXPECT_EQ (panel->title, "This isn't the X32 Pondera set up") << desk->ip;
            EXPECT_TRUE (nothingSent (*desk)) << desk->ip;
        }
        EXPECT_EQ (asked.questions.size(), 2u);
        EXPECT_TRUE (asked.questions[0].message.startsWith ("This X32 is named \"MON\". Pondera keeps the routing of \"FOH\""));
        EXPECT_TRUE (mon.table().isEquivalentTo (monThrough));
        EXPECT_TRUE (foh.table().isEquivalentTo (fohThrough));
    }

    // Back at their own addresses, each gets its own routing back exactly.
    X32At foh ("127.0.0.3", x32::DeskState::fromTree (fohThrough), "FOH");
    X32At mon ("127.0.0.4", x32::DeskState::fromTree (monThrough), "MON");
    ASSERT_TRUE (foh.started && mon.started);
    Asked asked;
    for (auto* desk : { &foh, &mon })
    {
        auto panel = restoreOn (*desk, t.settings, asked, Page::status);
        EXPECT_EQ (panel->title, "Original routing restored") << desk->ip << ": " << panel->detail;
    }
    EXPECT_TRUE (asked.questions.empty());
    EXPECT_TRUE (foh.table().isEquivalentTo (fohBefore)) << foh.table().toXmlString();
    EXPECT_TRUE (mon.table().isEquivalentTo (monBefore)) << mon.table().toXmlString();
}

TEST (DeskWord, AfterAFactoryResetAndANewApplyRestoreBringsBackTheRoutingFromAfterTheReset)
{
    X32At a ("127.0.0.3", ownRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    setUpThrough (a, t.settings);

    deskstandin::loadX32 (a.desk, deskstandin::factoryX32());  // reset on the desk, its name kept
    a.rename ("FOH");
    const auto reset = a.table();
    std::vector<deskpanel::Report> reports;
    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::planning);
    EXPECT_EQ (panel->footer().second, "Read again");
    const auto lines = panel->lines();
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [] (const deskpanel::Line& l)
                              { return l.text.contains ("Apply saves its routing as it is now in place of the one kept "
                                                        "from before, so Restore puts this one back."); }));

    // Restore asked of the reset desk: refused, nothing sent.
    a.desk.clearLog();
    panel->restore();
    settle (*panel);
    EXPECT_EQ (panel->title, "The X32 doesn't show Pondera's routing");
    EXPECT_TRUE (nothingSent (a));
    EXPECT_TRUE (a.table().isEquivalentTo (reset));

    openAndSettle (*panel, a.ip, Page::planning);
    panel->applyPlan();
    settle (*panel);
    ASSERT_EQ (panel->page, Page::status) << panel->title;
    EXPECT_TRUE (panel->detail.endsWith ("so its routing as it was just now is saved in place of the older one."))
        << panel->detail;

    Asked asked;
    auto again = restoreOn (a, t.settings, asked, Page::status);
    ASSERT_EQ (again->page, Page::status) << again->title << " / " << again->detail;
    EXPECT_EQ (again->detail, "The X32 is back exactly as it was before Pondera set it up.");
    EXPECT_TRUE (a.table().isEquivalentTo (reset)) << a.table().toXmlString();
}

TEST (DeskWord, ARenamedAndMovedDeskIsToldWhereItsRoutingIsKept)
{
    TempSettings t;
    {
        X32At foh ("127.0.0.3", ownRouting(), "FOH");
        ASSERT_TRUE (foh.started);
        setUpThrough (foh, t.settings);
    }
    X32At moved ("127.0.0.4", throughRouting(), "FOH 2");
    ASSERT_TRUE (moved.started);
    std::vector<deskpanel::Report> reports;
    auto panel = moved.panel (t.settings, reports);
    openAndSettle (*panel, moved.ip, Page::status);
    EXPECT_EQ (panel->footer().second, "");
    EXPECT_EQ (panel->detail, "Channels 1 to 32 are set up for Pondera. Pondera keeps no routing from before for this "
                              "address. Pondera keeps the routing of \"FOH\" from 127.0.0.3: if this is that desk, "
                              "renamed or moved, Restore works once it answers there again.");
    EXPECT_FALSE (panel->detail.contains ("didn't keep"));
}

TEST (DeskWord, TheOneStepSwitchChecksTheDeskBeforeItSendsAnything)
{
    X32At a ("127.0.0.3", ownRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    setUpThrough (a, t.settings);
    const int port = a.desk.controlPort();
    const auto switchOf = [&] { return a.desk.value ("/config/routing/routswitch").i; };

    auto r = deskmemory::quickSwitch (t.settings, false, port);
    ASSERT_EQ (r.kind, deskmemory::SwitchResult::Kind::switched) << r.message;
    EXPECT_EQ (switchOf(), 0);
    const auto deskOnly = a.table();

    // Another name: a question, and nothing sent until it is answered.
    a.rename ("MON");
    a.desk.clearLog();
    r = deskmemory::quickSwitch (t.settings, true, port);
    EXPECT_EQ (r.kind, deskmemory::SwitchResult::Kind::askRenamed);
    EXPECT_EQ (r.question.message, "This X32 is named \"MON\". Pondera keeps the routing of \"FOH\" that was at this "
                                   "address. Is it the same desk, renamed?");
    EXPECT_TRUE (nothingSent (a));

    deskmemory::answerRenamed (t.settings, r.seenName, false);  // another desk
    r = deskmemory::quickSwitch (t.settings, true, port);
    EXPECT_EQ (r.kind, deskmemory::SwitchResult::Kind::failed);
    EXPECT_EQ (r.message, "The X32 at 127.0.0.3 is \"MON\", not \"FOH\" that Pondera set up. Nothing was sent. Open the "
                          "desk setup (Setup > Desk) to check it.");
    EXPECT_TRUE (nothingSent (a));
    EXPECT_TRUE (a.table().isEquivalentTo (deskOnly));

    // The desk set up, renamed, with the user's word: it switches.
    a.rename ("Stage");
    r = deskmemory::quickSwitch (t.settings, true, port);
    ASSERT_EQ (r.kind, deskmemory::SwitchResult::Kind::askRenamed);
    deskmemory::answerRenamed (t.settings, r.seenName, true);
    r = deskmemory::quickSwitch (t.settings, true, port);
    EXPECT_EQ (r.kind, deskmemory::SwitchResult::Kind::switched) << r.message;
    EXPECT_EQ (switchOf(), 1);

    // Reset on the desk: it no longer shows Pondera's routing, so nothing goes.
    deskstandin::loadX32 (a.desk, deskstandin::factoryX32());
    a.rename ("Stage");
    const auto reset = a.table();
    a.desk.clearLog();
    r = deskmemory::quickSwitch (t.settings, true, port);
    EXPECT_EQ (r.kind, deskmemory::SwitchResult::Kind::failed);
    EXPECT_TRUE (r.message.contains ("no longer shows the routing Pondera set")) << r.message;
    EXPECT_TRUE (nothingSent (a));
    EXPECT_TRUE (a.table().isEquivalentTo (reset));
}

TEST (DeskWord, TheOneStepSwitchLeavesADeskWhoseLastApplyWasCutOffAlone)
{
    X32At a ("127.0.0.3", ownRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::planning);
    a.desk.cutLinkAfterSets (3);
    panel->applyPlan();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->page == Page::error; }, 60000));
    panel.reset();

    // While the desk does not answer, the switch gives up within its few
    // bounded questions, next to one bare question's wait measured here.
    wing::Link bare ("127.0.0.3", a.desk.controlPort());
    wing::osc::Message reply;
    const double oneQuestion = millisecondsFor ([&] { bare.query ("/xinfo", reply, 300); });
    deskmemory::SwitchResult silent;
    const double switchMs = millisecondsFor ([&] { silent = deskmemory::quickSwitch (t.settings, true, a.desk.controlPort()); });
    EXPECT_EQ (silent.kind, deskmemory::SwitchResult::Kind::failed);
    EXPECT_TRUE (silent.message.startsWith ("No answer from the X32 at 127.0.0.3.")) << silent.message;
    EXPECT_LT (switchMs, 3 * oneQuestion) << "one question " << oneQuestion << " ms";
    RecordProperty ("silentSwitchMs", juce::String (switchMs, 0).toStdString());
    RecordProperty ("oneQuestionMs", juce::String (oneQuestion, 0).toStdString());
    a.desk.mendLink();

    const auto cut = a.table();
    a.desk.clearLog();
    const auto r = deskmemory::quickSwitch (t.settings, true, a.desk.controlPort());
    EXPECT_EQ (r.kind, deskmemory::SwitchResult::Kind::failed);
    EXPECT_EQ (r.message, "Pondera doesn't know what the X32 took of its last set-up. Nothing was sent. Open the desk "
                          "setup (Setup > Desk) to check it.");
    EXPECT_TRUE (nothingSent (a));
    EXPECT_TRUE (a.table().isEquivalentTo (cut));
}
