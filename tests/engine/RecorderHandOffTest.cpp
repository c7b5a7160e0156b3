// The callback hands the raw inputs and the finished main mix to the recorder.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace cindral;

namespace
{
/** An engine prepared at 48 kHz in sub-blocks of 256, fed by a two-input
    device whose callbacks carry `samples` samples each. */
struct TwoInputDevice
{
    explicit TwoInputDevice (int samples) : in (2, samples), out (2, samples)
    {
        // The blocks prepared here may be smaller than a device callback, so the engine has to
        // split a callback of 1000 samples into 256, 256, 256 and 232.
        engine.prepare (48000.0, 256, 2, 2);
        engine.setChannelCount (2);
        // A new AudioBuffer's contents are undefined; without this the meters could pick up stray
        // peaks.
        in.clear();
    }

    void run()
    {
        // Inputs are passed as read-only pointers, so samples a test puts in stay there for later
        // runs.
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                 in.getNumSamples(), {});
    }

    AudioEngine engine;
    juce::AudioBuffer<float> in, out;
};
} // namespace

TEST (RecorderHandOff, EverySubBlockReachesTheRecorderWhileATakeRuns)
{
    TwoInputDevice device (1000);
    auto& engine = device.engine;
    engine.outputsHeld = true;  // recording goes on while the outputs are held
    auto run = [&] { device.run(); };

    run();
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 0u) << "nothing while no take runs";

    const auto folder = testing_support::makeTempFolder ("take");
    std::string error;
    // Source 0 is a raw device input, while 128 and 129 are the left and right of the main mix, so
    // both kinds pass through the hand-off.
    ASSERT_TRUE (engine.recording.start (folder.getFullPathName().toStdString(), 48000.0, "Hand-off",
                                         { { 0, "Kick", "" }, { 128, "Main", "L" }, { 129, "Main", "R" } }, error))
        << error;
    for (int i = 0; i < 5; ++i)
        run();
    // Five callbacks of 1000 samples. The total comes out exact only if the short last sub-block
    // of 232 is handed over too, and not as a full 256.
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 5000u);
    EXPECT_EQ (engine.recording.recorder.getStats().dropEvents, 0u);
    engine.recording.stop();
}

TEST (RecorderHandOff, ArmedSourcesAreMeteredPerSubBlockWithoutATake)
{
    TwoInputDevice device (1000);
    auto& engine = device.engine;
    // Sample 700 falls in the third sub-block (512 to 767) and sample 10 in the first. Both peaks
    // must therefore outlast the sub-blocks after them, and the negative one must read as 0.5.
    device.in.setSample (0, 700, -0.5f);
    device.in.setSample (1, 10, 1.0f);
    auto run = [&] { device.run(); };

    run();
    EXPECT_EQ (engine.recording.meters.blocks(), 0u) << "not armed: the callback leaves the meters alone";

    engine.recording.setArmed (true);
    run();
    EXPECT_EQ (engine.recording.meters.blocks(), 4u) << "1000 samples in sub-blocks of 256";
    EXPECT_EQ (engine.recording.meters.takePeak (0), 0.5f);
    EXPECT_EQ (engine.recording.meters.takePeak (1), 1.0f);
    // Checked after the peaks were taken: reading a peak does not reset the clip mark, which full
    // scale sets and 0.5 does not.
    EXPECT_FALSE (engine.recording.meters.clipped (0));
    EXPECT_TRUE (engine.recording.meters.clipped (1));
    EXPECT_EQ (engine.recording.meters.takePeak (2), 0.0f) << "an input the device lacks";
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 0u);
}

TEST (RecorderHandOff, PreparingAtAnotherRateEndsTheTake)
{
    TwoInputDevice device (512);
    auto& engine = device.engine;
    auto run = [&] { device.run(); };

    const auto folder = testing_support::makeTempFolder ("rate");
    std::string error;
    ASSERT_TRUE (engine.recording.start (folder.getFullPathName().toStdString(), 48000.0, "Rate",
                                         { { 128, "Main L", "L" }, { 129, "Main R", "R" } }, error))
        << error;
    for (int i = 0; i < 8; ++i)
        run();

    // Same rate, smaller block. Nothing runs between the two prepare calls, so the frame count
    // stays at 8 * 512 = 4096.
    engine.prepare (48000.0, 128, 2, 2);
    EXPECT_TRUE (engine.recording.isTakeRunning()) << "a new block size keeps the take";

    engine.prepare (96000.0, 128, 2, 2);
    EXPECT_FALSE (engine.recording.isTakeRunning());
    run();  // the device at its new rate: acknowledged, not recorded

    std::string result;
    // The take is finished off in the background, so its result is polled for, with a limit of 20
    // seconds to keep a stuck job from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! engine.recording.takeJobResult (result) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (result, "");
    EXPECT_EQ (engine.recording.takeNotice(), "The recording was stopped because the audio device changed from 48000 Hz to 96000 Hz.");
    EXPECT_EQ (engine.recording.recorder.getStats().framesCaptured, 8u * 512);
    // Must come after the wait above, since the parts folder can still be there while the job is
    // running.
    EXPECT_FALSE (folder.getChildFile (".parts").exists()) << "the halves were joined";
}
