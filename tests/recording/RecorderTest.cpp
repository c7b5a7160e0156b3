/*
 * Checks the recorder on real files: a test builds a configuration, starts a take, pushes blocks
 * as an audio callback would, stops, and reads the WAV files back. The pushed samples encode their
 * frame and slot, so a lost, shifted or swapped sample shows as a wrong value and not just as a
 * wrong length. Audio goes from pushAudio() into a ring and from there to disk through a writer,
 * which holdWriterForTesting() freezes to make stalls and timeouts repeatable. A held writer has
 * to be released before a stop that is meant to succeed. Failing drives are played by file-size
 * limits in a forked child, a small mounted drive and a folder deleted during the take.
 */
#include "recording/Recorder.h"
#include "recording/SampleConversion.h"
#include "tests/common/SmallDrive.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <unistd.h>

using namespace recording_test;

namespace
{
// Builds a valid take with one track per entry of `inputs`, in a single folder; tests then change
// single fields. Track names count positions, not inputs: { 0, 129 } gives "Track 1" and "Track
// 2", whose files appear as "01 Track 1.wav" and "02 Track 2.wav".
halvo::RecorderConfig configFor (const fs::path& folder, std::vector<int> inputs, double rate = 48000.0)
{
    halvo::RecorderConfig config;
    config.sampleRate = rate;
    config.inputs = inputs;
    for (std::size_t t = 0; t < inputs.size(); ++t)
        config.trackNames.push_back ("Track " + std::to_string (t + 1));
    config.folders = { folder };
    config.reference = "Test";
    config.date = "2024-01-02";
    config.time = "03:04:05";
    return config;
}

/** Feeds a recorder like an audio callback: every slot carries markerValue()
    of its own, so each track shows which frame and slot it recorded. */
struct Feeder
{
    // The slot buffers get their final size here, so push() only writes by index; the same block
    // length is passed on to pushAudio().
    explicit Feeder (int blockFrames) : frames (blockFrames)
    {
        for (auto& slot : storage)
            slot.resize ((std::size_t) blockFrames);
    }

    /** The next block, numbered from frame `start`. */
    void push (halvo::Recorder& recorder, std::uint64_t start, int slots = halvo::Recorder::sourceSlots)
    {
        // The table starts out null, so slots from `slots` upwards reach the recorder as missing
        // inputs. `slots` must not exceed sourceSlots, the size of both this table and the
        // storage.
        const float* table[halvo::Recorder::sourceSlots] = {};
        for (int s = 0; s < slots; ++s)
        {
            // An integer of up to 24 bits divided by 2^23 is exact in a float, so the recorder's
            // conversion gives the same integer back and the files can be compared for equality,
            // without a tolerance.
            for (int k = 0; k < frames; ++k)
                storage[(std::size_t) s][(std::size_t) k] = (float) markerValue (start + (std::uint64_t) k, s) / 8388608.0f;
            table[s] = storage[(std::size_t) s].data();
        }
        recorder.pushAudio (table, frames);
    }

