// A desk's original routing only ever goes back to that desk, and the panel
// says what happened: against X32 stand-ins on loopback addresses of their
// own, each desk's routing compared value by value with how it was before.

#include "tests/desk/PanelFlowSupport.h"
#include "tests/desk/PanelTestSupport.h"

#include "desk/DeskMemory.h"

using namespace cindral;
using deskpanel::Page;

namespace
{
/** The desk set up first: its inputs 25-32 come from AES50 A. */
x32::DeskState fohRouting()
{
    auto s = deskstandin::factoryX32();
    s.rec = { 0, 1, 2, 4 };
    s.card = { 0, 1, 20, 3 };
    return s;
}

/** Another desk's routing, different in every block the first one's restore would write. */
x32::DeskState monRouting()
{
    auto s = deskstandin::factoryX32();
    s.rec = { 0, 5, 2, 3 };
    s.play = { 2, 1, 2, 3 };
    s.card = { 7, 1, 12, 3 };
    s.channels[0].name = "Kick";
    return s;
}

/** A routing that listens to the computer on blocks 1-16 only. */
x32::DeskState halfThrough()
{
    auto s = deskstandin::factoryX32();
    s.play = { 16, 17, 2, 3 };
    s.routswitch = 1;
    return s;
}

bool same (const X32At& desk, const juce::ValueTree& before)
{
    return desk.table().isEquivalentTo (before);
}

bool hasLine (const deskpanel::Core& core, const juce::String& part)
{
    const auto lines = core.lines();
    return std::any_of (lines.begin(), lines.end(), [&] (const deskpanel::Line& l) { return l.text.contains (part); });
}

/** Sets `desk` up through a panel of its own and returns how it was before. */
juce::ValueTree setUp (X32At& desk, juce::PropertiesFile& settings, std::vector<deskpanel::Report>& reports)
{
    const auto before = desk.table();
    auto panel = desk.panel (settings, reports);
    openAndSettle (*panel, desk.ip, Page::planning);
    panel->applyPlan();
    settle (*panel);
    EXPECT_EQ (panel->page, Page::status) << panel->problems.joinIntoString ("; ");
    EXPECT_EQ (panel->detail.fromFirstOccurrenceOf (". ", false, false), "The desk's original routing is saved.");
    return before;
}

/** An X32 "MON" at 127.0.0.3, with panels whose strips handed to the host are counted. */
struct CountedDesk
{
    CountedDesk() : a ("127.0.0.3", monRouting(), "MON"), before (a.table()) {}

    std::unique_ptr<deskpanel::Core> panel()
    {
        auto p = a.panel (t.settings, reports);
        p->onMirror = [this] (const std::vector<wing::Strip>& s) { mirrored += (int) s.size(); };
        return p;
    }

    X32At a;
    const juce::ValueTree before;
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    int mirrored = 0;
};

/** Rewrites what this version saved for `serial` as an earlier version kept it: under model and name. */
void asEarlierVersion (juce::PropertiesFile& settings, const juce::String& serial, const juce::String& ip)
{
    settings.setValue ("x32.original2.X32-FOH", settings.getValue (deskmemory::originalKey ("x32", serial)));
    settings.setValue ("x32.lastChannel2.X32-FOH", settings.getValue (deskmemory::lastChannelKey ("x32", serial)));
    deskmemory::forget (settings, "x32", serial);
    settings.setValue ("x32.serial", "X32-FOH");
    settings.setValue ("x32.ip", ip);
}
} // namespace

