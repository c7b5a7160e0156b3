#include "remote/LiveModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using cindral::LiveModel;

TEST (LiveModel, DefaultModelServesAnEngineerViewThatIsHealthyAndEmpty)
{
    EXPECT_EQ (LiveModel().toJson(),
               "{\"app\": \"Pondera\", \"session\": \"\", \"engineer\": true, "
               "\"scene\": {\"index\": -1, \"count\": 0, \"name\": \"\", \"next\": \"\"}, "
               "\"desk\": {\"available\": false, \"through\": true, \"name\": \"\"}, "
               "\"health\": {\"level\": \"ok\", \"text\": \"\", \"cpu\": 0.0, \"latency\": 0.0}, "
               "\"channels\": []}");
}

TEST (LiveModel, ChannelsRoundFaderAndLevelHalfToEvenAndWriteUpperCaseColours)
{
    LiveModel m;
    m.channels.push_back ({ 3, "Lead \"vox\"", juce::Colour (0xffd4b072), true, true, 0.00049f, -6.25f, 2 });
    m.channels.push_back ({ 4, "Keys", juce::Colour (0x807fa8e8), false, false, 0.0625f, -0.35f, 0 });

    const auto parsed = juce::JSON::parse (m.toJson());
    const auto* list = parsed["channels"].getArray();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 2);

    const auto& a = list->getReference (0);
    EXPECT_EQ ((int) a["i"], 3);
    EXPECT_EQ (a["name"].toString(), "Lead \"vox\"");
    EXPECT_EQ (a["colour"].toString(), "#D4B072");
    EXPECT_TRUE ((bool) a["mute"]);
    EXPECT_TRUE ((bool) a["stereo"]);
    EXPECT_DOUBLE_EQ ((double) a["fader"], -6.2);   // -62.5 goes to the even -62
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

        const auto scene = juce::JSON::parse (m.toJson())["scene"];
        EXPECT_EQ ((int) scene["index"], c.index) << c.what;
        EXPECT_EQ (scene["next"].toString(), c.next) << c.what;
    }
}

TEST (LiveModel, HealthTakesTheFirstProblemFound)
{
    struct Case { const char* what; LiveModel::HealthInputs in; double cpu; const char* level; const char* text; };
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
    EXPECT_EQ (LiveModel::clampCpu (std::numeric_limits<double>::quiet_NaN()), 1.0);
}
