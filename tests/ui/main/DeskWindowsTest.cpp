// The networked desk from the main window, against the WING stand-in on the
// desk's own loopback ports (2222 and 2223, in a network of the tests' own
// where the machine allows it; CTest's "desk-ports" lock keeps other tests
// off them where it does not): the route banner opens the desk panel, the panel's
// reports come back as names and banners, the quick switch talks to the desk,
// and the set-up guide opens for the current device.

#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/desk/PanelTestSupport.h"
#include "tests/ui/ScreenShots.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/DeskGuideView.h"

#include "desk/DeskMemory.h"

// Runs the main window in-process on a test audio device, with a small OSC server playing the
// desk. A test opens the device and builds the window with buildOn, starts the desk with startWing
// when it needs answers, then calls the window's entry points or clicks its banner. Results are
// checked in the banner, the engine's channels, the settings and, for switching, the desk state
// read back over the network. Button clicks and dialog closing arrive through the message loop, so
// settle() must run between an action and its check.
PONDERA_TESTS_OWN_THEIR_NETWORK

using namespace cindral;

namespace
{
class DeskWindows : public main_test::ControllerFixture
{
protected:
    void TearDown() override
    {
        // Modal dialogs are cancelled first and their callbacks delivered by settle(), while the
        // main window they may call into still exists.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        settle();
        // windows() returns a copied list, so deleting a dialog, which takes it off JUCE's own
        // list, does not upset the loop.
        for (auto* w : windows())
            delete w;
        // The main window goes after the dialogs, because an open desk panel takes its host strips
        // from it. Resetting an empty pointer does nothing, so TearDown can also run before a
        // window was built.
        controller.reset();
    }

    MainComponent& buildOn (const juce::String& deviceName, int inputs = 8)
    {
        testing_support::TestDeviceDescription d;
        d.name = deviceName;
        d.inputNames = testing_support::numberedNames ("In", inputs);
        d.outputNames = testing_support::numberedNames ("Out", 8);
        juce::BigInteger ins, outs;
        // Bit n enables channel n. With inputs = 0 the range is empty and the device opens with
        // outputs only, which the guide test uses.
        ins.setRange (0, inputs, true);
        outs.setRange (0, 8, true);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a reference. An empty string means the device opened.
        EXPECT_EQ (testing_support::openTestDevice (engine->deviceManager, d, ins, outs), juce::String());
        // Stored before the window is built, so the desk's address is known from the start. A test
        // that wants no known address removes the key afterwards.
        settings->setValue ("wing.ip", "127.0.0.1");
        auto& w = build();
        w.devices().setDeskDiscovery ({ 0, false });   // the desk's own ports, on loopback only
        settle();
        return w;
    }

    /** Starts the WING stand-in on the desk's own ports, channels 1 and 2
        named and sent to USB outputs 1 and 2. */
    bool startWing()
    {
        // The desk's state is complete before start() opens the ports, so the first answer already
        // carries it. Names reach the strips through the shared source: USB 1 carries LCL 1, which
        // is also channel 1's source, so strip 1 hears "Kick".
        deskstandin::loadWing (desk, "USB");
        deskstandin::setWingChannel (desk, 1, { "Kick", "LCL", 1, "OFF", 1, 0, 0, "M" });
        deskstandin::setWingChannel (desk, 2, { "Snare", "LCL", 2, "OFF", 1, 0, 0, "M" });
        deskstandin::setWingOutput (desk, "USB", 1, "LCL", 1);
        deskstandin::setWingOutput (desk, "USB", 2, "LCL", 2);
        return desk.start();
    }

    static void settle (int ms = 60) { testing_support::settleMessages (ms); }

    static std::vector<juce::DialogWindow*> windows (const juce::String& title = {})
    {
        std::vector<juce::DialogWindow*> found;
        // The top-level list also holds windows of other kinds; the cast keeps the dialogs. The
        // pointers are not owned and are valid only until the window closes.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (title.isEmpty() || w->getName() == title)
                    found.push_back (w);
        return found;
    }

    template <typename View>
    static View* only (const juce::String& title)
    {
        const auto found = windows (title);
        // Gives null for no window, for two with the same title and for content of another type,
        // so one null check covers all three.
        return found.size() == 1 ? dynamic_cast<View*> (found[0]->getContentComponent()) : nullptr;
    }

    juce::StringArray bannerButtons() const
    {
        // The texts keep the banner's button order, so an index found here is also valid for
        // getActionButton; click() depends on that.
        juce::StringArray texts;
        for (int i = 0; i < controller->getBanner().getNumActionButtons(); ++i)
            texts.add (controller->getBanner().getActionButton (i)->getButtonText());
        return texts;
    }