TEST (DeskIdentity, ASecondDeskAtTheFirstDesksAddressNeverGetsItsOriginal)
{
    X32At a ("127.0.0.3", fohRouting(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    const auto beforeA = setUp (a, t.settings, reports);

    // Another desk answers at the same address: a venue's re-used address.
    X32At b ("127.0.0.3", monRouting(), "MON");
    ASSERT_TRUE (b.started);
    const auto beforeB = b.table();
    auto panelB = b.panel (t.settings, reports);
    openAndSettle (*panelB, b.ip, Page::planning);
    EXPECT_EQ (panelB->footer().second, "Read again");  // not Restore
    EXPECT_TRUE (hasLine (*panelB, "isn't that desk")) << panelB->lines().back().text;
    EXPECT_TRUE (hasLine (*panelB, "after Apply Restore can't put it back"));

    // Restore asked all the same (a panel opened before the desk changed): refused, nothing sent.
    b.desk.clearLog();
    panelB->restore();
    settle (*panelB);
    ASSERT_EQ (panelB->page, Page::error);
    EXPECT_EQ (panelB->title, "This isn't the X32 Pondera set up");
    EXPECT_TRUE (panelB->detail.endsWith ("Nothing was changed.")) << panelB->detail;
    EXPECT_EQ (panelB->footer().main, "Read again");
    EXPECT_EQ (panelB->footer().second, "");
    for (const auto& m : b.desk.received())
        EXPECT_TRUE (m.args.empty()) << "sent " << m.address;
    EXPECT_TRUE (same (b, beforeB)) << b.table().toXmlString();
    EXPECT_EQ (deskmemory::loadMemory (t.settings, *panelB->desk, panelB->console.serial).original, deskmemory::Fit::usable);

    // Set up through Pondera after the warning: it says its routing wasn't saved.
    openAndSettle (*panelB, b.ip, Page::planning);
    panelB->applyPlan();
    settle (*panelB);
    ASSERT_EQ (panelB->page, Page::status);
    EXPECT_TRUE (panelB->detail.contains ("wasn't saved")) << panelB->detail;
    EXPECT_FALSE (panelB->detail.contains ("is saved"));
    EXPECT_EQ (panelB->footer().second, "");

    // Opened again, it is still not the desk of the kept original.
    auto againB = b.panel (t.settings, reports);
    openAndSettle (*againB, b.ip, Page::status);
    EXPECT_EQ (againB->footer().second, "");
    EXPECT_TRUE (againB->detail.contains ("isn't that desk")) << againB->detail;

    // The first desk, back at its address, still gets its own routing back exactly.
    auto panelA = a.panel (t.settings, reports);
    openAndSettle (*panelA, a.ip, Page::status);
    EXPECT_EQ (panelA->footer().second, "Restore original routing");
    panelA->restore();
    settle (*panelA);
    ASSERT_EQ (panelA->page, Page::status) << panelA->title << " / " << panelA->detail;
    EXPECT_EQ (panelA->detail, "The X32 is back exactly as it was before Pondera set it up.");
    EXPECT_TRUE (same (a, beforeA)) << a.table().toXmlString();
}

TEST (DeskIdentity, AnEarlierVersionsOriginalThatGoesThroughPonderaIsNeverRestored)
{
    auto through = deskstandin::factoryX32();
    through.play = { 16, 17, 18, 19 };
    through.routswitch = 1;
    X32At a ("127.0.0.3", through, "FOH");
    ASSERT_TRUE (a.started);
    const auto before = a.table();
    TempSettings t;
    t.settings.setValue ("remote.family", "X32");
    t.settings.setValue ("x32.ip", "127.0.0.3");
    t.settings.setValue ("x32.serial", "X32-FOH");
    t.settings.setValue ("x32.original2.X32-FOH", through.toTree().toXmlString());
    t.settings.setValue ("x32.lastChannel2.X32-FOH", 32);

    std::vector<deskpanel::Report> reports;
    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::status);
    EXPECT_EQ (panel->title, "Through Pondera");
    EXPECT_EQ (panel->footer().main, "Desk only (bypass Pondera)");
    EXPECT_EQ (panel->footer().second, "");
    EXPECT_FALSE (t.settings.containsKey ("x32.original2.X32@127.0.0.3"));
    EXPECT_FALSE (t.settings.containsKey ("x32.original2.X32-FOH"));

    a.desk.clearLog();
    panel->restore();
    EXPECT_EQ (panel->page, Page::error);
    EXPECT_EQ (panel->title, "Couldn't restore the original routing");
    EXPECT_TRUE (a.desk.received().empty());
    EXPECT_TRUE (same (a, before));

    // Desk only and back, as for a desk Pondera set up.
    panel->switchMode();
    settle (*panel);
    EXPECT_EQ (panel->title, "Desk only");
    EXPECT_EQ (x32::DeskState::fromTree (a.table()).routswitch, 0);
    panel->switchMode();
    settle (*panel);
    EXPECT_TRUE (same (a, before));
}

TEST (DeskIdentity, AFailedReadBackThenAReopenedPanelReadsAgainBeforeAnyGreenStatus)
{
    CountedDesk d;
    auto& a = d.a;
    auto& reports = d.reports;
    ASSERT_TRUE (a.started);
    const auto panelFor = [&] { return d.panel(); };

    const auto name5 = x32::chPath (5, "/config/name");
    const auto kept = a.desk.value (name5);
    {
        auto panel = panelFor();
        openAndSettle (*panel, a.ip, Page::planning);
        a.desk.remove (name5);
        panel->applyPlan();
        settle (*panel);
        ASSERT_EQ (panel->page, Page::error);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_TRUE (reports[0].detail.endsWith ("Open the desk setup to read it again.")) << reports[0].detail;
    }  // closed, as the report advises

    // Still not answering: no green status.
    {
        auto panel = panelFor();
        openAndSettle (*panel, a.ip, Page::error);
        EXPECT_EQ (panel->title, "Couldn't read the X32");
    }
    EXPECT_EQ (d.mirrored, 0);

    a.desk.set (name5, kept);
    auto panel = panelFor();
    openAndSettle (*panel, a.ip, Page::status);
    EXPECT_EQ (panel->title, "Through Pondera");
    EXPECT_GT (d.mirrored, 0);  // the green status came with the strips
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_TRUE (reports[1].ok);
    const int handed = d.mirrored;

    // Only once: a later opening leaves Pondera's strips alone.
    auto later = panelFor();
    openAndSettle (*later, a.ip, Page::status);
    EXPECT_EQ (d.mirrored, handed);

    later->restore();
    settle (*later);
    ASSERT_EQ (later->page, Page::status);
    EXPECT_TRUE (same (a, d.before)) << a.table().toXmlString();
}

TEST (DeskIdentity, ADeskSwitchedToDeskOnlyAfterAFailedReadBackGetsItsStripsWhenItGoesBackThrough)
{
    CountedDesk d;
    ASSERT_TRUE (d.a.started);
    const auto name5 = x32::chPath (5, "/config/name");
    const auto kept = d.a.desk.value (name5);
    {
        auto panel = d.panel();
        openAndSettle (*panel, d.a.ip, Page::planning);
        d.a.desk.remove (name5);
        panel->applyPlan();
        settle (*panel);
        ASSERT_EQ (panel->page, Page::error);
    }
    d.a.desk.set (name5, kept);
    d.a.desk.setInt ("/config/routing/routswitch", 0);  // switched on the desk meanwhile

    auto panel = d.panel();
    openAndSettle (*panel, d.a.ip, Page::status);
    EXPECT_EQ (panel->title, "Desk only");
    EXPECT_EQ (d.mirrored, 0);  // amber: the strips wait for the desk to go through

    panel->switchMode();
    settle (*panel);
    EXPECT_EQ (panel->title, "Through Pondera");
    EXPECT_GT (d.mirrored, 0);
}

TEST (DeskIdentity, ADamagedOriginalWithADeskAlreadyThroughOffersNoRestoreAndWarnsBeforeApply)
{
    X32At a ("127.0.0.3", halfThrough(), "FOH");
    ASSERT_TRUE (a.started);
    TempSettings t;
    t.settings.setValue ("x32.original2.X32@127.0.0.3", "<X32Routing routswitch=\"0\"");
    std::vector<deskpanel::Report> reports;
    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::planning);
    EXPECT_EQ (panel->footer().second, "");
    EXPECT_TRUE (hasLine (*panel, "The saved original routing is damaged, and the X32 already listens to Pondera"));

    panel->applyPlan();
    settle (*panel);
    ASSERT_EQ (panel->page, Page::status);
    EXPECT_FALSE (panel->detail.contains ("is saved")) << panel->detail;
    EXPECT_TRUE (panel->detail.contains ("can't be restored")) << panel->detail;
    EXPECT_EQ (panel->footer().main, "Desk only (bypass Pondera)");
    EXPECT_EQ (panel->footer().second, "");

    // Opened again: the bypass, never a Restore that then says it is damaged.
    auto again = a.panel (t.settings, reports);
    openAndSettle (*again, a.ip, Page::status);
    EXPECT_EQ (again->footer().main, "Desk only (bypass Pondera)");
    EXPECT_EQ (again->footer().second, "");
    EXPECT_TRUE (deskmemory::isSetUp (t.settings));
}

