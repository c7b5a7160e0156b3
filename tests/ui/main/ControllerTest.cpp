// The main window controller as the application builds it: which children a
// fresh window shows, what it reads from the settings (the remote's PIN
// above all), and what closing it undoes at once.

#include "model/SceneManager.h"
#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "remote/RemoteServer.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "tests/common/StubProcessor.h"
#include "ui/SceneList.h"
#include "ui/main/MainSettings.h"

#include <juce_core/juce_core.h>
#include <thread>

using cindral::MainComponent;

namespace
{
// Gives the tests their suite name and adds nothing to the fixture. GoogleTest creates a new
// fixture for each test, so each starts with its own engine and settings; values that should count
// at start-up have to be stored before build().
class Controller : public main_test::ControllerFixture {};

/** Whether a port on the loopback address can be listened on right now. */
bool portIsFree (int port)
{
    // The socket closes when it goes out of scope, so the probe itself does not keep the port
    // busy.
    juce::StreamingSocket socket;
    return socket.createListener (port, "127.0.0.1");
}
} // namespace

TEST_F (Controller, AFreshWindowShowsTheMixerAndHidesEverythingElse)
{
    // A count of -1 marks the case without channels: the engine is prepared with no inputs and the
    // channel count is set to 0.
    struct Case { const char* what; int channels; bool locked; };
    for (const auto& c : { Case { "eight channels", 8, false }, Case { "no channels", -1, false },
                           Case { "volunteer lock on", 8, true } })
    {
        SCOPED_TRACE (c.what);
        // build() constructs the new window before its assignment destroys the old one. Without
        // this reset two windows would share the engine for a moment, and the old one's destructor
        // would clear engine hooks that the new one had just set.
        controller.reset();
        if (c.channels < 0)
            engine->prepare (48000.0, 256, 0, 2);
        // The cases share one engine, so the count is set each time: the locked case follows the
        // one without channels and needs its 8 back.
        engine->setChannelCount (c.channels < 0 ? 0 : c.channels);
        settings->setValue ("volunteer.locked", c.locked);
        auto& w = build();

        for (auto* always : std::initializer_list<juce::Component*> { &w.getTopBar(), &w.getTargetBar(), &w.getStripViewport(),
                                                                      &w.getMasterPanel(), &w.getUserKeysBar() })
            EXPECT_TRUE (always->isVisible()) << always->getName();
        EXPECT_EQ (w.getSceneBar().getParentComponent(), &w);
        for (auto* bar : std::initializer_list<juce::Component*> { &w.getAddBusButton(), &w.getChannelCountButton(), &w.getModeButton(),
                                                                   &w.getAudioIOButton() })
            EXPECT_EQ (bar->getParentComponent(), &w.getTargetBar());
        EXPECT_TRUE (w.getSwatches().isVisible()) << "1440 wide leaves room for every colour";
        EXPECT_EQ (w.getTargetButtons().size(), 1) << "\"Main L/R\" alone: no bus is in use";

        EXPECT_FALSE (w.getWelcomeView().isVisible());
        EXPECT_FALSE (w.getBanner().isVisible());
        EXPECT_FALSE (w.getModeBand().isVisible());
        EXPECT_EQ (w.getVolunteerView().isVisible(), c.locked);
        // The button that leads to the audio settings is offered only when there are no channels
        // to show.
        EXPECT_EQ (w.getOpenAudioSettingsButton().isVisible(), c.channels < 0);

        // The add tile lives in the strip holder, so it scrolls with the strips.
        EXPECT_EQ (w.getAddTile().getParentComponent(), &w.getStripHolder());
        EXPECT_EQ (w.getStrips().size(), std::max (c.channels, 0));
        EXPECT_EQ (w.getWidth(), 1440);
        EXPECT_EQ (w.getHeight(), 900);

        // A fresh window selects the first channel if there is one. The cursor checked below is 0
        // in both cases, so a cursor of 0 does not prove that a channel exists.
        if (c.channels > 0)
        {
            EXPECT_EQ (w.selection().channels().size(), 1);
            EXPECT_TRUE (w.isChannelSelected (0));
        }
        else
        {
            EXPECT_TRUE (w.selection().channels().isEmpty());
        }
        // -1 means that no bus is the target; bus indices start at 0.
        EXPECT_EQ (w.getMixTarget(), -1);
        EXPECT_EQ (w.selection().channelCursor(), 0);
        EXPECT_TRUE (w.selection().buses().isEmpty());
        EXPECT_EQ (w.selection().busAnchor(), -1);
        EXPECT_EQ (w.remoteState(), "{}") << "the remote reads the empty state before the first tick";
    }
}