    void click (const juce::String& bannerButton)
    {
        const int i = bannerButtons().indexOf (bannerButton);
        // A missing button gives -1. The ASSERT leaves only this helper: the failure is recorded,
        // but the calling test carries on.
        ASSERT_GE (i, 0) << bannerButton;
        // triggerClick posts the click instead of running it, so nothing has happened until
        // settle() below has delivered it.
        controller->getBanner().getActionButton (i)->triggerClick();
        settle();
    }

    // As a fixture member it is new for each test and outlives TearDown, so it is still there
    // while the panels close.
    deskstandin::OscStandIn desk { { 2223, 2222 } };
};

TEST_F (DeskWindows, TheRouteBannerOpensTheDeskPanelThatTalksToTheDesk)
{
    ASSERT_TRUE (startWing()) << "ports 2222 and 2223 on 127.0.0.1 are taken";
    auto& w = buildOn ("WING");
    w.routeNow (true);
    click ("Set up the WING for me");

    auto* panel = only<WingPanel> ("WING");
    ASSERT_NE (panel, nullptr) << "one desk panel window";
    EXPECT_EQ (w.devices().deskPanelFamily(), "WING");
    // Reading the desk takes network round trips, so a fixed settle() would be a guess. This
    // returns as soon as the page is reached, and 15 seconds is only the limit.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([panel] { return panel->core().page == deskpanel::Page::planning; }, 15000))
        << "the panel found and read the stand-in";
    EXPECT_EQ (panel->core().console.ip, "127.0.0.1");
    screen_test::saveScreen (screen_test::renderOf (*panel, theme::colour::panel), "desk_panel_from_banner");

    // Its host strips are the main window's: those linked to a desk channel.
    EXPECT_TRUE (panel->core().getHostStrips().empty());
    engine->channels[0]->name = "Vox";
    // The open panel must pick this up without being reopened. The 5 expected below is the desk
    // channel, not the strip's position, which is the first.
    engine->channels[0]->deskChannel = 5;
    const auto host = panel->core().getHostStrips();
    ASSERT_EQ (host.size(), 1u);
    EXPECT_EQ (host[0].name, "Vox");
    EXPECT_EQ (host[0].channel, 5);
}

TEST_F (DeskWindows, CopyingNamesNamesTheStripsFromWhatTheyHear)
{
    ASSERT_TRUE (startWing()) << "ports 2222 and 2223 on 127.0.0.1 are taken";
    auto& w = buildOn ("WING");
    // startWing names only channels 1 and 2, so a name given by hand to the third strip has to
    // survive.
    engine->channels[2]->name = "Keep";
    w.showWingPanel (WingPanel::Action::copyNames, {});

    // Waits for the start of the title only; the exact check below then shows a wrong count as a
    // mismatch rather than a timeout.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&w] { return w.getBanner().getTitle().startsWith ("Named"); }, 15000));
    EXPECT_EQ (w.getBanner().getTitle(), "Named 2 strips from the desk");
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Colour them by name"));
    EXPECT_EQ (engine->channels[0]->name, "Kick");
    EXPECT_EQ (engine->channels[1]->name, "Snare");
    EXPECT_EQ (engine->channels[2]->name, "Keep");
    EXPECT_EQ (w.getStrips()[0]->nameLabel.getText(), "Kick") << "the strip shows it at once";
    screen_test::saveScreen (screen_test::renderOf (w), "desk_names_banner");
}

TEST_F (DeskWindows, MirrorAndNamesNeedTheDeskAsTheAudioDevice)
{
    auto& w = buildOn ("USB Audio CODEC");
    // The desk family is set, so what is refused below is the audio device, not an unknown desk.
    w.devices().setDeskPanelFamily ("WING");
    const auto before = engine->channels[0]->directOut.load();
    w.mirrorStrips ({ { 1, "Vox", 1, false, 1, false } });
    EXPECT_EQ (w.getBanner().getTitle(), "Choose the desk in Audio settings");
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Audio settings"));
    EXPECT_EQ (engine->channels[0]->directOut.load(), before) << "nothing changes";
    EXPECT_NE (engine->channels[0]->name, "Vox");

    w.applyDeskNames ({ { 1, "Vox" } });
    EXPECT_EQ (w.getBanner().getTitle(), "Choose the desk in Audio settings");
    EXPECT_NE (engine->channels[0]->name, "Vox");

    click ("Audio settings");
    EXPECT_EQ (windows ("Audio settings").size(), 1u);
}

TEST_F (DeskWindows, MirroringMatchesTheStripsWithUndo)
{
    auto& w = buildOn ("WING");
    w.devices().setDeskPanelFamily ("WING");
    w.mirrorStrips ({ { 1, "Vox", 1, false, 1, false }, { 2, "Keys", 3, true, 3, true } });
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
    EXPECT_EQ (w.getBanner().getTitle(), "Pondera matches the desk");
    EXPECT_EQ (w.getBanner().getDetail(), "2 strips match the desk: 2 return to it.");
    // Three channels for two strips: one strip takes a single channel and the other a pair, 1 + 2
    // = 3.
    EXPECT_EQ (engine->activeChannelCount.load(), 3);
    EXPECT_EQ (w.getStrips().size(), 2) << "the strips are rebuilt";
    EXPECT_TRUE (w.devices().memory().getChildWithProperty ("device", w.devices().currentKey()).isValid());

    click ("Undo");
    // Back to the eight inputs that buildOn opens by default.
    EXPECT_EQ (engine->activeChannelCount.load(), 8);
}

TEST_F (DeskWindows, TheDeskStateComesFromTheReportNotItsWords)
{
    auto& w = buildOn ("WING");
    // The tone follows ok and the stored state follows through, whatever the title says: "Done"
    // names no routing yet stores true, and "WING restored" is green although it stores false.
    const struct
    {
        const char* title;
        bool ok, through;
        RouteBanner::Tone tone;
    } cases[] {
        { "WING set up.", true, true, RouteBanner::Tone::green },
        { "WING: desk only", false, false, RouteBanner::Tone::amber },
        { "WING restored", true, false, RouteBanner::Tone::green },
        { "Done", true, true, RouteBanner::Tone::green },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // Starts from the opposite value, which is also the default in the check below, so a
        // report that stored nothing would fail.
        settings->setValue ("remote.deskThrough", ! c.through);
        w.deskReported ({ c.title, "detail", c.ok, c.through });
        EXPECT_EQ (settings->getBoolValue ("remote.deskThrough", ! c.through), c.through);
        EXPECT_EQ (w.getBanner().getTone(), c.tone);
        EXPECT_EQ (w.getBanner().getTitle(), c.title);
        EXPECT_EQ (w.getBanner().getNumActionButtons(), 0);
    }
}

TEST_F (DeskWindows, TheQuickSwitchFlipsTheDeskAndOffersTheWayBack)
{
    ASSERT_TRUE (startWing()) << "ports 2222 and 2223 on 127.0.0.1 are taken";
    auto& w = buildOn ("USB Audio CODEC");

    // At this point only the address is known and no original routing is kept, so the switch is
    // refused and the stored state stays unset.
    w.wingQuickSwitch (false);
    EXPECT_EQ (w.getBanner().getTitle(), "Couldn't switch the desk");
    EXPECT_EQ (w.getBanner().getDetail(), "Pondera hasn't set up a desk over the network yet (Setup > Desk).");
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Open the desk setup"));
    EXPECT_FALSE (settings->containsKey ("remote.deskThrough"));

    // A desk set up before: its address and its original routing are kept.
    const auto driver = remote::make ("WING", { 0, false });
    settings->setValue ("wing.serial", "S1");
    settings->setValue (deskmemory::originalKey ("wing", "S1"), readDesk (*driver, 2223).toXmlString());

    w.wingQuickSwitch (false);
    EXPECT_EQ (w.getBanner().getTitle(), "WING: desk only");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber);
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Back through Pondera"));
    EXPECT_FALSE (settings->getBoolValue ("remote.deskThrough", true));
    // Read back from the desk itself, so the check does not rest on what the banner or the setting
    // claims.
    EXPECT_FALSE (driver->isSwitchedThrough (readDesk (*driver, 2223)));

