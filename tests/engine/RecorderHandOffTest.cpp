// The callback hands the raw inputs and the finished main mix to the recorder.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (RecorderHandOff, EverySubBlockReachesTheRecorderWhileATakeRuns)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 2, 2);
    engine.setChannelCount (2);
    engine.outputsHeld = true;  // recording goes on while the outputs are held

    juce::AudioBuffer<float> in (2, 1000), out (2, 1000);
    in.clear();
    auto run = [&] { engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 1000, {}); };

    run();
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 0u) << "nothing while no take runs";

    const auto folder = testing_support::makeTempFolder ("take");
    std::string error;
    ASSERT_TRUE (engine.recording.start (folder.getFullPathName().toStdString(), 48000.0, "Hand-off",
                                         { { 0, "Kick", "" }, { 128, "Main", "L" }, { 129, "Main", "R" } }, error))
        << error;
    for (int i = 0; i < 5; ++i)
        run();
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 5000u);
    EXPECT_EQ (engine.recording.recorder.getStats().dropEvents, 0u);
    engine.recording.stop();
}