class DeskIdentityUpgrade : public ::testing::TestWithParam<bool>
{
};

TEST_P (DeskIdentityUpgrade, TwoDesksOfOneNameEachEndAsTheyWereWhicheverIsOpenedFirst)
{
    const bool otherFirst = GetParam();
    X32At a ("127.0.0.3", fohRouting(), "FOH"), b ("127.0.0.4", monRouting(), "FOH");
    ASSERT_TRUE (a.started && b.started);
    const auto beforeB = b.table();
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    juce::ValueTree beforeA;
    {
        beforeA = setUp (a, t.settings, reports);
        asEarlierVersion (t.settings, "X32@127.0.0.3", "127.0.0.3");
    }

    const auto openB = [&]
    {
        auto panel = b.panel (t.settings, reports);
        openAndSettle (*panel, b.ip, Page::planning);
        EXPECT_EQ (panel->footer().second, "");  // nothing of the other desk's is offered
    };
    if (otherFirst)
        openB();

    auto panel = a.panel (t.settings, reports);
    openAndSettle (*panel, a.ip, Page::status);
    EXPECT_EQ (panel->footer().second, "Restore original routing");
    EXPECT_FALSE (t.settings.containsKey ("x32.original2.X32-FOH"));

    if (! otherFirst)
        openB();

    panel->restore();
    settle (*panel);
    ASSERT_EQ (panel->page, Page::status) << panel->title << " / " << panel->detail;
    EXPECT_TRUE (same (a, beforeA)) << a.table().toXmlString();
    EXPECT_TRUE (same (b, beforeB)) << b.table().toXmlString();
}