    click ("Back through Pondera");
    EXPECT_EQ (w.getBanner().getTitle(), "WING: through Pondera");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Desk only"));
    EXPECT_TRUE (settings->getBoolValue ("remote.deskThrough", false));
    EXPECT_TRUE (driver->isSwitchedThrough (readDesk (*driver, 2223)));
}

TEST_F (DeskWindows, TheQuickSwitchAndThePhoneAskBeforeSwitchingADeskUnderAnotherName)
{
    // Same address and serial as the desk remembered below; only the name differs, "MON" against
    // "FOH". That difference alone must raise the question.
    desk.setDiscoveryReplies ({ { "WING,127.0.0.1,MON,ngc-full,S1,3.0", false } });
    ASSERT_TRUE (startWing()) << "ports 2222 and 2223 on 127.0.0.1 are taken";
    auto& w = buildOn ("USB Audio CODEC");
    auto recorder = std::make_unique<main_test::RecordedEffects>();
    // The window takes ownership of the recorder, so this reference is good only while the window
    // lives. Questions are collected in it and answered by the test.
    auto& fx = *recorder;
    w.useEffects (std::move (recorder));

    // Set up when the desk at this address was named "FOH".
    const auto driver = remote::make ("WING", { 0, false });
    settings->setValue ("wing.serial", "S1");
    ASSERT_TRUE (deskmemory::keepOriginal (*settings, *driver, { "127.0.0.1", "FOH", "ngc-full", "S1", {}, {}, {} },
                                           readDesk (*driver, 2223)));
    const auto before = readDesk (*driver, 2223);
    // The desk must start out not switched through, or the switch at the end would prove nothing.
    ASSERT_FALSE (driver->isSwitchedThrough (before));

    // The phone asks the same: the question waits in the window, nothing is sent.
    const auto reply = w.performLiveAction ("desk", 0, true);
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_TRUE (reply["message"].toString().contains ("say on the computer")) << reply["message"].toString();
    ASSERT_EQ (fx.questions.size(), 1u);
    EXPECT_EQ (fx.questions[0].question.message, "This WING is named \"MON\". Pondera keeps the routing of \"FOH\" "
                                                 "that was at this address. Is it the same desk, renamed?");
    EXPECT_TRUE (readDesk (*driver, 2223).isEquivalentTo (before));

    // The menu's switch: "Another desk" sends nothing and says so.
    w.wingQuickSwitch (true);
    ASSERT_EQ (fx.questions.size(), 2u);
    // Answer 1 is "Another desk"; answer 0, used at the end, confirms it is the same one.
    fx.questions.back().answered (1, {});
    EXPECT_EQ (w.getBanner().getTitle(), "Couldn't switch the desk");
    EXPECT_TRUE (readDesk (*driver, 2223).isEquivalentTo (before));
    EXPECT_FALSE (settings->containsKey ("remote.deskThrough"));

    // Named "MON" is another desk from now on: refused without a question.
    w.wingQuickSwitch (true);
    EXPECT_EQ (fx.questions.size(), 2u);
    EXPECT_TRUE (w.getBanner().getDetail().startsWith ("The WING at 127.0.0.1 is \"MON\", not \"FOH\""))
        << w.getBanner().getDetail();
    EXPECT_TRUE (readDesk (*driver, 2223).isEquivalentTo (before));

    // Renamed once more, and vouched for: it switches.
    desk.setDiscoveryReplies ({ { "WING,127.0.0.1,Stage,ngc-full,S1,3.0", false } });
    w.wingQuickSwitch (true);
    // The earlier refusal covered the name "MON" only, so "Stage" is asked about afresh, making
    // the third question.
    ASSERT_EQ (fx.questions.size(), 3u);
    fx.questions.back().answered (0, {});
    EXPECT_EQ (w.getBanner().getTitle(), "WING: through Pondera");
    EXPECT_TRUE (driver->isSwitchedThrough (readDesk (*driver, 2223)));
}

