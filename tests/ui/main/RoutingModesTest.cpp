// The routing modes from the main window over a real engine: the quiet
// routing by the stored mode, routing on request with its result banner and
// Undo, the question and the menu as data, mixes giving way when the routing
// is remembered, and the desk questions about the current device.

#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/main/RoutingMode.h"

using namespace cindral;

namespace
{
// Builds the window over a test device of a chosen name, since the name decides which desk the
// window believes it is on. The tests then read the routing back from the engine, and questions
// and menus from the recorded effects.
class RoutingModes : public main_test::ControllerFixture
{
protected:
    // The device is opened with all 8 inputs and 8 outputs before the window is built, so the
    // window finds it there from the start. An empty string from openTestDevice means success. The
    // messages are settled last, after the recorder is in place, so that a box raised by a late
    // message is recorded instead of shown.
    MainComponent& buildOn (const juce::String& deviceName)
    {
        testing_support::TestDeviceDescription d;
        d.name = deviceName;
        d.inputNames = testing_support::numberedNames ("In", 8);
        d.outputNames = testing_support::numberedNames ("Out", 8);
        juce::BigInteger all;
        all.setRange (0, 8, true);
        EXPECT_EQ (testing_support::openTestDevice (engine->deviceManager, d, all, all), juce::String());
        auto& w = build();
        auto recorded = std::make_unique<main_test::RecordedEffects>();
        // The raw pointer is taken before the move, because the window owns the recorder from then
        // on. It is valid only as long as that window keeps it; a second buildOn sets it anew.
        effects = recorded.get();
        w.useEffects (std::move (recorded));
        testing_support::settleMessages (50);
        return w;
    }

    // One channel speaks for the rest in both checks. They are not opposites, as a custom routing
    // can fail both, so a test that wants certainty asks for both. The direct out is read on
    // channel 3 because output 3 can't be mistaken for a zero value.
    bool mixed() const { return engine->channels[0]->toMain.load() && engine->mainBus.outLeft.load() == 0; }
    bool oneToOne() const { return ! engine->channels[0]->toMain.load() && engine->channels[3]->directOut.load() == 3; }

    // Keeps the banner's order, so an index found in this list can be passed straight to
    // getActionButton.
    juce::StringArray bannerButtons() const
    {
        juce::StringArray texts;
        for (int i = 0; i < controller->getBanner().getNumActionButtons(); ++i)
            texts.add (controller->getBanner().getActionButton (i)->getButtonText());
        return texts;
    }