    int frames;
    std::vector<float> storage[halvo::Recorder::sourceSlots];
};

// Polls `done` until it holds or `ms` milliseconds have passed. The condition is tested before the
// clock, so one that already holds succeeds even with a limit of 0. `done` runs once per round and
// may do work of its own: the deleted-folder test pushes a block from it.
bool waitFor (const std::function<bool()>& done, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** Runs `body` in a forked child and returns its exit code: for process-wide
    limits that the test process itself must keep. */
int inChild (const std::function<int()>& body)
{
    // fork() copies only the calling thread, so a body that needs a recorder has to create it
    // inside the child. _exit() leaves without the exit handlers and without flushing output
    // buffers copied from the parent a second time.
    const pid_t pid = fork();
    if (pid == 0)
        _exit (body());
    int status = 0;
    waitpid (pid, &status, 0);
    // A child killed by a signal has no exit code and is reported as 100, a value the bodies in
    // these tests do not return themselves.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 100;
}
} // namespace

TEST (Recorder, ConvertsFloatSamplesTo24BitsRoundingToEven)
{
    struct Case
    {
        float in;
        std::int32_t out;
    };
    // Full scale is 2^23 = 8388608 but the largest 24-bit value is 8388607, so 1.0 is clamped
    // while -1.0 fits. 0.99999994f scales to 8388607.5, whose even neighbour is 8388608: rounding
    // must not carry it past the limit. NaN becomes silence and is not clamped to either end.
    const Case cases[] = {
        { 0.0f, 0 },
        { 1.0f, 8388607 },
        { -1.0f, -8388608 },
        { 1.5f, 8388607 },
        { -7.0f, -8388608 },
        { 0.5f, 4194304 },
        { 0.5f / 8388608.0f, 0 },   // half a step: ties go to even
        { 1.5f / 8388608.0f, 2 },
        { -2.5f / 8388608.0f, -2 },
        { 0.99999994f, 8388607 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 8388607 },
        { -std::numeric_limits<float>::infinity(), -8388608 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (halvo::toInt24 (c.in), c.out) << c.in;
}

TEST (Recorder, BeforeAnyTakeStatsShowNothing)
{
    halvo::Recorder recorder;
    const auto stats = recorder.getStats();
    EXPECT_FALSE (stats.recording);
    EXPECT_EQ (stats.framesCaptured, 0u);
    EXPECT_EQ (stats.ringFill, 0.0f);
    EXPECT_EQ (stats.sampleRate, 48000.0);
    // Stopping without a take has nothing to wait for and counts as success.
    EXPECT_TRUE (recorder.stop (1.0));
}

TEST (Recorder, RefusesConfigurationsItCannotRecord)
{
    const auto folder = freshFolder ("config");
    struct Case
    {
        std::function<void (halvo::RecorderConfig&)> change;
        std::string error;
    };
    // Each case breaks an otherwise valid two-track configuration. The first clears the names
    // along with the inputs, so that the count mismatch of the second case is not what gets
    // reported. At 1.0e9 Hz a stereo file of 6 bytes a frame would need a byte rate of 6000000000,
    // above the 32-bit maximum of 4294967295.
    const Case cases[] = {
        { [] (auto& c) { c.inputs.clear(); c.trackNames.clear(); }, "No tracks are armed." },
        { [] (auto& c) { c.trackNames.pop_back(); }, "Track names do not match tracks." },
        { [] (auto& c) { c.fileNames = { "a.wav" }; }, "File names do not match tracks." },
        { [] (auto& c) { c.folders.clear(); }, "No recording folder set." },
        { [] (auto& c) { c.sampleRate = 0; }, "No audio device is running." },
        // Its stereo file's byte rate would wrap the header's 32-bit field.
        { [] (auto& c) { c.sampleRate = 1.0e9; }, "The audio device's sample rate is too high to record." },
        { [&] (auto& c) { c.folders = { folder / "file" / "sub" }; }, "Cannot create folder " },
        { [] (auto& c) { c.fileNames = { "missing/a.wav", "b.wav" }; }, "Cannot create " },
    };
    // A plain file in the place of a parent folder makes creating "file/sub" fail whatever the
    // user's permissions are.
    std::ofstream (folder / "file") << "not a folder";
    for (const auto& c : cases)
    {
        // A new recorder per case keeps one refused start from influencing the next.
        halvo::Recorder recorder;
        auto config = configFor (folder, { 0, 1 });
        c.change (config);
        std::string error;
        EXPECT_FALSE (recorder.start (config, error));
        // Only the beginning is compared, because some messages go on with details such as the
        // path.
        EXPECT_EQ (error.substr (0, c.error.size()), c.error);
        EXPECT_FALSE (recorder.isRecording());
    }

    // A second start must be refused without disturbing the take that is already running.
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (configFor (folder, { 0 }), error)) << error;
    EXPECT_FALSE (recorder.start (configFor (folder, { 0 }), error));
    EXPECT_EQ (error, "Already recording.");
    EXPECT_TRUE (recorder.isRecording()) << "the running take goes on";
}

TEST (Recorder, RingHoldsFourSecondsOrAtLeast32768Frames)
{
    const auto folder = freshFolder ("ring");
    // Four seconds at 48000 Hz are 192000 frames and at 96000 Hz 384000. At 8000 Hz they would be
    // only 32000, so the minimum of 32768 applies.
    for (const auto& [rate, capacity] : { std::pair<double, double> { 48000.0, 192000.0 }, { 8000.0, 32768.0 }, { 96000.0, 384000.0 } })
    {
        halvo::Recorder recorder;
        std::string error;
        ASSERT_TRUE (recorder.start (configFor (folder, { 0 }, rate), error)) << error;
        // With the writer held nothing leaves the ring, so its fill depends only on what is
        // pushed: 16 blocks of 512 are 8192 frames, which is 0.25 of the smallest ring.
        recorder.holdWriterForTesting (true);
        Feeder feeder (512);
        for (int i = 0; i < 16; ++i)
            feeder.push (recorder, (std::uint64_t) i * 512, 1);
        EXPECT_FLOAT_EQ (recorder.getStats().ringFill, (float) (16 * 512 / capacity)) << rate;
        // The writer has to run again before the stop, which otherwise could not empty the ring
        // within its limit.
        recorder.holdWriterForTesting (false);
        EXPECT_TRUE (recorder.stop (5.0));
    }
}

TEST (Recorder, RecordsEachSlotIntoItsOwnFileSampleExact)
{
    const auto folder = freshFolder ("exact");
    halvo::Recorder recorder;
    // The inputs are out of order on purpose, so a track that took its position for its slot would
    // show the wrong marker. Slot 200 is not supplied either and has to record silence like slot
    // 40.
    auto config = configFor (folder, { 0, 129, 40, 200 });
    std::string error;
    ASSERT_TRUE (recorder.start (config, error)) << error;

    // A device with two inputs: slot 40 is null, slot 129 is the main mix's right.
    Feeder feeder (333);
    const int blocks = 50;
    for (int b = 0; b < blocks; ++b)
    {
        // Feeder::push() fills slots from 0 upwards without gaps; this table needs gaps, so it is
        // built by hand from the feeder's buffers.
        const float* table[halvo::Recorder::sourceSlots] = {};
        for (int s : { 0, 1, 128, 129 })
        {
            for (int k = 0; k < 333; ++k)
                feeder.storage[(std::size_t) s][(std::size_t) k] = (float) markerValue ((std::uint64_t) (b * 333 + k), s) / 8388608.0f;
            table[s] = feeder.storage[(std::size_t) s].data();
        }
        recorder.pushAudio (table, 333);
    }
    // The files are complete only after stop() has returned true, so nothing is read before that.
    ASSERT_TRUE (recorder.stop (5.0));
    const std::uint64_t frames = 333 * blocks;
    EXPECT_EQ (recorder.getStats().framesWritten, frames);

    const std::string names[] = { "01 Track 1.wav", "02 Track 2.wav", "03 Track 3.wav", "04 Track 4.wav" };
    // The slot expected in each file, in track order; -1 stands for a track that must hold only
    // zeros.
    const int slots[] = { 0, 129, -1, -1 };
    for (int t = 0; t < 4; ++t)
    {
        const auto path = folder / names[t];
        const auto parsed = halvo::parseWav (path);
        ASSERT_TRUE (parsed.ok) << names[t];
        EXPECT_EQ (parsed.dataBytes, frames * 3);
        EXPECT_EQ (parsed.description, "Track " + std::to_string (t + 1));
        // The audio starts at byte 4096. 50 blocks of 333 frames make 16650 frames or 49950 bytes,
        // an even number, so the pad term is 0 here; an odd byte count would add 1.
        EXPECT_EQ (fs::file_size (path), 4096 + frames * 3 + (frames * 3) % 2) << "odd audio gets its pad byte";
        const auto bytes = readBytes (path);
        // The step of 97 shares no factor with the block length of 333, so the checked frames fall
        // on changing positions within the blocks.
        for (std::uint64_t f = 0; f < frames; f += 97)
            ASSERT_EQ (sampleAt (bytes, 4096, 1, f, 0), slots[t] < 0 ? 0 : markerValue (f, slots[t])) << names[t] << " frame " << f;
    }

    // Independent readers agree on the layout, the broadcast fields and the values.
    const auto info = runCommand ("sndfile-info " + quoted (folder / names[1]));
    EXPECT_NE (info.find ("Frames      : " + std::to_string (frames)), std::string::npos) << info;
    EXPECT_NE (info.find ("bext : 602"), std::string::npos) << info;
    const auto broadcast = runCommand ("sndfile-info --broadcast " + quoted (folder / names[1]));
    EXPECT_NE (broadcast.find ("Track 2"), std::string::npos) << broadcast;
    EXPECT_NE (broadcast.find ("Pondera"), std::string::npos) << broadcast;
    EXPECT_NE (broadcast.find ("2024-01-02"), std::string::npos) << broadcast;
    // The "s" suffix makes sox count samples, so this prints exactly one sample, frame 1000, as
    // text.
    const auto samples = runCommand ("sox " + quoted (folder / names[1]) + " -t dat - trim 1000s 1s");
    const auto expected = (double) markerValue (1000, 129) / 8388608.0;
    // std::to_string() writes six decimals; the first seven characters keep five of them, which
    // avoids a mismatch from rounding in the last digit.
    EXPECT_NE (samples.find (std::to_string (expected).substr (0, 7)), std::string::npos) << samples << " expected " << expected;
}

TEST (Recorder, AStalledWriterLeavesSilenceExactlyWhereTheAudioWasDropped)
{
    const auto folder = freshFolder ("stall");
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (configFor (folder, { 0, 1 }, 8000.0), error)) << error;  // a 32768-frame ring
    recorder.holdWriterForTesting (true);

    Feeder feeder (512);
    std::uint64_t frame = 0;
    // What was kept is observed block by block and not computed, because later in the test the
    // number of dropped blocks depends on how far the writer has got.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;  // [from, to) frames that reached the ring
    const auto pushBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The drop counter is compared around each push. A block counts as kept only if none
            // of its frames were dropped, which relies on the recorder taking or dropping a block
            // as a whole.
            const auto before = recorder.getStats().droppedFrames;
            feeder.push (recorder, frame, 2);
            if (recorder.getStats().droppedFrames == before)
                kept.push_back ({ frame, frame + 512 });
            frame += 512;
        }
    };
    pushBlocks (100);  // 64 blocks fill the ring, 36 are dropped
    // The ring takes 32768 / 512 = 64 blocks, so 36 of the 100 are lost. Dropped frames still
    // count as captured, which keeps the take's timeline equal to the time that passed.
    EXPECT_EQ (recorder.getStats().droppedFrames, 36u * 512);
    EXPECT_EQ (recorder.getStats().dropEvents, 36u);
    EXPECT_EQ (recorder.getStats().framesCaptured, 100u * 512);

    recorder.holdWriterForTesting (false);
    // The ring must be empty before more is pushed, or the next ten blocks could be dropped as
    // well and the two gaps would not be separated by audio.
    ASSERT_TRUE (waitFor ([&] { return recorder.getStats().ringFill == 0.0f; }, 5000));
    pushBlocks (10);
    recorder.holdWriterForTesting (true);
    // Even an empty ring takes only 64 of these 70 blocks, so a second gap is certain; its length
    // depends on how many of the previous ten were already written.
    pushBlocks (70);  // drops again, after the first gap was consumed
    recorder.holdWriterForTesting (false);
    ASSERT_TRUE (recorder.stop (5.0));

    const auto stats = recorder.getStats();
    // The silence that fills the gaps counts as written, so both counters end at 180 * 512 = 92160
    // frames.
    EXPECT_EQ (stats.framesWritten, stats.framesCaptured);
    EXPECT_EQ (stats.framesCaptured, frame);
    for (int t = 0; t < 2; ++t)
    {
        const auto path = folder / ("0" + std::to_string (t + 1) + " Track " + std::to_string (t + 1) + ".wav");
        const auto parsed = halvo::parseWav (path);
        ASSERT_EQ (parsed.dataBytes, frame * 3) << "every file holds exactly the captured frames";
        const auto bytes = readBytes (path);
        // The kept ranges are in order and do not overlap, so one cursor walks them along with the
        // frames. Frame 32767 lies in the last range of the first burst, [32256, 32768). At 32768
        // the cursor moves on to the range starting at 51200, and silence is expected until then.
        std::size_t next = 0;
        for (std::uint64_t f = 0; f < frame; ++f)
        {
            while (next < kept.size() && kept[next].second <= f)
                ++next;
            const bool wasKept = next < kept.size() && kept[next].first <= f;
            ASSERT_EQ (sampleAt (bytes, 4096, 1, f, 0), wasKept ? markerValue (f, t) : 0) << "track " << t << " frame " << f;
        }
    }
}

