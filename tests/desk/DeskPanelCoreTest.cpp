// The desk panel's decisions and jobs without a window, against the WING and
// X32 stand-ins on free loopback ports. Discovery asks only the typed address.

#include "StandInFixture.h"
#include "tests/desk/PanelFlowSupport.h"
#include "tests/desk/PanelTestSupport.h"

#include "desk/DeskMemory.h"
#include "desk/DeskPanelCore.h"
#include "tests/common/TestSupport.h"
#include "tools/deskstandin/WingTable.h"
#include "tools/deskstandin/X32Table.h"

using namespace cindral;
using deskpanel::Page;

namespace
{
/** A desk stand-in of one family with the panel's driver pointed at it. */
struct Bench
{
    explicit Bench (const juce::String& f) : family (f)
    {
        loadSmallDesk (desk, family);
        if (family != "X32")
            desk.setDiscoveryReplies ({ { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false } });
        started = desk.start();
    }

    std::unique_ptr<remote::Desk> driver() const
    {
        // An X32 driver searches on the same port that carries control messages, while the WING
        // has a discovery port of its own. That is why the driver's port depends on the family.
        return remote::make (family, { family == "X32" ? desk.controlPort() : desk.discoveryPort(), false });
    }

    // The core works on this bench's settings and its report callback captures this, so the bench
    // must outlive the panel. Tests get that order by declaring the bench first.
    std::unique_ptr<deskpanel::Core> panel (int hostChannels = 0)
    {
        auto core = std::make_unique<deskpanel::Core> (t.settings, hostChannels, driver(), desk.controlPort());
        core->onReport = [this] (const deskpanel::Report& r) { reports.push_back (r); };
        return core;
    }

    // Reads through a newly made driver instead of the panel's, so a check on the desk doesn't
    // rest on what the panel believes it sent.
    juce::ValueTree table() const { return readDesk (*driver(), desk.controlPort()); }

    juce::String family;
    deskstandin::OscStandIn desk;
    bool started = false;
    TempSettings t;
    std::vector<deskpanel::Report> reports;
};
} // namespace

// Empty on purpose: the parameter is the family name, and the test builds its own bench from it.
class DeskPanelFlow : public ::testing::TestWithParam<const char*>
{
};

