/*
 * Fills in LiveModel values, turns them into JSON with toJson and checks what comes back out. Most
 * tests parse the text again and compare fields, while scenes, health and the CPU limit are also
 * checked on the model itself after setScenes, setHealth and clampCpu. Key order is compared apart
 * from values, through keyOrder, because parsing by name would hide a moved key. The last test
 * hands its documents to strict_json instead, since the framework's own parser is no proof that a
 * stricter one accepts them.
 */
#include "remote/LiveModel.h"

#include "tests/reading/StrictJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using cindral::LiveModel;

namespace
{
/** The keys of an object in their written order, nested objects in
    brackets after their key: what the phone page reads by position. The
    numbers themselves are compared parsed, since how the framework writes a
    double (0.0 or 0) is not part of the contract. */
juce::String keyOrder (const juce::var& value)
{
    // Anything that isn't an object, arrays included, gives an empty string, which is also where
    // the recursion ends.
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return {};
    juce::StringArray keys;
    for (const auto& p : object->getProperties())
    {
        // An empty inner result adds no brackets, so a plain value, an array and an object without
        // keys all show as the bare key. That is why "channels" stands alone in the expected order
        // while "scene" lists its four keys.
        const auto inner = keyOrder (p.value);
        keys.add (p.name.toString() + (inner.isEmpty() ? juce::String() : "(" + inner + ")"));
    }
    return keys.joinIntoString (",");
}
} // namespace

TEST (LiveModel, DefaultModelServesAnEngineerViewThatIsHealthyAndEmpty)
{
    const auto json = LiveModel().toJson();
    EXPECT_EQ (json.indexOfChar ('\n'), -1) << "one line";
    const auto state = juce::JSON::parse (json);
    ASSERT_TRUE (state.isObject()) << json;

    EXPECT_EQ (keyOrder (state), "app,session,engineer,scene(index,count,name,next),desk(available,through,name),"
                                 "health(level,text,cpu,latency),channels");
    EXPECT_EQ (state["app"].toString(), "Pondera");
    EXPECT_EQ (state["session"].toString(), "");
    // The type is checked before the value because a var holding the number 1 also converts to
    // true.
    EXPECT_TRUE (state["engineer"].isBool() && (bool) state["engineer"]);
    EXPECT_EQ ((int) state["scene"]["index"], -1);
    EXPECT_EQ ((int) state["scene"]["count"], 0);
    EXPECT_EQ (state["scene"]["name"].toString(), "");
    EXPECT_EQ (state["scene"]["next"].toString(), "");
    EXPECT_FALSE ((bool) state["desk"]["available"]);
    EXPECT_TRUE ((bool) state["desk"]["through"]);
    EXPECT_EQ (state["desk"]["name"].toString(), "");
    EXPECT_EQ (state["health"]["level"].toString(), "ok");
    EXPECT_EQ (state["health"]["text"].toString(), "");
    EXPECT_EQ ((double) state["health"]["cpu"], 0.0);
    EXPECT_EQ ((double) state["health"]["latency"], 0.0);
    ASSERT_TRUE (state["channels"].isArray());
    EXPECT_EQ (state["channels"].size(), 0);
}

TEST (LiveModel, UnroundedHealthNumbersKeepTheirDigits)
{
    LiveModel m;
    m.cpu = 0.123456789012;
    m.latency = 10.6666666666667;
    const auto health = juce::JSON::parse (m.toJson())["health"];
    // Rounding to three decimals would turn 10.6666666666667 into 10.667, about 0.0003 off and far
    // outside this tolerance.
    EXPECT_NEAR ((double) health["cpu"], m.cpu, 1.0e-12);
    EXPECT_NEAR ((double) health["latency"], m.latency, 1.0e-12);
}