TEST (Recorder, StopWithADeadDeviceEndsThroughTheWatchdog)
{
    const auto folder = freshFolder ("watchdog");
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (configFor (folder, { 0 }), error)) << error;
    Feeder feeder (300);
    feeder.push (recorder, 0, 1);  // fewer than 2048 frames: the writer waits for more

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (recorder.stop (8.0));
    const auto took = std::chrono::steady_clock::now() - started;
    // No further callback arrives to acknowledge the stop, so it ends only after a wait of at
    // least 300 ms. Staying below 3 s shows that it was not the 8 s limit that ended it.
    EXPECT_GE (took, std::chrono::milliseconds (300));
    EXPECT_LT (took, std::chrono::seconds (3));
    EXPECT_FALSE (recorder.isRecording());
    // The 300 frames left in the ring are still written: 300 * 3 = 900 bytes.
    EXPECT_EQ (halvo::parseWav (folder / "01 Track 1.wav").dataBytes, 900u);
}

TEST (Recorder, AStopThatTimedOutReturnsToIdleWhenTheWriterFinishes)
{
    const auto folder = freshFolder ("timedout");
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (configFor (folder, { 0 }), error)) << error;
    Feeder feeder (512);
    feeder.push (recorder, 0, 1);
    recorder.holdWriterForTesting (true);

    // With the writer held the stop cannot complete in 50 ms. It returns false and leaves the take
    // open, so the recorder keeps refusing a new one.
    EXPECT_FALSE (recorder.stop (0.05));
    EXPECT_TRUE (recorder.isRecording());
    EXPECT_FALSE (recorder.start (configFor (folder, { 0 }), error));
    EXPECT_EQ (error, "Already recording.") << "while the writer still appends";

    // Nobody calls stop again: the writer brings the recorder back to idle.
    recorder.holdWriterForTesting (false);
    ASSERT_TRUE (waitFor ([&] { return ! recorder.isRecording(); }, 5000));
    EXPECT_FALSE (recorder.isFinishing());
    EXPECT_EQ (recorder.takesClosed(), recorder.takesStarted());
    EXPECT_EQ (halvo::parseWav (folder / "01 Track 1.wav").dataBytes, 512u * 3) << "closed with its final sizes";
    error.clear();
    // The second take goes to another folder, so the first file can be checked again afterwards
    // for being untouched.
    EXPECT_TRUE (recorder.start (configFor (folder / "next", { 0 }), error)) << error;
    EXPECT_TRUE (recorder.stop (5.0));
    EXPECT_EQ (halvo::parseWav (folder / "01 Track 1.wav").dataBytes, 512u * 3);
}

