// Which tracks a take records: the main mix always, then the armed channels
// that have an input, each device input at most once.

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
std::string describe (const std::vector<Recording::Source>& sources)
{
    std::string text;
    for (const auto& s : sources)
        text += std::to_string (s.input) + ":" + s.name + (s.tag.empty() ? "" : "/" + s.tag) + " ";
    return text;
}

void setChannel (AudioEngine& engine, int index, const char* name, int input, bool armed = true)
{
    auto& c = *engine.channels[(size_t) index];
    c.name = name;
    c.input = input;
    c.armed = armed;
}
} // namespace

TEST (RecordSources, ArmedChannelsWithInputsEachInputOnce)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 8, 2);
    engine.setChannelCount (10);
    juce::String error;

    setChannel (engine, 0, "Vox", -1);            // its own index: input 0
    setChannel (engine, 1, "  ", 3);              // blank name: "Ch 2"
    setChannel (engine, 2, " Keys ", 4);          // stereo on 4 and 5: a pair to join
    ASSERT_TRUE (engine.setChannelStereo (2, true, error)) << error;
    engine.channels[3]->armed = true;             // the pair's right half is no channel of its own
    setChannel (engine, 4, "Dup", 3);             // input 3 is taken: left out
    setChannel (engine, 5, "Off", 6);
    engine.channels[5]->noInput = true;           // hears nothing: left out
    setChannel (engine, 6, "Gtr", 7);             // stereo on the last input: one untagged half
    ASSERT_TRUE (engine.setChannelStereo (6, true, error)) << error;
    setChannel (engine, 8, "Spare", 1, false);    // not armed
    setChannel (engine, 9, "Far", 40);            // an input the device does not have

    EXPECT_EQ (describe (engine.recordSources (true)),
               "128:Main L/L 129:Main R/R 0:Vox 3:Ch 2 4:Keys L/L 5:Keys R/R 7:Gtr L ");
    EXPECT_EQ (describe (engine.recordSources (false)), "128:Main L/L 129:Main R/R ");
}

TEST (RecordSources, StereoChannelWhoseRightInputIsTakenRecordsItsLeftHalfUntagged)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 4, 2);
    engine.setChannelCount (4);
    juce::String error;
    setChannel (engine, 0, "Click", 2);
    setChannel (engine, 1, "Pads", 1);
    ASSERT_TRUE (engine.setChannelStereo (1, true, error)) << error;

    EXPECT_EQ (describe (engine.recordSources (true)), "128:Main L/L 129:Main R/R 2:Click 1:Pads L ");
}

TEST (RecordSources, StartingWithoutARunningDeviceIsRefused)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 8, 2);
    juce::String error;
    const auto folder = juce::File::createTempFile ("take");
    EXPECT_FALSE (engine.startRecording (folder, true, "Take", error));
    EXPECT_EQ (error, "No audio interface is running.");
    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE (engine.recording.isTakeRunning());
}