TEST_F (Controller, TheStoredRemotePinIsKeptOnlyWhenItIsFourAsciiDigits)
{
    struct Case { const char* what; const char* stored; bool kept; };
    // kept tells whether the stored text must survive. A null pointer means the key is not written
    // at all, which differs from storing an empty text.
    const Case cases[] {
        { "four digits", "4821", true },
        { "leading zero", "0042", true },
        { "absent", nullptr, false },
        { "empty", "", false },
        { "five digits", "48213", false },
        { "three digits", "482", false },
        // Four characters but not four digits: the server would keep fewer
        // than four digits (or none) and no phone could ever match it.
        { "letters among digits", "12a4", false },
        { "spaces", " 123", false },
        { "digits of another script", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controller.reset();
        // Removes the PIN left by the case before; otherwise the "absent" case would find a good
        // one.
        settings->clear();
        if (c.stored != nullptr)
            settings->setValue ("remote.pin", juce::String::fromUTF8 (c.stored));
        settings->saveIfNeeded();
        // Taken after the stored PIN is in place and before the window exists, so any setting the
        // constructor adds or changes shows up as a difference.
        const auto before = settings->getAllProperties();

        auto& w = build();
        const auto pin = settings->getValue ("remote.pin");
        EXPECT_EQ (pin.length(), 4);
        EXPECT_TRUE (pin.containsOnly ("0123456789")) << pin;
        // A replacement PIN has no leading zero, so its value is at least 1000. A kept one may
        // have: "0042" reads as 42, hence the lower bound of 0.
        EXPECT_GE (pin.getIntValue(), c.kept ? 0 : 1000);
        EXPECT_EQ (w.phoneRemote().server().getPin(), pin) << "the server uses the stored PIN";
        if (c.kept)
        {
            EXPECT_EQ (pin, juce::String (c.stored));
            EXPECT_EQ (settings->getAllProperties(), before) << "a good PIN is not rewritten";
        }
    }
}

TEST_F (Controller, AnEmptySettingsFileGivesTheDefaults)
{
    auto& w = build();
    EXPECT_TRUE (w.getTopBar().helpBadge) << "the learn panel was never seen";
    EXPECT_EQ (w.sessions().file(), juce::File());
    EXPECT_TRUE (w.recentPluginIds().isEmpty());
    EXPECT_TRUE (w.devices().autoRoute());
    EXPECT_TRUE (w.devices().autoSwitchToDesk());
    // With nothing stored, the memory is still a valid tree of the right type with no children,
    // not an invalid tree.
    EXPECT_TRUE (w.devices().memory().hasType ("DeviceRouting"));
    EXPECT_EQ (w.devices().memory().getNumChildren(), 0);
    EXPECT_TRUE (w.devices().manualDesks().isEmpty());
    EXPECT_FALSE (w.phoneRemote().server().isRunning());
    EXPECT_FALSE (w.isVolunteerMode());
}

TEST_F (Controller, SettingsOfTheWindowAreReadWithTheirFallbacks)
{
    // The badge goes away only when the stored value matches the current version; the test before
    // this one shows it lit when the key is absent.
    settings->setValue ("learn.seen", cindral::mainsettings::version);
    // Both lists are stored one entry per line. Empty lines and lines holding only spaces are
    // dropped, so these lines leave two plug-ins, and the next setting leaves two desks.
    settings->setValue ("recentPlugins", "VST3-A\n\n   \nVST3-B\n");
    settings->setValue ("manualDesks", "\nALSA|Desk one\n \nALSA|Desk two");
    // Well-formed XML with the wrong root tag. It must be replaced by an empty DeviceRouting tree,
    // and its Device child must not be carried over.
    settings->setValue ("deviceRouting", "<Other><Device device=\"x\"/></Other>");
    settings->setValue ("autoSwitchToDesk", false);
    auto& w = build();

    EXPECT_FALSE (w.getTopBar().helpBadge);
    EXPECT_EQ (w.recentPluginIds(), juce::StringArray ("VST3-A", "VST3-B"));
    EXPECT_EQ (w.devices().manualDesks(), juce::StringArray ("ALSA|Desk one", "ALSA|Desk two"));
    EXPECT_TRUE (w.devices().memory().hasType ("DeviceRouting")) << "another document is ignored";
    EXPECT_EQ (w.devices().memory().getNumChildren(), 0);
    EXPECT_FALSE (w.devices().autoSwitchToDesk());
}

TEST_F (Controller, ClosingTheWindowFreesTheRemotesPortAtOnce)
{
    auto& w = build();
    ASSERT_TRUE (w.switchRemote (true));
    // The port is read from the running server, so the test does not depend on a particular number
    // being available.
    const int port = w.phoneRemote().server().getPort();
    ASSERT_GT (port, 0);
    // Shows that the probe does notice a port in use; without this the check after closing would
    // prove little.
    EXPECT_FALSE (portIsFree (port));
    EXPECT_TRUE (settings->getBoolValue ("remote.enabled", false));

    controller.reset();
    EXPECT_TRUE (portIsFree (port)) << "no waiting for the port after the window closed";
}

TEST_F (Controller, ClosingTheWindowUnhooksItFromWhatOutlivesIt)
{
    build();
    // The hooks have to be set first, or finding them null after the close would say nothing about
    // the destructor.
    ASSERT_TRUE (engine->userKeys.uiAction != nullptr);
    ASSERT_TRUE (engine->userKeys.uiIsLit != nullptr);
    ASSERT_TRUE (engine->sceneManager.onChange != nullptr);

    // A change of the user keys posted while the window is closing finds nothing to call.
    engine->userKeys.onChange();
    controller.reset();
    EXPECT_TRUE (engine->userKeys.uiAction == nullptr);
    EXPECT_TRUE (engine->userKeys.uiIsLit == nullptr);
    EXPECT_TRUE (engine->userKeys.onChange == nullptr);
    EXPECT_TRUE (engine->sceneManager.onChange == nullptr);
    // Runs the message loop for a while with the window gone, so that a call posted by onChange
    // above gets its chance to reach a destroyed object.
    testing_support::settleMessages (100);

    // A key of a window-side kind pressed afterwards does nothing.
    engine->userKeys.keys[0].kind = cindral::UserKey::Kind::sceneGo;
    engine->userKeys.press (*engine, 0, juce::Time::getMillisecondCounterHiRes());
    EXPECT_FALSE (engine->userKeys.isLit (*engine, 0));
}

TEST_F (Controller, ClosingTheWindowStopsARunningRecording)
{
    auto& w = build();
    const auto takeFolder = folder.getChildFile ("take");
    ASSERT_TRUE (takeFolder.createDirectory());
    cindral::RecordSourceList sources (8);
    sources.addMainMix();
    std::string error;
    ASSERT_TRUE (engine->recording.start (takeFolder.getFullPathName().toStdString(), 48000.0, "Test",
                                          sources.sources(), error)) << error;
    // The take was started on the recorder itself and not through the window, so the test writes
    // the key that marks a take in progress. The close must remove it.
    settings->setValue ("recording.active", takeFolder.getFullPathName());
    ASSERT_TRUE (w.getEngine().recording.isTakeRunning());

    // A job still at work (a save in progress) holds the take's finishing
    // work back, so the close cuts it off: were it left to finish first, the
    // take would need nothing at the next start.
    engine->recording.queueJob ("Saving", [] (std::atomic<bool>* cancel, std::atomic<double>*)
    {
        while (! cancel->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return std::string();
    });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    controller.reset();
    EXPECT_FALSE (engine->recording.isTakeRunning());
    EXPECT_FALSE (settings->containsKey ("recording.active"));
    // The folder has moved from the active key to the pending one, which is how the next start
    // learns that the take still needs work.
    EXPECT_TRUE (settings->getValue ("recording.pending").contains (takeFolder.getFullPathName()))
        << "its finishing work is done at the next start if the quit cut it off";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
}

TEST_F (Controller, ClosingTheWindowWaitsForAStuckRecordingJobOnlyBriefly)
{
    build();
    // A job that never looks at its stop flag, like a write to a drive that
    // stopped answering.
    // Shared, so that the job outlives this test's body until the engine's own teardown.
    auto release = std::make_shared<std::atomic<bool>> (false);
    // The lambda holds its own share of the flag, because the worker thread may still read it
    // after this function has returned.
    engine->recording.queueJob ("stuck", [release] (std::atomic<bool>*, std::atomic<double>*)
    {
        while (! release->load())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return std::string();
    });
    // Waits until the job is really running, so that the close meets it at work and not still in
    // the queue.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return engine->recording.currentJobTitle() == "stuck"; }, 2000));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    controller.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;
    // The two bounds describe a wait with a limit: the close gives the job more than one second to
    // stop, then goes on without it, within four and a half seconds in all.
    EXPECT_LT (took, 4500.0) << "quitting never hangs on a recording job";
    EXPECT_GT (took, 1000.0) << "a job gets its time to stop first";
    // Has to come before the fixture destroys the engine, since the job's loop has no other way to
    // end.
    release->store (true);   // lets the engine's own teardown end the thread
}

TEST_F (Controller, ElapsedRestartsAndHideKeepsTheRoutingLineAway)
{
    auto& w = build();
    // Puts the start one hour back. The counter is an unsigned 32-bit value, so on a machine that
    // has been up for less than an hour the subtraction wraps round, and an unsigned difference
    // still comes out as 3,600,000 ms.
    w.countElapsedFrom (juce::Time::getMillisecondCounter() - 3'600'000);
    // A copy, not a reference, so that it still holds the selection from before the click.
    const auto selection = w.selection().channels();
    w.getTopBar().onElapsedClick();
    EXPECT_LE (w.elapsedMs(), 1000u) << "the elapsed time starts again at 0";
    EXPECT_EQ (w.selection().channels(), selection) << "nothing else is touched";

    // Every channel back on its own output before the fader: the band explains it.
    for (int c = 0; c < 8; ++c)
    {
        auto& ch = *engine->channels[(size_t) c];
        ch.toMain = false;
        ch.directOutPre = true;
        ch.directOut = -1;
    }
    w.refreshModeBand();
    ASSERT_TRUE (w.getModeBand().isVisible());
    // Measured while the band is showing. Hiding it must move the strips up by 30 pixels, the
    // height of its row.
    const int stripsTop = w.getStripViewport().getY();

    w.getModeBand().hideButton.onClick();
    EXPECT_TRUE (settings->getBoolValue ("routing.bandHidden", false));
    EXPECT_FALSE (w.getModeBand().isVisible());
    EXPECT_EQ (w.getStripViewport().getY(), stripsTop - 30) << "the band's row is given back";
    // Thirty ticks stand for about one second of the 33 ms timer (30 x 33 = 990 ms), enough for
    // the periodic refresh to bring the band back if it ignored the setting.
    tickTimes (30);
    EXPECT_FALSE (w.getModeBand().isVisible()) << "the routing-mode refresh keeps it hidden";
}

TEST_F (Controller, UserKeysMarkTheTakeAndLightWithTheWindowsState)
{
    auto& w = build();
    auto& keys = engine->userKeys;
    keys.keys[0].kind = cindral::UserKey::Kind::marker;
    keys.keys[1].kind = cindral::UserKey::Kind::record;
    keys.keys[2].kind = cindral::UserKey::Kind::mixOnFaders;
    keys.keys[2].target = 0;
    // The engine starts without buses, so this one gets index 0, the target given to the third key
    // above.
    ASSERT_GE (engine->addAuxBus ("Wedge", false, true), 0);
    tickTimes (1);

    // Each press is followed by its release. The time stamps lie 1000 ms apart per key index, so
    // key 2 is pressed at now + 2000 ms.
    auto press = [&] (int k) { keys.press (*engine, k, juce::Time::getMillisecondCounterHiRes() + 1000.0 * k); keys.release (*engine, k); };

    press (0);
    EXPECT_TRUE (engine->recording.markers.empty()) << "no take: nothing to mark";
    EXPECT_FALSE (keys.isLit (*engine, 1));

    const auto takeFolder = folder.getChildFile ("take");
    ASSERT_TRUE (takeFolder.createDirectory());
    cindral::RecordSourceList sources (8);
    sources.addMainMix();
    std::string error;
    ASSERT_TRUE (engine->recording.start (takeFolder.getFullPathName().toStdString(), 48000.0, "Test", sources.sources(), error)) << error;
    EXPECT_TRUE (keys.isLit (*engine, 1)) << "a record key lights while recording";
    press (0);
    // ASSERT, because the next line indexes the list. The press made without a take must not have
    // used up a number: the first marker is "Marker 1".
    ASSERT_EQ (engine->recording.markers.size(), 1u);
    EXPECT_EQ (engine->recording.markers[0].name, "Marker 1");

    EXPECT_FALSE (keys.isLit (*engine, 2));
    press (2);
    EXPECT_EQ (w.getMixTarget(), 0);
    EXPECT_TRUE (keys.isLit (*engine, 2)) << "lit while its bus is the mix target";
    // Ends the take through the window, so that none is running when the fixture closes it.
    w.stopRecordingNow();
}

TEST_F (Controller, AnArmedStripShowsTheRecordersOwnLevelAndClip)
{
    auto& w = build();
    engine->channels[2]->armed = true;
    // Arming takes effect at a timer tick: the flag alone is not enough, and the tick is what
    // makes the recorder start metering.
    tickTimes (1);
    ASSERT_TRUE (engine->recording.isArmed()) << "armed channels are metered before a take";
    // A negative level stands for "no record level", which keeps it apart from an armed but silent
    // channel at 0.
    EXPECT_LT (w.getStrips()[0]->recordLevel, 0.0f) << "a disarmed strip shows no record level";

    // One block with input 3 at half scale and one sample at full scale.
    juce::AudioBuffer<float> in (8, 256), out (8, 256);
    // A new AudioBuffer is not zeroed, so it is cleared first; otherwise the other inputs could
    // hold random levels.
    in.clear();
    for (int i = 0; i < 256; ++i)
        in.setSample (2, i, 0.5f);
    in.setSample (2, 100, 1.0f);
    // Calls the audio callback by hand in place of a device, with one block of 256 samples. The
    // tick after it carries the measured level to the strip.
    engine->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 8, out.getArrayOfWritePointers(), 8, 256, {});
    tickTimes (1);
    // The level is the block's peak: the single sample at 1.0 decides it, not the 0.5 around it,
    // and full scale also counts as a clip.
    EXPECT_FLOAT_EQ (w.getStrips()[2]->recordLevel, 1.0f);
    EXPECT_TRUE (w.getStrips()[2]->recordClip);
    EXPECT_LT (w.getStrips()[1]->recordLevel, 0.0f);

    engine->channels[2]->armed = false;
    tickTimes (1);
    EXPECT_LT (w.getStrips()[2]->recordLevel, 0.0f);
    EXPECT_FALSE (engine->recording.isArmed());
}

TEST_F (Controller, TheSceneListsLearnButtonsNameTheTriggerAndFollowTheLearning)
{
    auto& w = build();
    auto openList = [&]
    {
        w.showSceneList();
        return dynamic_cast<cindral::SceneListPanel*> (w.sceneListIfOpen());
    };
    // The box goes away through the message loop, so the messages are pumped until the window
    // reports no list. After this, any panel pointer taken earlier is dangling, which is why the
    // list is fetched again by openList.
    auto closeList = [&]
    {
        if (auto* panel = w.sceneListIfOpen())
            if (auto* box = panel->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        testing_support::pumpMessagesUntil ([&] { return w.sceneListIfOpen() == nullptr; }, 2000);
    };

    auto* list = openList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->learnGoButton.getButtonText(), "GO: not set");
    // Learning is for one button at a time: GO asks for its trigger while Back keeps its text.
    list->learnGoButton.onClick();
    EXPECT_EQ (list->learnGoButton.getButtonText(), "GO: press it now...");
    EXPECT_EQ (list->learnBackButton.getButtonText(), "Back: not set");

    // Delivered as a MIDI input would deliver it. The window takes it up later on the message
    // loop, so the result is waited for and not read at once.
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, 1.0f));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return w.midiKeys().sceneTrigger (true).isNotEmpty(); }, 2000));
    EXPECT_EQ (settings->getValue ("midiGo"), "note:1:60");
    closeList();

    list = openList();
    ASSERT_NE (list, nullptr);
    // The stored "note:1:60" is channel 1, note 60, which is written as C3 when middle C counts as
    // octave 3.
    EXPECT_EQ (list->learnGoButton.getButtonText(), "GO: note C3 (ch 1)") << "named, never the stored text";

    // A scene stored elsewhere (the remote, a user key) shows in the open list.
    EXPECT_FALSE (list->list.isVisible());
    // The list must follow at once: there is no reopening and no message pumping between the add
    // and the check.
    engine->sceneManager.add ({});
    EXPECT_TRUE (list->list.isVisible());
    closeList();
    EXPECT_EQ (w.sceneListIfOpen(), nullptr);
}