TEST_P (DeskPanelFlow, SearchReadApplySwitchRestoreEndsWhereItStarted)
{
    Bench b (GetParam());
    ASSERT_TRUE (b.started);
    // Taken before the panel touches the desk. The saved original and the desk after the restore
    // are both compared with this one snapshot.
    const auto before = b.table();
    auto core = b.panel();
    EXPECT_EQ (b.t.settings.getValue ("remote.family"), b.family);

    // The spaces around the address are part of the test: the remembered address below has to come
    // out trimmed.
    core->search (" 127.0.0.1 ");
    settle (*core);
    ASSERT_EQ (core->page, Page::planning) << core->title << " / " << core->detail;
    const auto name = core->deskName();
    const auto prefix = core->desk->settingsPrefix();
    EXPECT_EQ (b.t.settings.getValue (prefix + ".ip"), "127.0.0.1");
    EXPECT_EQ (b.t.settings.getValue (prefix + ".serial"), core->console.serial);
    EXPECT_EQ (b.t.settings.getValue (prefix + ".name"), name);
    // Without a channel in the plan the footer would offer no apply button, and the checks after
    // this would fail for a misleading reason.
    ASSERT_GT (core->plan.channels, 0);
    EXPECT_EQ (core->footer().main, "Apply to the " + name);
    EXPECT_EQ (core->footer().close, "Cancel");
    // Finding and reading a desk stores its address, serial and name, but that alone must not
    // count as set up.
    EXPECT_FALSE (deskmemory::isSetUp (b.t.settings));

    core->applyPlan();
    // Checked before settle, so it shows the page as applyPlan leaves it on return, with the job
    // still to finish.
    EXPECT_EQ (core->page, Page::working);
    // Joining the three texts and comparing with an empty string checks in one go that no button
    // is offered while the desk is being written.
    EXPECT_EQ (core->footer().main + core->footer().second + core->footer().close, "");
    settle (*core);
    ASSERT_EQ (core->page, Page::status) << core->title << " / " << core->problems.joinIntoString ("; ");
    EXPECT_EQ (core->title, "Through Pondera");
    EXPECT_TRUE (core->through);
    // An assertion rather than an expectation, because the next lines index the first report.
    ASSERT_EQ (b.reports.size(), 1u);
    EXPECT_EQ (b.reports[0].title, name + " set up");
    EXPECT_TRUE (b.reports[0].through);
    EXPECT_TRUE (deskmemory::isSetUp (b.t.settings));
    // The saved original must match the table from before the apply. Saving it after the first
    // write would store Pondera's own routing as the thing to restore.
    EXPECT_TRUE (deskmemory::loadOriginal (b.t.settings, prefix, core->console.serial).tree.isEquivalentTo (before));
    EXPECT_EQ (core->footer().main, "Desk only (bypass Pondera)");
    EXPECT_EQ (core->footer().second, "Restore original routing");
    EXPECT_EQ (core->footer().close, "Close");
    // Asks the desk itself, since the core's through flag could be right while the desk was not
    // switched.
    EXPECT_TRUE (core->desk->isSwitchedThrough (b.table()));

    // Opened again, the panel finds the desk set up and shows its status.
    {
        // A second core on the same settings, with nothing carried over in memory, so whatever it
        // knows about the set-up comes from the stored settings and the desk.
        auto again = b.panel();
        again->search ("127.0.0.1");
        settle (*again);
        EXPECT_EQ (again->page, Page::status);
        EXPECT_EQ (again->title, "Through Pondera");
        EXPECT_EQ (again->detail, "Channels 1 to " + juce::String (core->lastChannel) + " are set up for Pondera.");
    }

    // switchMode takes no direction: it goes to the opposite of the current state. The first call
    // leads to desk only, the second back through Pondera.
    core->switchMode();
    settle (*core);
    ASSERT_EQ (core->page, Page::status) << core->problems.joinIntoString ("; ");
    EXPECT_EQ (core->title, "Desk only");
    EXPECT_FALSE (core->through);
    EXPECT_EQ (b.reports.back().title, name + ": desk only");
    EXPECT_FALSE (b.reports.back().through);
    EXPECT_FALSE (core->desk->isSwitchedThrough (b.table()));
    EXPECT_EQ (core->footer().main, "Back through Pondera");

    core->switchMode();
    settle (*core);
    EXPECT_EQ (core->title, "Through Pondera");
    EXPECT_EQ (b.reports.back().title, name + ": through Pondera");
    EXPECT_TRUE (b.reports.back().through);

    // Restoring starts from the desk going through Pondera, so the bypass used in between must not
    // have changed what was saved.
    core->restore();
    settle (*core);
    ASSERT_EQ (core->page, Page::status) << core->problems.joinIntoString ("; ");
    EXPECT_EQ (core->title, "Original routing restored");
    EXPECT_EQ (b.reports.back().title, name + " restored");
    EXPECT_TRUE (b.reports.back().ok);
    EXPECT_FALSE (b.reports.back().through);
    EXPECT_FALSE (deskmemory::isSetUp (b.t.settings));
    // The last channel has to be forgotten together with the original, or a later panel would find
    // leftovers of a set-up that no longer exists.
    EXPECT_FALSE (b.t.settings.containsKey (deskmemory::lastChannelKey (prefix, core->console.serial)));
    EXPECT_EQ (core->footer().main + core->footer().second, "");
    // Compares the whole table with the first snapshot, so a value changed by any of the four jobs
    // and not put back fails here.
    EXPECT_TRUE (b.table().isEquivalentTo (before)) << b.table().toXmlString();
}

// Runs the whole path once per family, so a change to the shared core is tried against both
// drivers.
INSTANTIATE_TEST_SUITE_P (Families, DeskPanelFlow, ::testing::Values ("WING", "X32"));

TEST (DeskPanelSearch, NoDeskAnsweringEndsOnTheChoosePageWithOnlyCancel)
{
    TempSettings t;
    deskstandin::OscStandIn nobody ({ 0, 0 });  // holds a free port that answers nothing
    ASSERT_TRUE (nobody.start());
    const int port = nobody.discoveryPort();
    // An empty reply list keeps the search unanswered, so it has to run into its own time-out.
    nobody.setDiscoveryReplies ({});
    deskpanel::Core core (t.settings, 0, remote::make ("WING", { port, false }), 1);
    core.search ("127.0.0.1");
    settle (core);
    EXPECT_EQ (core.page, Page::choose);
    EXPECT_EQ (core.title, "No WING answered");
    EXPECT_EQ (core.detail, "Connect the desk's network port (Ethernet) to the same network as this computer, "
                            "or straight to it with a cable.");
    EXPECT_EQ (core.footer().main + core.footer().second, "");
    EXPECT_EQ (core.footer().close, "Cancel");
}

TEST (DeskPanelSearch, TwoDesksAreListedAndNothingIsRead)
{
    Bench b ("WING");
    // Both replies carry the same address and differ in name, model and serial, and still have to
    // be listed as two desks. The second has no name, so its button leaves that part out instead
    // of showing an empty one.
    b.desk.setDiscoveryReplies ({ { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false },
                                  { "WING,127.0.0.1,,wing-rack,S2,3.0", false } });
    ASSERT_TRUE (b.started);
    auto core = b.panel();
    core->search ("127.0.0.1");
    settle (*core);
    EXPECT_EQ (core->page, Page::choose);
    EXPECT_EQ (core->title, "Choose your WING");
    EXPECT_EQ (core->detail, "");
    // The dot between the parts is two bytes in UTF-8. Wrapping the literal in CharPointer_UTF8
    // decodes it, whereas a plain char pointer is meant for ASCII.
    EXPECT_EQ (core->consoleButtonTexts().joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("WING \xc2\xb7 FOH \xc2\xb7 127.0.0.1|WING Rack \xc2\xb7 127.0.0.1")));
    // With two desks to choose from, nothing may be read until the user picks one. This path would
    // have been asked for had a read begun.
    EXPECT_EQ (b.desk.timesAsked ("/io/altsw"), 0);
}

