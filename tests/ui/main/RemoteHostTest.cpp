// The main window as the phone remote's host, over a real engine: the mix
// actions with every refusal, the live actions it shares with the volunteer
// view, the desk switch against a stand-in desk on loopback, switching the
// server, the live model it serves, and the whole road through the real
// server on loopback.

#include "model/SceneManager.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/remote/RemoteTestSupport.h"
#include "tests/ui/main/ControllerFixture.h"

#include "desk/DeskDriver.h"

// The remote's ports 8420-8429 and the X32's 10023 (see TestMain.cpp).
PONDERA_TESTS_OWN_THEIR_NETWORK
#include "desk/WingLink.h"
#include "engine/EngineIds.h"
#include "tests/common/StubProcessor.h"
#include "tools/deskstandin/OscStandIn.h"
#include "tools/deskstandin/X32Table.h"
#include "ui/RemotePanel.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace cindral;

namespace
{
/** A parameter as a hosted plug-in reports one: a value, a name and a text. */
class Knob : public juce::HostedAudioProcessorParameter
{
public:
    // A knob has either a continuous value or, with onOff, two states; getNumSteps, isDiscrete and
    // getText all follow that flag.
    Knob (const juce::String& nameToUse, float initial, bool onOff) : name (nameToUse), value (initial), boolean (onOff) {}

    juce::String getParameterID() const override { return name.toLowerCase(); }
    float getValue() const override { return value; }
    // Stores what it is given without clamping. When a test asks for 3 and reads back 1, the value
    // was therefore brought into range before it reached the plug-in.
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return name; }
    juce::String getLabel() const override { return {}; }
    // The live answer passes this on as "steps", and 2 is what marks an on/off control there.
    int getNumSteps() const override { return boolean ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps(); }
    bool isDiscrete() const override { return boolean; }
    bool isBoolean() const override { return boolean; }
    // A continuous value reads as a percentage with one decimal: 0.5 gives "50.0 %". An on/off
    // value reads "On" from 0.5 upwards.
    juce::String getText (float v, int) const override { return boolean ? (v >= 0.5f ? "On" : "Off") : juce::String (v * 100.0f, 1) + " %"; }
    // The way back from getText for a continuous knob: the number is read up to the percent sign,
    // so "50.0 %" gives 0.5.
    float getValueForText (const juce::String& text) const override { return text.getFloatValue() / 100.0f; }

    const juce::String name;
    float value;
    const bool boolean;
};

/** A plug-in with two controls and a latency of its own. */
class TwoKnobs : public testing_support::StubProcessor<juce::AudioPluginInstance>
{
public:
    // The latency is in samples. The default of 0 keeps the plug-in out of the delay sums in tests
    // that aren't about latency.
    explicit TwoKnobs (int latency = 0)
    {
        // The plain pointer is taken before the knob is moved into the plug-in, which owns it from
        // then on.
        auto g = std::make_unique<Knob> ("Gain", 0.123456f, false);
        gain = g.get();
        addHostedParameter (std::move (g));
        addHostedParameter (std::make_unique<Knob> ("Bright", 0.0f, true));
        setLatencySamples (latency);
    }
    void fillInPluginDescription (juce::PluginDescription&) const override {}

    // Not owned: valid as long as the plug-in lives.
    Knob* gain = nullptr;
};

// Turns the JSON of a test into the value the controller takes. Bad JSON fails the test with the
// text that caused it, but the test runs on with an empty value.
juce::var request (const char* json)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (juce::String::fromUTF8 (json), parsed);
    EXPECT_TRUE (result.wasOk()) << json;
    return parsed;
}

/** The answer as a phone gets it: written by the server, parsed by the page. */
juce::var overTheWire (const juce::var& answer)
{
    // Going through text and back drops what JSON can't carry, so the tests compare types and
    // rounded numbers as they come out of a parser, not as the controller built them.
    return juce::JSON::parse (juce::JSON::toString (answer, true));
}

// The names of an object's properties in their stored order, joined by commas. Comparing this
// string catches a missing, an added and a moved key at once. Something that is no object gives an
// empty string.
juce::String keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys.joinIntoString (",");
}

class RemoteHost : public main_test::ControllerFixture
{
protected:
    // GoogleTest makes a new fixture for each test, so faders, slots and settings changed by one
    // test don't reach the next.
    void SetUp() override { build(); }

    // The road most tests take: JSON text in, remoteAction on the controller, and the answer after
    // a trip through JSON.
    juce::var act (const char* json) { return overTheWire (controller->remoteAction (request (json))); }