namespace
{
using testing_support::KeyedPlugin;
} // namespace

TEST_F (Controller, TheSidechainBadgeOpensThePickerOnlyForAKeyedPlugin)
{
    auto& w = build();
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->description.name = "Ducker";
    slot->setPlugin (std::make_unique<KeyedPlugin>());
    slot->hasSidechainBus = true;
    engine->chainFor (1)->addInsert (std::move (slot), -1);

    auto recorder = std::make_unique<main_test::RecordedEffects>();
    // The window takes ownership of the recorder, so a plain pointer is kept to read what it
    // recorded. It is valid as long as the window holds on to the recorder.
    auto* fx = recorder.get();
    w.useEffects (std::move (recorder));

    // The arguments are the channel, the insert position and the badge's area. Neither of these
    // two places has a plug-in, so no picker may open.
    w.insertSidechain (1, 1, { 200, 200, 30, 20 });   // the empty place after it
    w.insertSidechain (2, 0, { 200, 200, 30, 20 });   // an empty chain
    EXPECT_TRUE (fx->callOuts.empty());

    w.insertSidechain (1, 0, { 200, 200, 30, 20 });
    // ASSERT, since the lines below index the list. A count of exactly 1 also confirms that the
    // earlier calls left nothing behind.
    ASSERT_EQ (fx->callOuts.size(), 1u);
    EXPECT_NE (fx->callOuts[0].content, nullptr);
    EXPECT_EQ (fx->callOuts[0].area, juce::Rectangle<int> (200, 200, 30, 20)) << "on the screen, where the badge is";
    // Without a parent component, a JUCE call-out goes on the desktop and its area is read as
    // screen coordinates, so the rectangle has to arrive unchanged.
    EXPECT_EQ (fx->callOuts[0].parent, nullptr);
}