TEST (DeskPanelRead, FailureShowsTheDriversSentence)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    b.desk.setSilent (true);
    auto core = b.panel();
    // Hands over a console directly and so skips the search. The fields come in the order of the
    // discovery reply: address, name, model, serial, firmware.
    core->read ({ "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} });
    settle (*core);
    EXPECT_EQ (core->page, Page::error);
    EXPECT_EQ (core->title, "Couldn't read the WING");
    // Only the start of the driver's sentence is fixed, which leaves its wording free to go on
    // after the address.
    EXPECT_TRUE (core->detail.startsWith ("No answer from a WING at 127.0.0.1")) << core->detail;
    EXPECT_EQ (core->footer().main, "Try again");
    EXPECT_EQ (core->footer().close, "Close");
}

TEST (DeskPanelOriginal, DamagedTextIsNeverRestoredAndTheFirstApplyReplacesIt)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    const auto before = b.table();
    // XML cut off in the middle of an attribute, stored under the key the panel will build from
    // the prefix and the serial S1 in the bench's discovery reply.
    b.t.settings.setValue ("wing.original2.S1", "<WingRouting altsw=");
    auto core = b.panel();
    core->search ("127.0.0.1");
    settle (*core);
    ASSERT_EQ (core->page, Page::planning);  // not taken for a desk Pondera set up

    // No settle follows, because the damaged text is refused before anything is sent. The error
    // page is there as soon as the call returns.
    core->restore();
    EXPECT_EQ (core->page, Page::error);
    EXPECT_EQ (core->title, "Couldn't restore the original routing");
    EXPECT_TRUE (core->detail.contains ("damaged")) << core->detail;
    EXPECT_TRUE (b.reports.empty());
    // The refused restore must not leave a job behind on the working page, where the footer has no
    // buttons and the user could do nothing.
    EXPECT_FALSE (core->hasJob() && core->page == Page::working);

    // Searching again leads out of the error page to a fresh plan, as the damaged text doesn't
    // block setting the desk up.
    core->search ("127.0.0.1");
    settle (*core);
    core->applyPlan();
    settle (*core);
    ASSERT_EQ (core->page, Page::status);
    const auto saved = deskmemory::loadOriginal (b.t.settings, "wing", "S1");
    // Loading now gives a valid tree equal to the first snapshot, so the apply has replaced the
    // damaged text instead of keeping it as an existing original.
    ASSERT_TRUE (saved.tree.isValid());
    EXPECT_TRUE (saved.tree.isEquivalentTo (before));

    // A second apply keeps the routing from before the first.
    const auto text = b.t.settings.getValue ("wing.original2.S1");
    core->search ("127.0.0.1");
    settle (*core);
    core->startMode (deskpanel::Action::setUp);
    settle (*core);
    EXPECT_EQ (b.t.settings.getValue ("wing.original2.S1"), text);
}

TEST (DeskPanelLastChannel, HostChannelsCapTheSuggestionAndTheBoxReplansAtOnce)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    // The host has 4 channels, so the suggestion stops at 4. The other tests pass 0, which sets no
    // such limit.
    auto core = b.panel (4);
    core->search ("127.0.0.1");
    settle (*core);
    ASSERT_EQ (core->page, Page::planning);
    EXPECT_EQ (core->lastChannel, 4);
    EXPECT_EQ (core->plan.channels, 4);
    EXPECT_EQ (core->title, "4 channels will go through Pondera");

    // Emptied first so that the log holds just what setLastChannel causes. There is no settle
    // after it either: the new plan must be worked out at once from the table already read.
    b.desk.clearLog();
    core->setLastChannel (1);
    EXPECT_EQ (core->page, Page::planning);
    EXPECT_EQ (core->plan.channels, 1);
    EXPECT_EQ (core->title, "1 channel will go through Pondera");
    EXPECT_TRUE (b.desk.received().empty());  // no new read
}