TEST (LiveModel, ChannelsRoundFaderAndLevelHalfToEvenAndWriteUpperCaseColours)
{
    LiveModel m;
    // The two floats are given as level, then fader, the reverse of their order in the JSON. -6.25
    // and 0.0625 are exact in binary, so they are true ties once scaled by 10 and by 1000. The
    // second colour has an alpha of 0x80, to show that it is dropped.
    m.channels.push_back ({ 3, "Lead \"vox\"", juce::Colour (0xffd4b072), true, true, 0.00049f, -6.25f, 2 });
    m.channels.push_back ({ 4, "Keys", juce::Colour (0x807fa8e8), false, false, 0.0625f, -0.35f, 0 });

    const auto parsed = juce::JSON::parse (m.toJson());
    const auto* list = parsed["channels"].getArray();
    // Stops the test here, since the list is dereferenced next.
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 2);

    const auto& a = list->getReference (0);
    EXPECT_EQ ((int) a["i"], 3);
    EXPECT_EQ (a["name"].toString(), "Lead \"vox\"");
    EXPECT_EQ (a["colour"].toString(), "#D4B072");
    EXPECT_TRUE ((bool) a["mute"]);
    EXPECT_TRUE ((bool) a["stereo"]);
    EXPECT_DOUBLE_EQ ((double) a["fader"], -6.2);   // -62.5 goes to the even -62
    // 0.00049 is 0.49 thousandths, below the half, so it goes to 0.
    EXPECT_DOUBLE_EQ ((double) a["level"], 0.0);
    EXPECT_EQ ((int) a["plugins"], 2);

    const auto& b = list->getReference (1);
    EXPECT_EQ (b["colour"].toString(), "#7FA8E8") << "no alpha in the colour";
    EXPECT_DOUBLE_EQ ((double) b["level"], 0.062);  // 62.5 goes to 62

    // The keys of a channel keep the order the phone page was written for.
    const auto* props = &a.getDynamicObject()->getProperties();
    juce::StringArray keys;
    for (const auto& p : *props)
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "i,name,colour,mute,stereo,fader,plugins,level");
}

TEST (LiveModel, ScenesNameTheCurrentAndTheNextOne)
{
    struct Case { const char* what; juce::StringArray names; int current; int index; juce::String name, next; };
    // With scenes but none recalled, the next one is the first. At the last scene there is no
    // next, and an index past the end is kept as given, 5 here, with both names empty.
    const Case cases[] {
        { "no scenes", {}, -1, -1, "", "" },
        { "before any recall", { "Welcome", "Song 1", "Sermon" }, -1, -1, "", "Welcome" },
        { "in the middle", { "Welcome", "Song 1", "Sermon" }, 1, 1, "Song 1", "Sermon" },
        { "at the last", { "Welcome", "Song 1", "Sermon" }, 2, 2, "Sermon", "" },
        { "an index past the end", { "Welcome" }, 5, 5, "", "" },
    };
    for (const auto& c : cases)
    {
        LiveModel m;
        m.setScenes (c.names, c.current);
        EXPECT_EQ (m.sceneCount, c.names.size()) << c.what;
        EXPECT_EQ (m.sceneIndex, c.index) << c.what;
        EXPECT_EQ (m.sceneName, c.name) << c.what;
        EXPECT_EQ (m.nextScene, c.next) << c.what;

        // The same index and next name are read from the JSON, so a model that is right but
        // written wrongly fails too.
        const auto scene = juce::JSON::parse (m.toJson())["scene"];
        EXPECT_EQ ((int) scene["index"], c.index) << c.what;
        EXPECT_EQ (scene["next"].toString(), c.next) << c.what;
    }
}