INSTANTIATE_TEST_SUITE_P (Orders, DeskIdentityUpgrade, ::testing::Bool());

TEST (DeskIdentity, AFrozenDeskSaysTheOutcomeIsUnknownAndIsReadAgainWhenItAnswers)
{
    CountedDesk d;
    auto& a = d.a;
    ASSERT_TRUE (a.started);
    auto panel = d.panel();
    openAndSettle (*panel, a.ip, Page::planning);

    // Frozen: it takes what it is sent and answers nothing.
    a.desk.setSilent (true);
    panel->applyPlan();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->page == Page::error; }, 30000));
    EXPECT_EQ (panel->title, "The X32 stopped answering, so what it took isn't known");
    EXPECT_FALSE (panel->detail.contains ("Nothing else")) << panel->detail;
    EXPECT_EQ (panel->footer().main, "Read again");
    EXPECT_EQ (d.mirrored, 0);

    a.desk.setSilent (false);  // it wakes
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->page == Page::status && ! panel->jobRunning(); }, 30000))
        << panel->title;
    EXPECT_EQ (panel->title, "Through Pondera");
    EXPECT_GT (d.mirrored, 0);
    EXPECT_TRUE (d.reports.back().ok);

    // A restore whose first read fails sends nothing and says so.
    a.desk.setSilent (true);
    a.desk.clearLog();
    panel->restore();
    settle (*panel);
    EXPECT_EQ (panel->title, "Nothing was changed on the X32");
    for (const auto& m : a.desk.received())
        EXPECT_TRUE (m.args.empty()) << "sent " << m.address;
    EXPECT_EQ (panel->footer().second, "Restore original routing");

    a.desk.setSilent (false);
    panel->restore();
    settle (*panel);
    ASSERT_EQ (panel->page, Page::status) << panel->title;
    EXPECT_TRUE (same (a, d.before)) << a.table().toXmlString();
}

TEST (DeskIdentity, AWingThatPutAReturnElsewhereIsStillTheDeskItsOriginalWasReadFrom)
{
    deskstandin::OscStandIn desk;
    loadSmallDesk (desk, "WING");
    desk.setDiscoveryReplies ({ { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false } });
    desk.storeInsteadOnSet ("/ch/2/in/conn/altin", wing::osc::Arg::integer (9));
    ASSERT_TRUE (desk.start());
    const auto driver = [&] { return remote::make ("WING", { desk.discoveryPort(), false }); };
    const auto before = readDesk (*driver(), desk.controlPort());
    TempSettings t;
    const auto panel = [&] { return std::make_unique<deskpanel::Core> (t.settings, 6, driver(), desk.controlPort()); };

    auto first = panel();
    openAndSettle (*first, "127.0.0.1", Page::planning);
    first->applyPlan();
    settle (*first);
    ASSERT_EQ (first->page, Page::status) << first->problems.joinIntoString ("; ");
    ASSERT_EQ (desk.value ("/ch/2/in/conn/altin").i, 9);  // not where the plan put it

    auto again = panel();
    openAndSettle (*again, "127.0.0.1", Page::status);
    EXPECT_EQ (again->footer().second, "Restore original routing");
    // The stand-in moves every set of that path: let it take the way back, to the altin it had.
    desk.storeInsteadOnSet ("/ch/2/in/conn/altin", wing::osc::Arg::integer (1));
    again->restore();
    settle (*again);
    ASSERT_EQ (again->page, Page::status) << again->title << " / " << again->detail;
    EXPECT_TRUE (readDesk (*driver(), desk.controlPort()).isEquivalentTo (before));
}