TEST (DeskPanelClose, AJobClosedMidWayIsDroppedAndDoesNotHoldTheWindow)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    // A desk that doesn't answer keeps the read waiting, so the job is sure to be running when the
    // panel is closed.
    b.desk.setSilent (true);
    int changes = 0;
    {
        auto core = b.panel();
        core->onChanged = [&] { ++changes; };
        core->read ({ "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} });
        EXPECT_TRUE (core->jobRunning());
        // Splits the changes into those before the close and those after. With 2 before and none
        // later, 2 - 2 gives 0; one late callback would leave 1.
        const int before = changes;
        // Destroying the core is what closing the panel comes down to here. It may wait up to
        // stopWaitMs for the job, and the extra 500 ms allow for a slow machine.
        const double ms = millisecondsFor ([&] { core.reset(); });
        EXPECT_LT (ms, deskpanel::DeskJob::stopWaitMs + 500.0);
        changes -= before;
    }
    // Lets messages already queued be delivered, since a late callback from the dropped job would
    // otherwise go unnoticed.
    testing_support::settleMessages (300);
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (b.reports.empty());
}

TEST (DeskPanelClose, ClosingDuringASearchAReadOrAnApplyToAQuietDeskReturnsPromptly)
{
    enum class Job { search, read, apply };
    struct Case
    {
        const char* family;
        Job job;
    };
    for (const auto& c : { Case { "WING", Job::search }, Case { "WING", Job::read }, Case { "WING", Job::apply },
                           Case { "X32", Job::search }, Case { "X32", Job::read }, Case { "X32", Job::apply } })
    {
        const bool apply = c.job == Job::apply;
        SCOPED_TRACE (juce::String (c.family) + " job " + juce::String ((int) c.job));
        Bench b (c.family);
        ASSERT_TRUE (b.started);
        auto core = b.panel();
        // A copy, because the core and its own plan are gone by the time the sent changes are
        // checked. It stays empty for a search or a read, so the last loop then has nothing to
        // check.
        wing::Plan plan;
        // An apply needs a plan, and a plan needs a desk that answers. That is why the search runs
        // before the desk falls silent.
        if (apply)
        {
            core->search ("127.0.0.1");
            settle (*core);
            ASSERT_EQ (core->page, Page::planning);
            plan = core->plan;
        }

        // From now on every question waits out its time-outs: a search its
        // 1.5 s, a read several hundred ms each, an apply's check about a
        // second per value.
        b.desk.setSilent (true);
        b.desk.setDiscoveryReplies ({});
        int changes = 0;
        core->onChanged = [&] { ++changes; };
        // Adds both counters because a WING search arrives on the discovery port and an X32 search
        // on the control port. Either one going up shows that the job has begun to ask.
        const auto heard = [&] { return b.desk.received().size() + (size_t) b.desk.discoveryRequests(); };
        // The search that prepared an apply has already raised the counters, so they are compared
        // with this value and not with zero.
        const auto heardBefore = heard();
        if (c.job == Job::search)
            core->search ("127.0.0.1");
        else if (apply)
            core->applyPlan();
        else
            core->read ({ "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} });
        // The job has asked the silent desk something and waits for it.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        // The job sends from its own thread, so sleeping here is enough to let it move on. The
        // deadline keeps a job that never asks from hanging the test.
        while (heard() == heardBefore && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
        // Closing before the job has sent anything would be quick for the wrong reason, so the
        // test stops here if the desk heard nothing.
        ASSERT_GT (heard(), heardBefore);
        ASSERT_TRUE (core->jobRunning());
        // Callbacks up to now are legitimate, such as the one for the page changing. From here on
        // the count belongs to the close.
        changes = 0;

        // Far below the many seconds the silent desk would cost the job and
        // the time the close gives it before killing its thread: it stopped
        // inside its wait, by itself.
        const double ms = millisecondsFor ([&] { core.reset(); });
        EXPECT_LT (ms, 2000.0);
        testing_support::settleMessages (200);
        EXPECT_EQ (changes, 0);
        EXPECT_TRUE (b.reports.empty());

        // Sending never stops half-way: the desk holds the whole plan.
        for (const auto& change : plan.changes)
            EXPECT_GE (b.desk.timesSet (change.path), 1) << change.path;
    }
}

TEST (DeskPanelFooter, ButtonsByPage)
{
    // No search or job runs in this test. The core's public fields are set by hand and footer() is
    // asked what it makes of them, so the port number is never used.
    TempSettings t;
    deskpanel::Core core (t.settings, 0, remote::make ("WING", { 1, false }), 1);
    core.console = { "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} };
    // Mode 0 is the set-up plan, 1 the push and 2 the mirror. readBack comes last with a default,
    // so the rows that don't need it can leave it out.
    struct Case { Page page; int mode; int channels; bool strips; bool saved; bool through; const char* main; const char* second; const char* close; bool readBack = false; };
    // Modes 0 and 1 offer their main button when the plan has channels, mode 2 when there are
    // strips. So mode 0 with 3 channels gives "Apply to the WING", and with 0 channels no main
    // button.
    const Case cases[] = {
        { Page::searching, 0, 0, false, false, false, "", "", "Cancel" },
        { Page::reading, 0, 0, false, false, false, "", "", "Cancel" },
        { Page::choose, 0, 0, false, false, false, "", "", "Cancel" },
        { Page::planning, 0, 3, false, false, false, "Apply to the WING", "", "Cancel" },
        { Page::planning, 0, 0, false, false, false, "", "", "Cancel" },
        { Page::planning, 1, 2, false, false, false, "Send to the WING", "", "Cancel" },
        { Page::planning, 2, 0, true, false, false, "Match Pondera to the WING", "", "Cancel" },
        { Page::planning, 2, 0, false, false, false, "", "", "Cancel" },
        // A saved original can be put back from every page that waits for the user.
        { Page::planning, 0, 3, false, true, false, "Apply to the WING", "Restore original routing", "Cancel" },
        { Page::planning, 0, 0, false, true, false, "", "Restore original routing", "Cancel" },
        { Page::planning, 2, 0, true, true, false, "Match Pondera to the WING", "Restore original routing", "Cancel" },
        { Page::working, 0, 0, false, true, true, "", "", "" },
        { Page::status, 0, 0, false, false, true, "", "", "Close" },
        { Page::status, 0, 0, false, true, true, "Desk only (bypass Pondera)", "Restore original routing", "Close" },
        { Page::status, 0, 0, false, true, false, "Back through Pondera", "Restore original routing", "Close" },
        { Page::error, 0, 0, false, false, false, "Try again", "", "Close" },
        { Page::error, 0, 0, false, true, false, "Try again", "Restore original routing", "Close" },
        { Page::error, 0, 0, false, true, true, "Read again", "Restore original routing", "Close", true },
    };
    for (const auto& c : cases)
    {
        // One core serves all rows, so each field is written again for every row. Leaving one out
        // would let the row before decide the result.
        core.readBackPending = c.readBack;
        core.page = c.page;
        core.planMode = c.mode;
        core.plan.channels = c.channels;
        core.mirrorStrips = c.strips ? std::vector<wing::Strip> { {} } : std::vector<wing::Strip>();
        core.through = c.through;
        core.canRestore = c.saved;
        const auto f = core.footer();
        EXPECT_EQ (f.main, c.main) << (int) c.page << " mode " << c.mode;
        EXPECT_EQ (f.second, c.second) << (int) c.page;
        EXPECT_EQ (f.close, c.close) << (int) c.page;
    }
}

TEST (DeskPanelTexts, DeskButtonsSidesAndProgress)
{
    struct Case { const char* family; wing::Console desk; juce::String text; };
    // The WING model is matched regardless of case and an empty name is dropped. For "WING card"
    // the model is shown as it came and an empty name still leaves both separators.
    const Case cases[] = {
        { "WING", { "10.0.0.2", "FOH", "wing-compact", "S", "", {}, {} }, juce::String::fromUTF8 ("WING Compact · FOH · 10.0.0.2") },
        { "WING", { "10.0.0.2", "", "WING-RACK", "S", "", {}, {} }, juce::String::fromUTF8 ("WING Rack · 10.0.0.2") },
        { "WING", { "10.0.0.2", "Mon", "ngc-full", "S", "", {}, {} }, juce::String::fromUTF8 ("WING · Mon · 10.0.0.2") },
        { "WING card", { "10.0.0.2", "", "ngc-full", "S", "", {}, {} }, juce::String::fromUTF8 ("ngc-full ·  · 10.0.0.2") },
        { "X32", { "10.0.0.3", "Stage", "X32", "S", "", {}, {} }, juce::String::fromUTF8 ("X32 · Stage · 10.0.0.3") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (deskpanel::consoleButtonText (c.family, c.desk), c.text);

    EXPECT_EQ (deskpanel::sideText (3, true), "3/4");
    EXPECT_EQ (deskpanel::sideText (3, false), "3");

    // The bar keeps at least 10 pixels and at most the full width: 0 and -1 both give 10, 0.5 of
    // 500 gives 250, and 1.7 is held at 500.
    EXPECT_FLOAT_EQ (deskpanel::progressWidth (0.0f, 500.0f), 10.0f);
    EXPECT_FLOAT_EQ (deskpanel::progressWidth (-1.0f, 500.0f), 10.0f);
    EXPECT_FLOAT_EQ (deskpanel::progressWidth (0.5f, 500.0f), 250.0f);
    EXPECT_FLOAT_EQ (deskpanel::progressWidth (1.7f, 500.0f), 500.0f);
}

TEST (DeskPanelPlan, PushWithNoLinkedStripNotesHowToStartAndOffersNoButton)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    auto core = b.panel();
    // Set before the search, because the search ends by planning for whichever action is chosen at
    // that moment.
    core->action = deskpanel::Action::push;
    core->search ("127.0.0.1");
    settle (*core);
    ASSERT_EQ (core->page, Page::planning);
    EXPECT_EQ (core->planMode, 1);
    // The choice holds for one plan. planMode keeps what this page shows, while action is back at
    // setUp for the next search.
    EXPECT_EQ (core->action, deskpanel::Action::setUp);
    const std::vector<deskpanel::Line> expected {
        { "Left as they are", deskpanel::Tone::quiet, true },
        { "No Pondera strip is linked to a desk channel yet. Use WING -> Pondera first, or set it up through Pondera.",
          deskpanel::Tone::quiet, false },
        { "Not touched: EQ, dynamics, faders, sends, scenes", deskpanel::Tone::quiet, true },
    };
    // Compares text, tone and header flag of all lines in order, so an extra section or a note in
    // the wrong colour fails too.
    EXPECT_EQ (core->lines(), expected);
    EXPECT_EQ (core->footer().main, "");
}

TEST (DeskPanelPlan, MirrorPlansStripsAndMatchingTellsTheHost)
{
    Bench b ("WING");
    ASSERT_TRUE (b.started);
    auto core = b.panel();
    std::vector<wing::Strip> mirrored;
    int calls = 0;
    // Counts the calls as well as keeping the strips, so handing them over twice would be noticed.
    core->onMirror = [&] (const std::vector<wing::Strip>& s) { mirrored = s; ++calls; };
    core->action = deskpanel::Action::mirror;
    core->search ("127.0.0.1");
    settle (*core);
    ASSERT_EQ (core->page, Page::planning);
    EXPECT_EQ (core->planMode, 2);
    EXPECT_EQ (core->title, juce::String ((int) core->mirrorStrips.size()) + " Pondera strips will match the WING");
    EXPECT_EQ (core->detail, "Nothing on the desk changes.");
    EXPECT_EQ (core->lines().back().text, "Strips get the desk's names; Main L/R and buses are off (the desk mixes)");
    // The desk was read to make the plan, even though mirroring changes nothing on it.
    EXPECT_TRUE (b.desk.received().size() > 0);

    // Matching works on Pondera's side alone, so the status page is expected right after the call,
    // without a settle.
    core->matchStrips();
    EXPECT_EQ (core->page, Page::status);
    EXPECT_EQ (core->title, "Pondera matches the WING");
    // Back to the set-up mode, so a later plan doesn't stay a mirror.
    EXPECT_EQ (core->planMode, 0);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (mirrored.size(), core->mirrorStrips.size());
}

namespace
{
// Its record and play blocks differ from the factory's, so a restore that merely brought back
// factory routing would not match the table from before.
x32::DeskState deskA()
{
    auto s = deskstandin::factoryX32();
    s.rec = { 0, 1, 2, 8 };  // inputs 25-32 from AES50 A
    s.play = { 10, 1, 2, 8 };
    return s;
}

// Factory routing with one channel named, which makes its table differ from desk A's. Mixing up
// the two saved originals would show in the comparison.
x32::DeskState deskB()
{
    auto s = deskstandin::factoryX32();
    s.channels[0].name = "Kick";
    return s;
}

} // namespace

TEST (DeskPanelIdentity, TwoX32sOfOneNameKeepTheirOwnOriginalsAndARenameLosesNothing)
{
    // Both desks carry the same name and answer on different loopback addresses. They share one
    // settings store, where their entries must not overwrite each other.
    X32At a ("127.0.0.3", deskA()), b ("127.0.0.4", deskB());
    ASSERT_TRUE (a.started && b.started);
    const auto beforeA = a.table(), beforeB = b.table();
    TempSettings t;
    std::vector<deskpanel::Report> reports;

    auto panelA = a.panel (t.settings, reports);
    openAndSettle (*panelA, a.ip, Page::planning);
    panelA->applyPlan();
    settle (*panelA);
    ASSERT_EQ (panelA->page, Page::status) << panelA->problems.joinIntoString ("; ");

    auto panelB = b.panel (t.settings, reports);
    openAndSettle (*panelB, b.ip, Page::planning);  // not taken for the desk set up before
    panelB->applyPlan();
    settle (*panelB);
    ASSERT_EQ (panelB->page, Page::status);
    // The serial is part of the key for the saved original, so it has to differ even though model
    // and name are the same.
    EXPECT_NE (panelA->console.serial, panelB->console.serial);

    // The Setup menu names the remembered desk so that the two are told apart.
    EXPECT_EQ (deskmemory::rememberedDeskLabel (t.settings), juce::String::fromUTF8 ("X32 \xc2\xb7 FOH \xc2\xb7 127.0.0.4"));

    // Desk B is restored while desk A is still set up, so this also checks that B gets its own
    // original back and not the one saved first.
    panelB->restore();
    settle (*panelB);
    ASSERT_EQ (panelB->page, Page::status) << panelB->problems.joinIntoString ("; ");
    EXPECT_TRUE (b.table().isEquivalentTo (beforeB)) << b.table().toXmlString();

    // Desk A, renamed on the desk meanwhile, is still the desk that was set
    // up, once the user says so.
    a.rename ("Stage");
    auto again = a.panel (t.settings, reports);
    int asked = 0;
    // Stands in for the dialog and answers at once with 0, meaning the same desk under a new name.
    // Without an answer the restore could not go on.
    again->ask = [&asked] (const deskmemory::RenameQuestion&, std::function<void (int)> answered)
    {
        ++asked;
        answered (0);
    };
    openAndSettle (*again, a.ip, Page::status);
    EXPECT_EQ (again->title, "Through Pondera");
    EXPECT_EQ (again->footer().second, "Restore original routing");
    again->restore();
    settle (*again);
    // One question covers both opening the panel and restoring; the user must not be asked again
    // for the same rename.
    EXPECT_EQ (asked, 1);
    ASSERT_EQ (again->page, Page::status) << again->problems.joinIntoString ("; ");
    EXPECT_EQ (again->title, "Original routing restored");
    EXPECT_TRUE (a.table().isEquivalentTo (beforeA)) << a.table().toXmlString();
}

TEST (DeskPanelIdentity, AnOriginalSavedUnderTheNameByAnEarlierVersionIsStillFound)
{
    X32At a ("127.0.0.3", deskA());
    ASSERT_TRUE (a.started);
    const auto before = a.table();
    TempSettings t;
    std::vector<deskpanel::Report> reports;

    // Set up by an earlier version, which keyed the desk by model and name.
    auto first = a.panel (t.settings, reports);
    openAndSettle (*first, a.ip, Page::planning);
    first->applyPlan();
    settle (*first);
    ASSERT_EQ (first->page, Page::status);
    const auto key = deskmemory::originalKey ("x32", first->console.serial);
    // Both values are copied to the name key before the serial keys are removed, since the removal
    // would take the source away.
    t.settings.setValue ("x32.original2.X32-FOH", t.settings.getValue (key));
    t.settings.setValue ("x32.lastChannel2.X32-FOH", t.settings.getValue (deskmemory::lastChannelKey ("x32", first->console.serial)));
    t.settings.removeValue (key);
    t.settings.removeValue (deskmemory::lastChannelKey ("x32", first->console.serial));
    // The remembered serial has to point at the name key too, as that is how isSetUp finds the
    // entry in the next check.
    t.settings.setValue ("x32.serial", "X32-FOH");
    EXPECT_TRUE (deskmemory::isSetUp (t.settings));

    // After this the desk's name no longer matches the old key, so the entry can't be found by
    // putting model and name together again.
    a.rename ("Stage");
    auto now = a.panel (t.settings, reports);
    openAndSettle (*now, a.ip, Page::status);
    EXPECT_EQ (now->title, "Through Pondera");
    // Opening the panel has already moved the entry: the old key is gone, yet the desk still
    // counts as set up. This holds before the user has been asked anything.
    EXPECT_FALSE (t.settings.containsKey ("x32.original2.X32-FOH"));
    EXPECT_TRUE (deskmemory::isSetUp (t.settings));
    int asked = 0;
    now->ask = [&asked] (const deskmemory::RenameQuestion&, std::function<void (int)> answered)
    {
        ++asked;
        answered (0);  // the same desk, renamed
    };
    // The ask handler was set after the panel had opened, so the one question counted below comes
    // from the restore.
    now->restore();
    settle (*now);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (a.table().isEquivalentTo (before)) << a.table().toXmlString();
}

TEST (DeskPanelOriginal, ADeskThatAlreadyGoesThroughPonderaIsNeverSavedAsTheOriginal)
{
    X32At a ("127.0.0.3", deskA());
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    auto first = a.panel (t.settings, reports);
    openAndSettle (*first, a.ip, Page::planning);
    first->applyPlan();
    settle (*first);
    // The rest of the test relies on the desk really going through Pondera, so this is read from
    // the desk and stops the test if it isn't so.
    ASSERT_TRUE (first->desk->isSwitchedThrough (a.table()));

    // The memory is gone (another computer, a reset): the desk goes through
    // Pondera. It gets the same bypass as a desk Pondera set up, and nothing
    // to restore.
    TempSettings fresh;
    std::vector<wing::Strip> mirrored;
    auto panel = a.panel (fresh.settings, reports);
    panel->onMirror = [&] (const std::vector<wing::Strip>& s) { mirrored = s; };
    openAndSettle (*panel, a.ip, Page::status);
    EXPECT_EQ (panel->title, "Through Pondera");
    // Saving the present routing as the original would make a later restore put Pondera's routing
    // back, so nothing may be stored.
    EXPECT_FALSE (deskmemory::loadOriginal (fresh.settings, "x32", panel->console.serial).present);
    EXPECT_TRUE (panel->detail.contains ("Restore can't put it back")) << panel->detail;
    EXPECT_EQ (panel->footer().main, "Desk only (bypass Pondera)");
    EXPECT_EQ (panel->footer().second, "");
    EXPECT_FALSE (mirrored.empty());  // a green status comes with the strips
    // Being set up doesn't require a saved original. The desk counts as set up here although there
    // is nothing to restore.
    EXPECT_TRUE (deskmemory::isSetUp (fresh.settings));

    // The quick switch and the phone switch it like a desk Pondera set up.
    juce::String message;
    fresh.settings.setValue ("x32.ip", "127.0.0.3");
    ASSERT_TRUE (deskmemory::quickSwitch (fresh.settings, false, message, a.desk.controlPort())) << message;
    EXPECT_FALSE (panel->desk->isSwitchedThrough (a.table()));
    ASSERT_TRUE (deskmemory::quickSwitch (fresh.settings, true, message, a.desk.controlPort())) << message;
    EXPECT_TRUE (panel->desk->isSwitchedThrough (a.table()));
}

TEST (DeskPanelApply, AReadBackThatFailsSaysSoAndReadingAgainHandsTheStripsOver)
{
    X32At a ("127.0.0.3", deskB());
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    auto core = a.panel (t.settings, reports);
    // Adds up strips rather than calls, so 0 means the host was handed none and anything above 0
    // that it really got some.
    int mirrored = 0;
    core->onMirror = [&] (const std::vector<wing::Strip>& strips) { mirrored += (int) strips.size(); };
    openAndSettle (*core, a.ip, Page::planning);

    // A name the plan never touches stops answering: the apply goes through, the read after it does not.
    const auto name5 = x32::chPath (5, "/config/name");
    // Kept so that the very same value can be put back later, when the desk is to answer again.
    const auto kept = a.desk.value (name5);
    a.desk.remove (name5);
    core->applyPlan();
    settle (*core);
    ASSERT_EQ (core->page, Page::error);
    EXPECT_EQ (core->title, "The X32 is set up, but it didn't answer when read back");
    EXPECT_TRUE (core->problems.joinIntoString ("").contains ("channel 5")) << core->problems.joinIntoString ("; ");
    EXPECT_EQ (core->footer().main, "Read again");
    EXPECT_EQ (mirrored, 0);
    ASSERT_EQ (reports.size(), 1u);
    // The two flags are separate: the desk does go through Pondera, but the job as a whole didn't
    // succeed because the read after it failed.
    EXPECT_FALSE (reports[0].ok);
    EXPECT_TRUE (reports[0].through);
    EXPECT_TRUE (core->desk->isSwitchedThrough (a.table()));

    a.desk.set (name5, kept);
    // Reads the desk again without a second apply being asked for. The strips and the success
    // report that were held back are delivered now.
    core->tryAgain ({});
    settle (*core);
    ASSERT_EQ (core->page, Page::status) << core->title;
    EXPECT_EQ (core->title, "Through Pondera");
    EXPECT_GT (mirrored, 0);
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_TRUE (reports[1].ok);
    // The late report has the title of an ordinary set-up, so the host needs no special case for a
    // read-back that was repeated.
    EXPECT_EQ (reports[1].title, "X32 set up");
}

TEST (DeskPanelApply, APlanCutOffHalfWayCanStillBeRestored)
{
    X32At a ("127.0.0.3", deskA());
    ASSERT_TRUE (a.started);
    const auto before = a.table();
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    auto core = a.panel (t.settings, reports);
    openAndSettle (*core, a.ip, Page::planning);

    // The desk drops every set of one block, both tries.
    a.desk.ignoreSets ("/config/routing/PLAY/17-24", 2);
    core->applyPlan();
    settle (*core);
    ASSERT_EQ (core->page, Page::error);
    // The original is saved before the first write, so a restore can be offered even though the
    // apply ended in an error with part of the plan sent.
    EXPECT_EQ (core->footer().second, "Restore original routing");

    openAndSettle (*core, a.ip, Page::planning);  // "Try again": what is left to apply
    EXPECT_EQ (core->footer().second, "Restore original routing");
    core->restore();
    settle (*core);
    ASSERT_EQ (core->page, Page::status) << core->problems.joinIntoString ("; ");
    // The restore has to undo the blocks that did arrive and cope with the one that didn't, ending
    // at the same table either way.
    EXPECT_TRUE (a.table().isEquivalentTo (before)) << a.table().toXmlString();
}

TEST (DeskPanelPlan, AnUnreadCardIsSomethingToCheckNotAnOutputThatChanges)
{
    X32At a ("127.0.0.3", deskB());
    // Taken out before the desk starts, so the panel's first read already lacks the card's size.
    // The plan must still be made, as openAndSettle expects the planning page.
    a.desk.remove ("/-prefs/card/USBmode");
    ASSERT_TRUE (a.started);
    TempSettings t;
    std::vector<deskpanel::Report> reports;
    auto core = a.panel (t.settings, reports);
    openAndSettle (*core, a.ip, Page::planning);

    const auto lines = core->lines();
    const auto note = std::find_if (lines.begin(), lines.end(), [] (const deskpanel::Line& l) { return l.text.startsWith ("The card's size could not be read"); });
    // Must hold before the iterator is used, both for reading the tone and as the start of the
    // search backwards.
    ASSERT_NE (note, lines.end());
    EXPECT_EQ (note->tone, deskpanel::Tone::amber);
    // A reverse iterator made from note begins at the line before it, so this walks up to the
    // nearest header, which is the section the note is shown under.
    const auto header = std::find_if (std::make_reverse_iterator (note), lines.rend(), [] (const deskpanel::Line& l) { return l.header; });
    ASSERT_NE (header, lines.rend());
    EXPECT_EQ (header->text, "Check these");
}