TEST (LiveModel, HealthTakesTheFirstProblemFound)
{
    struct Case { const char* what; LiveModel::HealthInputs in; double cpu; const char* level; const char* text; };
    // The inputs are whether a device is there, whether outputs are held, and how many plugins
    // have faults. Early rows set several problems at once, so they pass only if the order is
    // device, held outputs, faults, then CPU. The CPU limit itself still counts as fine: 0.8 is
    // ok, 0.81 warns. 0.125 is 12.5 percent and is shown as 12.
    const Case cases[] {
        { "no device beats everything", { false, true, 3 }, 0.95, "bad", "No audio interface" },
        { "held outputs beat faults", { true, true, 2 }, 0.95, "bad", "Outputs held: the desk isn't connected" },
        { "one fault", { true, false, 1 }, 0.95, "warn", "1 plugin was switched off after a problem" },
        { "two faults", { true, false, 2 }, 0.1, "warn", "2 plugins were switched off after a problem" },
        { "CPU at 0.8 is fine", { true, false, 0 }, 0.8, "ok", "All good  CPU 80%  5.3 ms" },
        { "CPU over 0.8", { true, false, 0 }, 0.81, "warn", "CPU high  CPU 81%  5.3 ms" },
        { "half a percent goes to even", { true, false, 0 }, 0.125, "ok", "All good  CPU 12%  5.3 ms" },
    };
    for (const auto& c : cases)
    {
        LiveModel m;
        // CPU and latency have to be in place before setHealth, which writes both into the text:
        // 5.3333 becomes "5.3 ms".
        m.cpu = c.cpu;
        m.latency = 5.3333;
        m.setHealth (c.in);
        EXPECT_EQ (m.healthLevel, c.level) << c.what;
        EXPECT_EQ (m.healthText, c.text) << c.what;
    }

    LiveModel whole;
    whole.latency = 5.0;
    whole.setHealth ({ true, false, 0 });
    EXPECT_EQ (whole.healthText, "All good  CPU 0%  5.0 ms") << "always one decimal";
}

TEST (LiveModel, CpuIsLimitedAndANonNumberCountsAsFull)
{
    EXPECT_EQ (LiveModel::clampCpu (-0.2), 0.0);
    EXPECT_EQ (LiveModel::clampCpu (0.42), 0.42);
    EXPECT_EQ (LiveModel::clampCpu (1.7), 1.0);
    // NaN compares false with every number, so limiting by comparisons alone could let it through
    // or pick either end. The result has to be full load, not idle.
    EXPECT_EQ (LiveModel::clampCpu (std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST (LiveModel, NamesHoldingControlCharactersStillMakeValidJson)
{
    // A session file with "&#7;" in a name, or names copied from a desk:
    // the framework's writer put the bell out as "\a", and the phone showed
    // "offline" for as long as the name existed.
    std::vector<juce::String> documents;
    std::vector<juce::String> names;
    // Starts at 1 because a zero character would end the string. With DEL added below, that makes
    // 32 names. JSON requires the first 31 to be escaped, while DEL may stand as it is.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        names.push_back ("Vox" + juce::String::charToString (c));
    names.push_back ("Vox" + juce::String::charToString (0x7f));

    for (const auto& name : names)
    {
        // The name goes into each free text at once: session, desk, health, channel, and both
        // scene texts, since two equal names with index 0 fill the current and the next one.
        LiveModel model;
        model.session = name;
        model.deskName = name;
        model.healthText = name;
        model.setScenes ({ name, name }, 0);
        LiveModel::Channel channel;
        channel.name = name;
        model.channels.push_back (channel);
        documents.push_back (model.toJson());
    }

    // All documents go through in one call, and results are matched to them by position, so the
    // sizes must agree before anything is indexed.
    const auto results = strict_json::check (documents);
    ASSERT_EQ (results.size(), documents.size()) << "python3 did not run";
    for (size_t i = 0; i < documents.size(); ++i)
    {
        EXPECT_EQ (results[i].substr (0, 3), "ok ") << documents[i] << ": " << results[i];
        // Valid JSON alone isn't enough: the character's code point must be found in the result,
        // so a writer that dropped it would fail.
        EXPECT_NE (results[i].find (strict_json::codePoints (names[i])), std::string::npos) << results[i];
    }
}