TEST_F (DeskWindows, PanelWindowsAreTitledByFamily)
{
    auto& w = buildOn ("USB Audio CODEC");
    settings->removeValue ("wing.ip");   // nothing to ask on the network
    w.showWingPanel (WingPanel::Action::setUp, "WING card");
    // The window title is coarser than the family: "WING card" opens under "WING", while
    // deskPanelFamily() keeps the exact value.
    EXPECT_EQ (windows ("WING").size(), 1u);
    EXPECT_EQ (w.devices().deskPanelFamily(), "WING card");
    w.showWingPanel (WingPanel::Action::setUp, "X32");
    EXPECT_EQ (windows ("X32 / M32").size(), 1u);
    EXPECT_EQ (settings->getValue ("remote.family"), "X32");
}

TEST_F (DeskWindows, TheGuideSaysWhatIsLeftForTheDesk)
{
    const struct
    {
        const char* device;
        int inputs;
        const char* side;
    } cases[] {
        { "USB Audio CODEC", 0, "Choose the desk in Audio settings first." },
        { "WING", 8, "Pondera's side is done: channel N comes in on input N and goes back on output N (1 to 8)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        // Closes the previous pass's guide and window, so that only() finds a single guide. The
        // test framework calls TearDown once more after the last pass, which is harmless.
        TearDown();
        auto& w = buildOn (c.device, c.inputs);
        w.showDeskGuide();
        auto* guide = only<DeskGuideView> ("Desk setup");
        ASSERT_NE (guide, nullptr);
        EXPECT_TRUE (guide->body().checkText.startsWith (c.side)) << guide->body().checkText;
        guide->doneButton().triggerClick();
        // Done closes the window in here, so the guide pointer must not be used afterwards.
        settle();
        EXPECT_TRUE (windows ("Desk setup").empty()) << "Done closes it";
    }
}
} // namespace