TEST (Recorder, AFailingDestinationStopsWithValidFilesAndOneMessage)
{
    // A file-size limit makes the drive "full" after so many bytes per file:
    // at a whole sample, or one or two bytes into the next (a 24-bit sample
    // is three bytes, and a full drive cuts where it likes).
    for (const rlim_t fileLimit : { rlim_t (10000), rlim_t (10001), rlim_t (10002) })
    {
        SCOPED_TRACE ("files end at " + std::to_string (fileLimit) + " bytes");
        const auto folder = freshFolder ("failing" + std::to_string (fileLimit));
        // The limit applies to every file the process writes, so it is set in a child. Assertions
        // there would not reach this process, so the child returns a number for the check that
        // failed; its files stay on disk for the parent to examine.
        const int code = inChild ([&]
        {
            // By default this signal kills the process at the limit. Ignored, it lets the write
            // fail with an error, as it would on a full drive.
            std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit { fileLimit, fileLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
            halvo::Recorder recorder;
            auto config = configFor (folder, { 0, 1 });
            config.headerSeconds = 0.01;
            std::string error;
            if (! recorder.start (config, error))
                return 1;
            Feeder feeder (512);
            for (int b = 0; b < 40; ++b)
                feeder.push (recorder, (std::uint64_t) b * 512, 2);
            if (! recorder.stop (5.0))
                return 2;
            const auto stats = recorder.getStats();
            // Both files hit the limit, yet the destination reports a single message, which names
            // the first track's file.
            if (stats.destinations.size() != 1 || stats.destinations[0].ok)
                return 3;
            if (stats.destinations[0].error != "Writing stopped on this drive (disk full or disconnected?): 01 Track 1.wav")
                return 4;
            // framesWritten follows the take and not this destination: it reaches 20480 although
            // each file ends after about 1968 frames.
            return stats.framesWritten == 40u * 512 ? 0 : 5;
        });
        ASSERT_EQ (code, 0);

        EXPECT_GT (halvo::parseWav (folder / "01 Track 1.wav").dataBytes, 0u);
        for (const auto* name : { "01 Track 1.wav", "02 Track 2.wav" })
        {
            const auto path = folder / name;
            const auto parsed = halvo::parseWav (path);
            ASSERT_TRUE (parsed.ok);
            // After the 4096 header bytes a limit of 10000 leaves 5904 bytes, exactly 1968
            // samples. With 10001 or 10002 one or two bytes of a broken sample are left over,
            // which must be gone from the end of the file.
            EXPECT_EQ (halvo::audioEnd (parsed), parsed.fileSize) << name << ": nothing after the audio";
            EXPECT_EQ (parsed.dataBytes % 3, 0u);
            const auto bytes = readBytes (path);
            const int slot = name[1] - '1';
            for (std::uint64_t f = 0; f < parsed.dataBytes / 3; ++f)
                ASSERT_EQ (sampleAt (bytes, 4096, 1, f, 0), markerValue (f, slot));
            // The headers already match the shortened audio, so the repair finds nothing to
            // change.
            EXPECT_EQ (halvo::repairWav (path).message, "already correct") << name;
        }
    }
}

TEST (Recorder, TooFewOpenFilesIsRefusedWithAClearMessage)
{
    // 130 tracks need 258 files (two a track besides the recorder's own).
    struct Case
    {
        const char* what;
        rlim_t soft, hard;
        bool starts;
        const char* error;   // when it does not start
        rlim_t softAfter;    // when it does
    };
    const Case cases[] = {
        { "the hard limit is too low", 64, 64, false,
          "The system allows only 64 open files, but 130 tracks need recording. Record fewer tracks.", 0 },
        { "the soft limit is raised to what the take needs", 64, 4096, true, "", 258 },
    };
    for (const auto& c : cases)
    {
        const auto folder = freshFolder ("nofile");
        // An unprivileged process can lower its hard limit but not raise it again, so each case
        // gets a child of its own. Code 10 means that the limit could not be set up, which is not
        // a failure of the recorder.
        const int code = inChild ([&]
        {
            rlimit limit { c.soft, c.hard };
            if (setrlimit (RLIMIT_NOFILE, &limit) != 0)
                return 10;
            halvo::Recorder recorder;
            std::vector<int> inputs (130);
            for (int i = 0; i < 130; ++i)
                inputs[(std::size_t) i] = i;
            std::string error;
            const bool started = recorder.start (configFor (folder, inputs), error);
            if (started != c.starts)
                return 1;
            if (! started)
                return error == c.error ? 0 : 2;
            // Read while the take is still open, since it is the limit during the recording that
            // counts.
            getrlimit (RLIMIT_NOFILE, &limit);
            recorder.stop (5.0);
            return limit.rlim_cur == c.softAfter ? 0 : 3;
        });
        EXPECT_EQ (code, 0) << c.what;
    }
}

TEST (Recorder, ADriveThatFillsStopsItsDestinationWithinASecondWhileTheOtherRecordsEveryFrame)
{
    // Declared before the recorder and therefore destroyed after it, so no file is open on the
    // drive when it goes.
    testing_support::SmallDrive drive (256 * 1024);
    if (! drive.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small drive (" << drive.why << ")";

    const auto roomy = freshFolder ("roomy");
    const auto full = drive.path() / "take";
    auto config = configFor (full, { 0, 1 });
    // The order of the folders is the order of the destinations in the stats: index 0 is the small
    // drive, index 1 the roomy one.
    config.folders.push_back (roomy);
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (config, error)) << error;

    // Pushed at the pace of a device: the drive holds about 0.9 s of the two
    // tracks, and the recorder must say so within about a second of that.
    Feeder feeder (480);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t pushed = 0;
    double failedAfter = -1.0;
    while (pushed < 48000u * 4)
    {
        feeder.push (recorder, pushed, 2);
        pushed += 480;
        // Sleeping until a time counted from the start keeps delays from adding up. The
        // multiplication comes first because 480 / 48000 would be 0 in integers; this way 480
        // frames give 10000 microseconds.
        std::this_thread::sleep_until (started + std::chrono::microseconds (pushed * 1000000 / 48000));
        if (failedAfter < 0 && ! recorder.getStats().destinations[0].ok)
            failedAfter = (double) pushed / 48000.0;
    }
    ASSERT_TRUE (recorder.stop (10.0));

    const auto stats = recorder.getStats();
    ASSERT_EQ (stats.destinations.size(), 2u);
    const auto& failed = stats.destinations[0];
    EXPECT_FALSE (failed.ok);
    EXPECT_EQ (failed.errorCode, ENOSPC) << failed.error;
    EXPECT_TRUE (stats.destinations[1].ok) << stats.destinations[1].error;
    // 256 KB hold 2 × 3-byte tracks for at most 43690 frames (0.91 s).
    const double fullAt = 256.0 * 1024 / 6 / 48000.0;
    // The calculated time is an upper bound, as headers and the file system take some of the space
    // too. The failure is looked for once per block, which makes the measured time exact to 10 ms.
    ASSERT_GT (failedAfter, 0.0);
    std::cout << "[ measured ] drive full after at most " << fullAt << " s of audio, the failure shown after " << failedAfter << " s\n";
    EXPECT_LT (failedAfter - fullAt, 1.0) << "noticed " << failedAfter << " s into the take, the drive was full at " << fullAt;
    EXPECT_GT (failed.framesKept, 0u);
    EXPECT_LT ((double) failed.framesKept / 48000.0, fullAt);

    // What the full drive kept is a valid file holding exactly what it says;
    // the other destination holds the whole take.
    for (const auto* name : { "01 Track 1.wav", "02 Track 2.wav" })
    {
        const auto kept = halvo::parseWav (full / name);
        ASSERT_TRUE (kept.ok) << name;
        EXPECT_LE (kept.dataOffset + kept.dataBytes, kept.fileSize) << name;
        // framesKept is one number for the whole destination, so a single track may hold more than
        // that but not less.
        EXPECT_GE (kept.dataBytes / 3, failed.framesKept) << name;
        const auto whole = halvo::parseWav (roomy / name);
        ASSERT_TRUE (whole.ok) << name;
        EXPECT_EQ (whole.dataBytes / 3, pushed) << name;
        const auto bytes = readBytes (full / name);
        const int slot = name[1] - '1';
        for (std::uint64_t f = 0; f < failed.framesKept; f += 997)
            ASSERT_EQ (sampleAt (bytes, kept.dataOffset, 1, f, 0), markerValue (f, slot)) << name << " frame " << f;
    }
}

TEST (Recorder, AFolderDeletedUnderTheTakeIsReportedAsGone)
{
    const auto folder = freshFolder ("deleted");
    halvo::Recorder recorder;
    std::string error;
    ASSERT_TRUE (recorder.start (configFor (folder, { 0 }), error)) << error;
    Feeder feeder (512);
    feeder.push (recorder, 0, 1);
    // Linux lets an open file be written after its name is removed, so writing alone need not
    // fail. Audio keeps coming below until the recorder notices the loss.
    fs::remove_all (folder);
    std::uint64_t pushed = 512;
    EXPECT_TRUE (waitFor ([&]
    {
        feeder.push (recorder, pushed, 1);
        pushed += 512;
        return ! recorder.getStats().destinations[0].ok;
    }, 3000));
    ASSERT_TRUE (recorder.stop (5.0));
    const auto status = recorder.getStats().destinations[0];
    EXPECT_EQ (status.errorCode, ENOENT);
    EXPECT_EQ (status.error, "The recording's files were deleted: 01 Track 1.wav");
}