    main_test::RecordedEffects* effects = nullptr;
};

TEST_F (RoutingModes, TheQuietRoutingTakesOnlyTheExactWordMixerAsAMixer)
{
    auto& w = buildOn ("USB Audio CODEC");
    // A fresh engine mixes to Main, so the first row has to move it to 1 to 1, the next three have
    // to leave it there and the last has to bring the mix back. With "mixer" earlier in the list,
    // the row after it would have to switch again.
    const struct
    {
        const char* stored;   // nullptr: missing
        bool mixer;
    } cases[] { { nullptr, false }, { "desk", false }, { "Mixer", false }, { "mix", false }, { "mixer", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "missing" : c.stored);
        // A value that was never stored is a case of its own, so the key is removed instead of
        // being set to an empty text.
        if (c.stored == nullptr)
            settings->removeValue ("routing.mode");
        else
            settings->setValue ("routing.mode", c.stored);
        w.applyRoutingModeQuietly();
        EXPECT_EQ (mixed(), c.mixer);
        EXPECT_EQ (oneToOne(), ! c.mixer);
        EXPECT_FALSE (w.getBanner().isVisible()) << "quietly";
    }
}

TEST_F (RoutingModes, RoutingOnRequestShowsTheFollowUpsThatFitTheDesk)
{
    const struct
    {
        const char* device;
        juce::StringArray buttons;
    } cases[] {
        { "USB Audio CODEC", { "Undo" } },
        { "WING", { "Set up the WING for me", "Desk setup steps", "Undo" } },
        { "M32", { "Set up the M32 for me", "Desk setup steps", "Undo" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        // The old window goes before the next device is opened, so it can't react to the change of
        // device. The engine stays, with the routing of the previous row.
        controller.reset();
        auto& w = buildOn (c.device);
        // Set by hand so that the check after routeNow proves the hold was ended by it. The
        // argument true asks for inserts, false for the mixer.
        engine->outputsHeld = true;
        w.routeNow (true);
        EXPECT_FALSE (engine->outputsHeld.load()) << "a routing the user asked for ends a hold";
        EXPECT_TRUE (oneToOne());
        EXPECT_EQ (w.getBanner().getTitle(), "Routed as inserts");
        EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
        // Compares the whole list, order included: Undo comes last, after the setup buttons that
        // only the two desks get.
        EXPECT_EQ (bannerButtons(), c.buttons);
        EXPECT_TRUE (w.devices().memory().getChildWithProperty ("device", w.devices().currentKey()).isValid()) << "remembered";
    }
}

TEST_F (RoutingModes, NotesKeepTheResultBannerUpAndUndoTakesBackTheLastRouting)
{
    auto& w = buildOn ("USB Audio CODEC");
    // This first routing is the state that Undo must return to, so it has to be in place before
    // the wedge is added and the second request is made.
    w.routeNow (false);
    ASSERT_TRUE (mixed());
    const int mix = engine->addAuxBus ("Wedge", false, true);
    // Output 2 is one that the 1 to 1 routing needs for a channel, which forces the clash. The
    // same value is checked after Undo, to show that the mix gets its output back as well as the
    // channels.
    engine->auxBuses[(size_t) mix]->outLeft = 2;

    w.routeNow (true);   // every output goes to a channel: the wedge has none left
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::brass);
    EXPECT_TRUE (w.getBanner().getDetail().contains ("Wedge")) << w.getBanner().getDetail();
    EXPECT_EQ (w.getBanner().getTitle(), "Routed as inserts");

    const int undo = bannerButtons().indexOf ("Undo");
    // indexOf gives -1 when there is no such button, so the test stops here instead of clicking on
    // nothing.
    ASSERT_GE (undo, 0);
    // triggerClick only posts the click; the messages have to run before the routing is back.
    w.getBanner().getActionButton (undo)->triggerClick();
    testing_support::settleMessages (50);
    EXPECT_TRUE (mixed()) << "the routing from before the second request";
    EXPECT_EQ (engine->auxBuses[(size_t) mix]->outLeft.load(), 2);
}

TEST_F (RoutingModes, TheQuestionRoutesOnlyWhenAnsweredRouteIt)
{
    auto& w = buildOn ("USB Audio CODEC");
    // Starts from 1 to 1, so that both the stored word and the engine would show a change made too
    // early, before the question is answered.
    settings->setValue ("routing.mode", "desk");
    w.applyRoutingModeQuietly();

    w.chooseRoutingMode (false);
    ASSERT_EQ (effects->questions.size(), 1u);
    const auto& q = effects->questions.back().question;
    EXPECT_EQ (q.title, "Mix in Pondera");
    EXPECT_EQ (q.buttons, juce::StringArray ({ "Route it", "Cancel" }));
    EXPECT_TRUE (q.message.endsWith ("\n\nThis changes where every channel goes. Undo is on the banner afterwards."));
    // The answer is the index of the button: 1 is Cancel here, 0 is "Route it".
    effects->answer (1);
    EXPECT_EQ (settings->getValue ("routing.mode"), "desk");
    EXPECT_TRUE (oneToOne()) << "Cancel changes nothing";

    w.chooseRoutingMode (false);
    effects->answer (0);
    EXPECT_EQ (settings->getValue ("routing.mode"), "mixer");
    EXPECT_TRUE (mixed());
    EXPECT_EQ (w.getBanner().getTitle(), "Routed as a mixer");
}

TEST_F (RoutingModes, TheMenuTicksThePresentModeAndCarriesOutItsItems)
{
    auto& w = buildOn ("USB Audio CODEC");
    w.routeNow (true);
    // Hides the band first, so that the item offers to show it and choosing it has a value to
    // flip.
    settings->setValue (bandHiddenKey, true);

    w.showRoutingModeMenu (w.getModeButton());
    ASSERT_EQ (effects->menus.size(), 1u);
    const auto items = main_test::RecordedEffects::items (effects->menus.back().menu);
    // Items with the id 0, such as separators, can't be chosen and are left out. The size is
    // checked before the lookups because operator[] would add an empty item for an id that isn't
    // there.
    std::map<int, juce::PopupMenu::Item> byId;
    for (const auto& item : items)
        if (item.itemID != 0)
            byId[item.itemID] = item;
    ASSERT_EQ (byId.size(), 4u);
    EXPECT_TRUE (byId[deskItem].isTicked);
    EXPECT_FALSE (byId[mixerItem].isTicked);
    EXPECT_EQ (byId[showBandItem].text, "Show the 1 to 1 line under the top bar");

    effects->choose (showBandItem);
    // The default is true, so a removed key would fail as well: the menu has to store false.
    EXPECT_FALSE (settings->getBoolValue (bandHiddenKey, true));

    w.showRoutingModeMenu (w.getModeButton());
    // Choosing the other mode from the menu leads to the same question as chooseRoutingMode, not
    // straight to a new routing.
    effects->choose (mixerItem);
    ASSERT_EQ (effects->questions.size(), 1u);
    EXPECT_EQ (effects->questions.back().question.title, "Mix in Pondera");
}

TEST_F (RoutingModes, MixesGiveWayToChannelsWhenTheRoutingIsRemembered)
{
    auto& w = buildOn ("USB Audio CODEC");
    w.routeNow (true);
    // The mixes are added after routeNow, so that routing can't have dealt with them. Inputs count
    // from 0: 1 and 2 are those of the second and third channel. Remembering the routing then
    // finds two clashes, the 2 in the title.
    for (int input : { 1, 2 })
    {
        const int mix = engine->addAuxBus ("Wedge", false, true);
        engine->auxBuses[(size_t) mix]->input = input;   // inputs channels 2 and 3 use
    }
    w.rememberCurrentRouting();
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber);
    EXPECT_EQ (w.getBanner().getTitle(), "2 mixes gave way to channels");
    EXPECT_TRUE (w.getBanner().getDetail().endsWith (".")) << w.getBanner().getDetail();
}

TEST_F (RoutingModes, DeskQuestionsAboutTheCurrentDevice)
{
    auto& w = buildOn ("USB Audio CODEC");
    const juce::String type = testing_support::TestAudioDeviceType::typeName;
    using DeskKind = cindral::autoroute::Desk::Kind;
    // A device known as a desk decides the network family itself: "WING" wins over a stored X32,
    // and the M32 answers "X32" over a stored WING. Dante and the plain interface follow the
    // stored family, where Dante turns WING into "WING card". Dante counts as the WING card in
    // both of its rows. Marking by hand changes the kind alone, and no USB answer.
    const struct
    {
        const char* device;
        const char* family;      // "remote.family"
        bool markedByHand;
        DeskKind kind;
        const char* networkFamily;
        bool usbX32, usbWingCard, usbWing;
    } cases[] {
        { "WING", "X32", false, DeskKind::mixingDesk, "WING", false, false, true },
        { "M32", "WING", false, DeskKind::mixingDesk, "X32", true, false, false },
        { "Dante Virtual Soundcard", "WING", false, DeskKind::audioNetwork, "WING card", false, true, false },
        { "Dante Virtual Soundcard", "X32", false, DeskKind::audioNetwork, "X32", false, true, false },
        { "USB Audio CODEC", "X32", false, DeskKind::plainInterface, "X32", false, false, false },
        { "USB Audio CODEC", "WING", true, DeskKind::mixingDesk, "WING", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.device) + " / " + c.family);
        // Only the key changes; the open device is still the one from buildOn. The key has to be
        // set before the desks, because the mark is made from currentKey. The empty list clears a
        // mark left by an earlier row.
        w.devices().setCurrentKey (type + "|" + c.device);
        w.devices().setManualDesks (c.markedByHand ? juce::StringArray (w.devices().currentKey()) : juce::StringArray());
        settings->setValue ("remote.family", c.family);
        const auto desk = w.deskFor (w.devices().currentKey());
        EXPECT_EQ (desk.kind, c.kind);
        EXPECT_EQ (desk.model, autoroute::identify (c.device).model) << "marking by hand keeps the model";
        EXPECT_EQ (w.networkFamily(), c.networkFamily);
        EXPECT_EQ (w.onDeskUsb ("X32"), c.usbX32);
        EXPECT_EQ (w.onDeskUsb ("WING card"), c.usbWingCard);
        EXPECT_EQ (w.onDeskUsb ("WING"), c.usbWing);
    }
}
} // namespace