    // Puts a slot at the end of a channel's chain, so slots are numbered in the order they are
    // added. Without a plug-in the slot has just its name, which is how a plug-in that isn't
    // loaded on this computer looks.
    InsertSlot& addSlot (int channel, const juce::String& name, std::unique_ptr<juce::AudioPluginInstance> plugin)
    {
        auto slot = std::make_unique<InsertSlot>();
        slot->description.name = name;
        if (plugin != nullptr)
            slot->setPlugin (std::move (plugin));
        // Taken before the slot moves into the chain. The slot itself stays where it is on the
        // heap, so callers can go on changing it through this reference while the chain owns it.
        auto& ref = *slot;
        engine->channels[(size_t) channel]->chain.addInsert (std::move (slot), -1);
        return ref;
    }
};
} // namespace

TEST_F (RemoteHost, FaderLevelsAreClampedAndWhatIsNoNumberOrNoChannelIsRefused)
{
    struct Case { const char* body; bool ok; float fader; const char* message; };
    // Levels end up between -60 and 10 dB. A missing level counts as 0 dB, and text that holds a
    // number is read as one: "12" becomes 12 and is then clamped to 10. The fixture has channels 0
    // to 7, so 8 is the first one out of range.
    const Case cases[] {
        { R"({"action":"fader","channel":0})", true, 0.0f, "" },
        { R"({"action":"fader","channel":0,"db":-6.5})", true, -6.5f, "" },
        { R"({"action":"fader","channel":0,"db":-200})", true, -60.0f, "" },
        { R"({"action":"fader","channel":0,"db":30})", true, 10.0f, "" },
        { R"({"action":"fader","channel":0,"db":"12"})", true, 10.0f, "" },
        { R"({"action":"fader","channel":0,"db":1e308})", true, 10.0f, "" },
        // Text the framework turns into NaN and infinities: no clamp catches a NaN.
        { R"({"action":"fader","channel":0,"db":"nan"})", false, -5.0f, "That level isn't a number" },
        { R"({"action":"fader","channel":0,"db":"inf"})", false, -5.0f, "That level isn't a number" },
        { R"({"action":"fader","channel":0,"db":"-inf"})", false, -5.0f, "That level isn't a number" },
        { R"({"action":"fader","db":3})", false, -5.0f, "That channel isn't there any more" },
        { R"({"action":"fader","channel":8,"db":3})", false, -5.0f, "That channel isn't there any more" },
        // Narrowed as it stands, 2^32 would be channel 0.
        { R"({"action":"fader","channel":4294967296,"db":3})", false, -5.0f, "That channel isn't there any more" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        // Set again for every row: a refused row must leave -5 standing, and an accepted one can't
        // pass on the level of the row before.
        engine->channels[0]->faderDb = -5.0f;
        const auto reply = act (c.body);
        EXPECT_EQ (keysOf (reply), "ok,message");
        EXPECT_EQ ((bool) reply["ok"], c.ok);
        EXPECT_EQ (reply["message"].toString(), c.message);
        EXPECT_FLOAT_EQ (engine->channels[0]->faderDb.load(), c.fader);
    }
}

TEST_F (RemoteHost, TheChannelDetailListsEveryPluginWithItsStateAndControls)
{
    auto& ch = *engine->channels[2];
    ch.name = "Lead Vox";
    // The first byte is the alpha, 0x80. The answer must hold just the other three as "#D4B072".
    ch.colour = 0x80d4b072;
    // Lies exactly halfway between two values of one decimal, and a float holds it exactly, so the
    // answer shows which way halves are rounded: to -6.2, not -6.3.
    ch.faderDb = -6.25f;
    ch.mute = true;
    ch.chain.fxOff = true;

    // Six slots for six states: running, switched off, stopped for its CPU use, crashed, held back
    // with a reason, and not loaded with no reason given.
    addSlot (2, "Comp", std::make_unique<TwoKnobs>());
    addSlot (2, "EQ", std::make_unique<TwoKnobs>()).bypassed = true;
    addSlot (2, "Hungry", std::make_unique<TwoKnobs>()).setFault (fault::Reason::tooMuchCpu);
    addSlot (2, "Crashy", std::make_unique<TwoKnobs>()).setFault (fault::Reason::sandboxCrashed);
    addSlot (2, "Held", nullptr).offlineReason = "Held back in safe mode";
    addSlot (2, "Gone", nullptr);

    const auto reply = act (R"({"action":"channel","channel":2})");
    EXPECT_EQ (keysOf (reply), "ok,message,channel");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_EQ (reply["message"].toString(), "");

    const auto detail = reply["channel"];
    EXPECT_EQ (keysOf (detail), "i,name,colour,fader,mute,stereo,all,plugins");
    EXPECT_EQ ((int) detail["i"], 2);
    EXPECT_EQ (detail["name"].toString(), "Lead Vox");
    EXPECT_EQ (detail["colour"].toString(), "#D4B072") << "no alpha";
    EXPECT_DOUBLE_EQ ((double) detail["fader"], -6.2) << "half to even";
    EXPECT_TRUE ((bool) detail["mute"]);
    EXPECT_FALSE ((bool) detail["stereo"]);
    EXPECT_TRUE ((bool) detail["all"]);

    struct Expected { const char* name; const char* status; juce::String note; int controls; };
    // A plug-in stopped for its CPU use still lists its two controls. The crashed one lists none,
    // although the object behind it has two as well. An empty slot falls back to a standard note
    // unless it has a reason of its own.
    const Expected expected[] {
        { "Comp", "on", "", 2 },
        { "EQ", "off", "", 2 },
        { "Hungry", "auto", fault::text (fault::Reason::tooMuchCpu), 2 },
        { "Crashy", "auto", fault::text (fault::Reason::sandboxCrashed), 0 },
        { "Held", "offline", "Held back in safe mode", 0 },
        { "Gone", "offline", "Not loaded on this computer", 0 },
    };
    const auto* plugins = detail["plugins"].getArray();
    // The array and its size are asserted first, because the loop below reads six entries without
    // looking again.
    ASSERT_NE (plugins, nullptr);
    ASSERT_EQ (plugins->size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto& p = plugins->getReference (i);
        EXPECT_EQ (keysOf (p), "slot,name,status,note,controls");
        EXPECT_EQ ((int) p["slot"], i);
        EXPECT_EQ (p["name"].toString(), expected[i].name);
        EXPECT_EQ (p["status"].toString(), expected[i].status);
        EXPECT_EQ (p["note"].toString(), expected[i].note);
        ASSERT_TRUE (p["controls"].isArray());
        EXPECT_EQ (p["controls"].size(), expected[i].controls);
    }

    ASSERT_EQ (plugins->getReference (0)["controls"].size(), 2);
    const auto gain = plugins->getReference (0)["controls"][0];
    EXPECT_EQ (keysOf (gain), "id,name,text,value,steps,main");
    // The id is the control's place in the plug-in's list: Gain was added first and is 0, Bright
    // is 1. The "control" action takes the same number.
    EXPECT_EQ ((int) gain["id"], 0);
    EXPECT_EQ (gain["name"].toString(), "Gain");
    EXPECT_DOUBLE_EQ ((double) gain["value"], 0.1235) << "four decimals";
    const auto bright = plugins->getReference (0)["controls"][1];
    EXPECT_EQ ((int) bright["steps"], 2) << "an on/off control";
}

TEST_F (RemoteHost, SwitchingAPluginOnClearsOnlyFaultsItCanRecoverFrom)
{
    // Starts both switched off and faulted, with a latency of 480 samples, so switching it on has
    // several things to undo at once.
    auto& delay = addSlot (1, "Delay", std::make_unique<TwoKnobs> (480));
    delay.bypassed = true;
    // A leftover count of blocks over budget. It has to go back to 0 together with the fault.
    delay.overBudgetBlocks = 7;
    delay.setFault (fault::Reason::tooMuchCpu);
    auto& crashed = addSlot (1, "Crashy", std::make_unique<TwoKnobs>());
    crashed.setFault (fault::Reason::sandboxCrashed);
    auto& stalled = addSlot (1, "Stuck", std::make_unique<TwoKnobs>());
    stalled.setFault (fault::Reason::sandboxStalled);
    addSlot (1, "Held", nullptr);
    // The slots were put in by hand, so the sum is worked out here. It is 0 because the one
    // plug-in with a latency isn't running.
    engine->updateLatencyCompensation();
    ASSERT_EQ (engine->latencyTotal.load(), 0);

    // No "on" in the request: for a plug-in that means on, while for a mute a missing flag means
    // off.
    auto reply = act (R"({"action":"plugin","channel":1,"slot":0})");
    EXPECT_TRUE ((bool) reply["ok"]) << "on by default";
    EXPECT_EQ (reply["message"].toString(), "Delay on");
    EXPECT_FALSE (delay.faulted.load());
    EXPECT_EQ (delay.faultReason.load(), fault::Reason::none);
    EXPECT_EQ (delay.overBudgetBlocks.load(), 0);
    EXPECT_FALSE (delay.bypassed.load());
    // The test doesn't call updateLatencyCompensation again, so the action itself must have
    // brought the total up to date.
    EXPECT_EQ (engine->latencyTotal.load(), 480) << "the delay counts again";

    reply = act (R"({"action":"plugin","channel":1,"slot":0,"on":false})");
    EXPECT_EQ (reply["message"].toString(), "Delay off");
    EXPECT_TRUE (delay.bypassed.load());
    EXPECT_EQ (engine->latencyTotal.load(), 0);

    struct Case { const char* body; const char* message; };
    // Slots 1 and 2 have faults that switching on can't clear, slot 3 has no plug-in, and slot 4
    // is one past the end. A missing slot and a channel with an empty chain get the same answer as
    // a slot that is gone.
    const Case refused[] {
        { R"({"action":"plugin","channel":1,"slot":1,"on":true})", "Crashy stopped working. Restart it on the computer." },
        { R"({"action":"plugin","channel":1,"slot":2,"on":true})", "Stuck stopped working. Restart it on the computer." },
        { R"({"action":"plugin","channel":1,"slot":3,"on":true})", "Held isn't loaded on this computer." },
        { R"({"action":"plugin","channel":1,"slot":4,"on":true})", "That plugin isn't there any more" },
        { R"({"action":"plugin","channel":1,"on":true})", "That plugin isn't there any more" },
        { R"({"action":"plugin","channel":2,"slot":0,"on":true})", "That plugin isn't there any more" },
    };
    for (const auto& c : refused)
    {
        reply = act (c.body);
        EXPECT_FALSE ((bool) reply["ok"]) << c.body;
        EXPECT_EQ (reply["message"].toString(), c.message) << c.body;
    }
    // A refusal must not clear the fault on its way out, or the plug-in would look healthy while
    // it is still down.
    EXPECT_EQ (crashed.faultReason.load(), fault::Reason::sandboxCrashed) << "left faulted";
    EXPECT_TRUE (crashed.faulted.load());
    EXPECT_TRUE (stalled.faulted.load());
}

TEST_F (RemoteHost, ControlsAreSetInRangeAndUnknownControlsOrNonNumbersAreRefused)
{
    auto plugin = std::make_unique<TwoKnobs>();
    // Kept to read the knobs directly after the slot has taken over the plug-in.
    auto* knobs = plugin.get();
    addSlot (0, "Comp", std::move (plugin));
    addSlot (0, "Held", nullptr);

    auto reply = act (R"({"action":"control","channel":0,"slot":0,"id":0,"value":0.5})");
    EXPECT_EQ (keysOf (reply), "ok,message,text");
    EXPECT_TRUE ((bool) reply["ok"]);
    // The answer carries the plug-in's own wording of the new value, here "50.0 %", so the phone
    // needn't know how a control is written.
    EXPECT_EQ (reply["text"].toString(), knobs->gain->getCurrentValueAsText());
    EXPECT_FLOAT_EQ (knobs->gain->getValue(), 0.5f);

    reply = act (R"({"action":"control","channel":0,"slot":0,"id":0,"value":3})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_FLOAT_EQ (knobs->gain->getValue(), 1.0f) << "clamped to the top";

    struct Case { const char* body; const char* message; };
    // The plug-in has ids 0 and 1, so 9 is unknown, and a missing id is treated the same way. Slot
    // 1 exists without a plug-in and slot 2 doesn't exist, which gives two different messages.
    const Case refused[] {
        { R"({"action":"control","channel":0,"slot":0,"id":0,"value":"nan"})", "That value isn't a number" },
        { R"({"action":"control","channel":0,"slot":0,"id":0,"value":"-inf"})", "That value isn't a number" },
        { R"({"action":"control","channel":0,"slot":0,"id":9,"value":0.2})", "That control isn't there any more" },
        { R"({"action":"control","channel":0,"slot":0,"value":0.2})", "That control isn't there any more" },
        { R"({"action":"control","channel":0,"slot":1,"id":0,"value":0.2})", "Held isn't loaded on this computer." },
        { R"({"action":"control","channel":0,"slot":2,"id":0,"value":0.2})", "That plugin isn't there any more" },
    };
    for (const auto& c : refused)
    {
        reply = act (c.body);
        // A refusal has no "text": there is no new value to show.
        EXPECT_EQ (keysOf (reply), "ok,message") << c.body;
        EXPECT_FALSE ((bool) reply["ok"]) << c.body;
        EXPECT_EQ (reply["message"].toString(), c.message) << c.body;
    }
    // Still the 1 from the clamped request. The refused rows ask for 0.2 or for no number at all,
    // so a value that slipped through would show.
    EXPECT_FLOAT_EQ (knobs->gain->getValue(), 1.0f) << "nothing refused reached the plug-in";
}

TEST_F (RemoteHost, VolunteerModeLocksEveryMixActionAndLeavesTheLiveOnes)
{
    addSlot (0, "Comp", std::make_unique<TwoKnobs>());
    // With no scene stored, "go" and "back" would answer that there are none yet.
    engine->sceneManager.add ("Welcome");
    engine->channels[0]->faderDb = -5.0f;
    controller->setVolunteerMode (true);

    // All four would be accepted without the lock: channel 0, slot 0 and control 0 exist. The
    // refusal can therefore come from volunteer mode alone.
    for (const auto* body : { R"({"action":"channel","channel":0})", R"({"action":"fader","channel":0,"db":0})",
                              R"({"action":"plugin","channel":0,"slot":0,"on":false})",
                              R"({"action":"control","channel":0,"slot":0,"id":0,"value":1})" })
    {
        const auto reply = act (body);
        EXPECT_FALSE ((bool) reply["ok"]) << body;
        EXPECT_EQ (reply["message"].toString(), "Volunteer mode is on: faders and plugins are locked. Unlock it on the computer.") << body;
    }
    // The request asked for 0 dB and the plug-in off; neither may have happened behind the
    // refusal.
    EXPECT_FLOAT_EQ (engine->channels[0]->faderDb.load(), -5.0f);
    EXPECT_FALSE (engine->channels[0]->chain.getSlot (0)->bypassed.load());

    EXPECT_TRUE ((bool) act (R"({"action":"go"})")["ok"]);
    EXPECT_TRUE ((bool) act (R"({"action":"back"})")["ok"]);
    EXPECT_TRUE ((bool) act (R"({"action":"mute","channel":0,"on":true})")["ok"]);
    EXPECT_TRUE (engine->channels[0]->mute.load());
}

TEST_F (RemoteHost, MutesAndScenesAnswerWithNames)
{
    engine->channels[3]->name = "Choir";
    auto reply = act (R"({"action":"mute","channel":3,"on":true})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_EQ (reply["message"].toString(), "Choir muted");
    EXPECT_TRUE (engine->channels[3]->mute.load());
    EXPECT_FALSE (engine->channels[2]->mute.load());

    reply = act (R"({"action":"mute","channel":3})");
    EXPECT_EQ (reply["message"].toString(), "Choir on") << "a live action's flag is off when missing";
    EXPECT_FALSE (engine->channels[3]->mute.load());

    // One past the last channel, and no channel at all. The live actions word this refusal
    // differently from the mix actions.
    for (const auto* body : { R"({"action":"mute","channel":8,"on":true})", R"({"action":"mute","on":true})" })
    {
        reply = act (body);
        EXPECT_FALSE ((bool) reply["ok"]) << body;
        EXPECT_EQ (reply["message"].toString(), "No such channel") << body;
    }

    // Run before any scene is added, since the answer depends on the list being empty.
    for (const auto* body : { R"({"action":"go"})", R"({"action":"back"})" })
        EXPECT_EQ (act (body)["message"].toString(), "There are no scenes yet") << body;

    for (const auto* name : { "Welcome", "Song 1", "Sermon" })
        engine->sceneManager.add (name);
    // Storing the scenes, dropping "current" and loading them again gives a list with no scene
    // chosen, index -1, which the steps below start from.
    auto stored = engine->sceneManager.toTree();
    stored.removeProperty ("current", nullptr);
    engine->sceneManager.fromTree (stored);   // scenes that were never recalled
    ASSERT_EQ (engine->sceneManager.getCurrentIndex(), -1);
    struct Step { const char* body; const char* message; int index; };
    // The steps build on each other. Going back with no scene chosen answers "Done" and stays at
    // -1, and the first "go" recalls scene 0. At the last scene "go" names it again and the index
    // stays at 2 instead of running past the end.
    const Step steps[] {
        { R"({"action":"back"})", "Done", -1 },
        { R"({"action":"go"})", "Scene: Welcome", 0 },
        { R"({"action":"go"})", "Scene: Song 1", 1 },
        { R"({"action":"go"})", "Scene: Sermon", 2 },
        { R"({"action":"go"})", "Scene: Sermon", 2 },
        { R"({"action":"back"})", "Scene: Song 1", 1 },
    };
    for (const auto& s : steps)
    {
        reply = act (s.body);
        EXPECT_TRUE ((bool) reply["ok"]) << s.body;
        EXPECT_EQ (reply["message"].toString(), s.message) << s.body;
        EXPECT_EQ (engine->sceneManager.getCurrentIndex(), s.index) << s.body;
    }

    // Names are compared with their case, so "Go" is unknown. An empty object, an array and an
    // action that isn't text get the same answer instead of an error.
    for (const auto* body : { R"({"action":"Go"})", R"({})", R"([1,2])", R"({"action":["go"]})" })
        EXPECT_EQ (act (body)["message"].toString(), "Unknown action") << body;
    // Called directly, past remoteAction, to check that the mix actions refuse an unknown name by
    // themselves.
    EXPECT_EQ (controller->performMixAction (request (R"({"action":"solo","channel":0})"))["message"].toString(),
               "Unknown action");
}

TEST_F (RemoteHost, AFailedDeskSwitchIsReportedAndChangesNoSetting)
{
    // The settings hold no desk here, so the switch fails before there is anything to talk to.
    const auto reply = act (R"({"action":"desk","through":true})");
    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ (reply["message"].toString(), "Pondera hasn't set up a desk over the network yet (Setup > Desk).");
    EXPECT_TRUE (controller->getBanner().isVisible());
    EXPECT_EQ (controller->getBanner().getTone(), RouteBanner::amber);
    EXPECT_EQ (controller->getBanner().getTitle(), "Couldn't switch the desk");
    EXPECT_EQ (controller->getBanner().getDetail(), reply["message"].toString());
    // Asks for the key and not its value: a failed switch must not even write the old state.
    EXPECT_FALSE (settings->containsKey ("remote.deskThrough"));
}

TEST_F (RemoteHost, TheDeskSwitchFollowsOnOverThroughAndShowsInTheLiveModel)
{
    // The switch talks to the desk's own port, so the stand-in takes it.
    deskstandin::OscStandIn desk ({ 10023, -1 });
    deskstandin::loadX32 (desk, deskstandin::factoryX32());
    // Starting fails when the port is in use. With PONDERA_TEST_NETWORK set, the tests have a
    // network of their own and that counts as a failure; otherwise the test is skipped.
    if (! desk.start())
    {
        ASSERT_EQ (std::getenv ("PONDERA_TEST_NETWORK"), nullptr) << "port 10023 is taken in the tests' own network";
        GTEST_SKIP() << "port 10023 on 127.0.0.1 is taken by another program";
    }

    const auto driver = remote::make ("X32");
    wing::Link link ("127.0.0.1", desk.controlPort());
    juce::ValueTree original;
    juce::String error;
    // The desk's state is read through the real driver, so what is saved below as the original has
    // the form the driver itself produces.
    ASSERT_TRUE (driver->read (link, original, error, {})) << error;
    settings->setValue ("remote.family", "X32");
    settings->setValue ("x32.ip", "127.0.0.1");
    settings->setValue ("x32.serial", "X1");
    settings->setValue ("x32.name", "FOH X32");
    // The key ends in the serial stored above, X1. The two have to agree for the original to
    // belong to this desk.
    settings->setValue ("x32.original2.X1", original.toXmlString());

    // "through" and "on" contradict each other here, and "on" wins: the desk goes to its own
    // microphones.
    auto reply = act (R"({"action":"desk","through":true,"on":false})");
    ASSERT_TRUE ((bool) reply["ok"]) << reply["message"].toString();
    EXPECT_EQ (reply["message"].toString(), "Desk only: every channel on its own mic");
    EXPECT_EQ (desk.value ("/config/routing/routswitch").i, 0);
    EXPECT_EQ (controller->getBanner().getTitle(), "FOH X32: desk only");
    EXPECT_EQ (controller->getBanner().getTone(), RouteBanner::amber);
    // The default is true, so a setting that was never written would fail here too.
    EXPECT_FALSE (settings->getBoolValue ("remote.deskThrough", true));

    auto model = controller->buildLiveModel();
    EXPECT_TRUE (model.deskAvailable);
    EXPECT_FALSE (model.deskThrough);
    EXPECT_EQ (model.deskName, "FOH X32");

    // Without "on", "through" decides.
    reply = act (R"({"action":"desk","through":true})");
    ASSERT_TRUE ((bool) reply["ok"]) << reply["message"].toString();
    EXPECT_EQ (reply["message"].toString(), "Back through Pondera");
    EXPECT_EQ (desk.value ("/config/routing/routswitch").i, 1);
    EXPECT_EQ (controller->getBanner().getTitle(), "FOH X32: through Pondera");
    EXPECT_EQ (controller->getBanner().getTone(), RouteBanner::green);
    EXPECT_TRUE (controller->buildLiveModel().deskThrough);
}

TEST_F (RemoteHost, WithEveryPortTakenTheRemoteStaysOffAndTriesAgainNextTime)
{
    // Whatever already listens there (another test run) is as taken as ours.
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
    // Takes the whole range the server may choose from. A socket that can't listen is dropped at
    // once, since its port is in use already.
    for (int port = RemoteServer::firstPort; port <= RemoteServer::lastPort; ++port)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();
        if (socket->createListener (port))
            held.push_back (std::move (socket));
    }

    EXPECT_FALSE (controller->switchRemote (true));
    EXPECT_FALSE (controller->phoneRemote().server().isRunning());
    // Read with false as the default, so this passes only if the wish was really stored, although
    // the start failed.
    EXPECT_TRUE (settings->getBoolValue ("remote.enabled", false)) << "kept on for the next start";
    EXPECT_EQ (controller->getBanner().getTone(), RouteBanner::amber);
    EXPECT_EQ (controller->getBanner().getTitle(), "The phone remote couldn't start");
    EXPECT_EQ (controller->getBanner().getDetail(), "Network ports 8420-8429 are all in use on this computer.");

    // Destroying the sockets frees the ports they held, so the same call can now succeed.
    held.clear();
    ASSERT_TRUE (controller->switchRemote (true));
    // The port is read after the start, as the server may have settled on any free one in the
    // range.
    const int port = controller->phoneRemote().server().getPort();
    EXPECT_TRUE (controller->switchRemote (true));
    EXPECT_EQ (controller->phoneRemote().server().getPort(), port) << "already on: nothing restarts";
    EXPECT_TRUE (controller->switchRemote (false));
    EXPECT_FALSE (controller->phoneRemote().server().isRunning());
    EXPECT_FALSE (settings->getBoolValue ("remote.enabled", true));
}

TEST_F (RemoteHost, TheLiveModelFollowsTheStripsTheEngineAndTheSettings)
{
    juce::String error;
    // Pairs channel 2 with channel 3.
    ASSERT_TRUE (engine->setChannelStereo (2, true, error)) << error;
    // The live model lists strips, so they are rebuilt after the pairing.
    controller->rebuildStrips();
    engine->channels[0]->name = "Kick";

    auto model = controller->buildLiveModel();
    std::vector<int> indices;
    for (const auto& c : model.channels)
        indices.push_back (c.i);
    // From here on a place in the list is no longer the channel's number: place 3 holds channel 4.
    // Places 0 to 2 still match, and the checks below use just those.
    EXPECT_EQ (indices, (std::vector<int> { 0, 1, 2, 4, 5, 6, 7 })) << "a pair's right half has no strip";
    EXPECT_EQ (model.channels[0].name, "Kick");
    EXPECT_TRUE (model.channels[2].stereo);

    EXPECT_EQ (model.session, "Untitled");
    EXPECT_TRUE (model.engineer);
    EXPECT_FALSE (model.deskAvailable);
    // The desk's name and route have values even when no desk is set up; deskAvailable is what
    // tells the two cases apart.
    EXPECT_EQ (model.deskName, "WING");
    EXPECT_TRUE (model.deskThrough);
    EXPECT_EQ (model.healthLevel, "bad") << "no audio device in this test";
    EXPECT_EQ (model.healthText, "No audio interface");

    // Without a device the latency is the plug-in delay the channels are lined up to.
    addSlot (1, "Look-ahead", std::make_unique<TwoKnobs> (480));
    engine->updateLatencyCompensation();
    // 480 samples at 48 kHz are 10 ms.
    EXPECT_DOUBLE_EQ (controller->buildLiveModel().latency, 10.0);
    // With the channels no longer lined up, the plug-in's delay drops out of the figure although
    // the plug-in is still running.
    engine->latencyCompensation = false;
    engine->updateLatencyCompensation();
    EXPECT_DOUBLE_EQ (controller->buildLiveModel().latency, 0.0);

    auto saved = folder.getChildFile ("Sunday.pondera");
    // The file has to exist: the model tells a session file from a folder, and shows the file's
    // name without its ending.
    ASSERT_TRUE (saved.replaceWithText ("<CindralSession/>"));
    controller->sessions().setFile (saved);
    EXPECT_EQ (controller->buildLiveModel().session, "Sunday");
    controller->sessions().setFile (folder);
    EXPECT_EQ (controller->buildLiveModel().session, "Untitled") << "a folder is no session";

    // The level is a peak hold falling by 0.8 a tick.
    engine->channels[1]->peak = 0.5f;
    // The first tick takes the peak up as it is.
    tickTimes (1);
    EXPECT_FLOAT_EQ (controller->buildLiveModel().channels[1].level, 0.5f);
    // Two more ticks without a new peak: 0.5 * 0.8 * 0.8 = 0.32.
    tickTimes (2);
    EXPECT_FLOAT_EQ (controller->buildLiveModel().channels[1].level, 0.5f * 0.8f * 0.8f);

    controller->setVolunteerMode (true);
    EXPECT_FALSE (controller->buildLiveModel().engineer);
}

TEST_F (RemoteHost, APhoneOnLoopbackReadsTheStateAndMovesAFaderThroughTheRealServer)
{
    // The middle dot takes two bytes in UTF-8, so a reply read with the wrong encoding would fail
    // the comparisons of the name.
    engine->channels[1]->name = juce::String::fromUTF8 ("Pasteur · Lavalier");
    // From here on the requests go through a socket, the server and its PIN check, not straight to
    // the controller as in the other tests.
    ASSERT_TRUE (controller->switchRemote (true));
    const int port = controller->phoneRemote().server().getPort();
    const auto pin = controller->phoneRemote().server().getPin().toStdString();
    const auto pinHeader = "X-Halvo-Pin: " + pin;
    // Ticks run before the state is read, here and again after the fader and the mute, so the test
    // doesn't expect a change to show in the same instant.
    tickTimes (3);

    auto reply = remote_test::exchange (port, remote_test::getRequest ("/api/state", pinHeader));
    ASSERT_EQ (reply.status, 200) << reply.raw;
    const auto state = juce::JSON::parse (juce::String::fromUTF8 (reply.body.c_str()));
    EXPECT_EQ (state["app"].toString(), "Pondera");
    ASSERT_EQ (state["channels"].size(), 8);
    EXPECT_EQ (state["channels"][1]["name"].toString(), juce::String::fromUTF8 ("Pasteur · Lavalier"));

    // -12.5 is in range and exact as a float, so it can be compared without rounding on the way.
    reply = remote_test::exchange (port, remote_test::postAction (R"({"action":"fader","channel":1,"db":-12.5})", pin));
    ASSERT_EQ (reply.status, 200) << reply.raw;
    EXPECT_TRUE ((bool) juce::JSON::parse (juce::String (reply.body))["ok"]) << reply.body;
    EXPECT_FLOAT_EQ (engine->channels[1]->faderDb.load(), -12.5f);

    // The refusal is told by "ok" in the body, the same as without the server, and the fader must
    // keep the level set just before.
    reply = remote_test::exchange (port, remote_test::postAction (R"({"action":"fader","channel":1,"db":"nan"})", pin));
    EXPECT_FALSE ((bool) juce::JSON::parse (juce::String (reply.body))["ok"]) << reply.body;
    EXPECT_FLOAT_EQ (engine->channels[1]->faderDb.load(), -12.5f);

    reply = remote_test::exchange (port, remote_test::postAction (R"({"action":"mute","channel":1,"on":true})", pin));
    EXPECT_EQ (juce::JSON::parse (juce::String::fromUTF8 (reply.body.c_str()))["message"].toString(),
               juce::String::fromUTF8 ("Pasteur · Lavalier muted"));

    tickTimes (3);
    reply = remote_test::exchange (port, remote_test::getRequest ("/api/state", pinHeader));
    const auto channels = juce::JSON::parse (juce::String::fromUTF8 (reply.body.c_str()))["channels"];
    // Asserted before channel 1 is picked out, so a short or failed reply ends the test here with
    // its text.
    ASSERT_EQ (channels.size(), 8) << reply.body;
    const auto after = channels[1];
    EXPECT_DOUBLE_EQ ((double) after["fader"], -12.5);
    EXPECT_TRUE ((bool) after["mute"]);
}

TEST_F (RemoteHost, ThePanelWindowSwitchesTheServerAndClosesWithDone)
{
    controller->showRemotePanel();
    testing_support::settleMessages (50);

    // The window isn't handed back by showRemotePanel, so it is looked up by its title among all
    // open windows.
    juce::DialogWindow* window = nullptr;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (w->getName() == "Phone & tablet remote")
                window = w;
    ASSERT_NE (window, nullptr);
    // Turns null when the window is deleted, so the test can see it go without touching a dead
    // pointer.
    juce::Component::SafePointer<juce::DialogWindow> open (window);
    auto* panel = dynamic_cast<RemotePanel*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);

    // Finds the panel's first toggle button by its type and runs at once. It gives null when there
    // is none, which the next assertion catches.
    auto* toggle = [&]() -> juce::ToggleButton*
    {
        for (auto* child : panel->getChildren())
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child))
                return t;
        return nullptr;
    }();
    ASSERT_NE (toggle, nullptr);
    toggle->triggerClick();
    // The click comes as a message and the server starts from it, so both get up to two seconds.
    testing_support::pumpMessagesUntil ([&] { return controller->phoneRemote().server().isRunning(); }, 2000);
    EXPECT_TRUE (controller->phoneRemote().server().isRunning());
    EXPECT_TRUE (settings->getBoolValue ("remote.enabled", false));

    // Brings the panel up to date with the server before its toggle and picture are checked.
    panel->refresh();
    EXPECT_TRUE (toggle->getToggleState());
    ui_test::keepShot (panel->createComponentSnapshot (panel->getLocalBounds()), "remote-panel-on.png");

    // The click is posted and not carried out here, so the window isn't closed while its children
    // are still being walked through.
    for (auto* child : panel->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Done")
            b->triggerClick();
    // Once this returns, the window, the panel and the toggle may be gone; from here on just the
    // safe pointer and the controller are used.
    testing_support::pumpMessagesUntil ([&] { return open == nullptr; }, 3000);
    EXPECT_EQ (open, nullptr) << "Done closes the window";
    EXPECT_TRUE (controller->phoneRemote().server().isRunning()) << "closing the window leaves the remote as it was";
}
