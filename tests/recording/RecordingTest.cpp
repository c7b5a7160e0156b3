/*
 * Tests the control layer above the recorder: starting a take from a source list, markers, stops,
 * and the background jobs that join left and right halves into stereo files. During a take the
 * main mix and stereo channels are recorded as mono files in ".parts"; the finishing job joins
 * them into the take folder and removes ".parts" when it succeeds. Most tests run a simulated
 * device, stop, wait for the jobs and compare files, track list and summary text. The rest
 * interrupt that path with a held writer, a lost device, a changed rate or a full drive, where the
 * recorded audio has to stay readable and the reports true.
 */
#include "recording/Recording.h"
#include "recording/StereoJoin.h"
#include "recording/TrackNames.h"
#include "tests/common/SmallDrive.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

using namespace recording_test;
using cindral::Recording;
using cindral::RecordSourceList;

namespace
{
/** Audio callbacks for a device with `inputs` inputs: every slot carries its
    own recognisable signal, the main mix in slots 128 and 129. */
struct Device
{
    // All slots are given room for 256 frames, the block length that run() uses throughout.
    explicit Device (int inputCount) : inputs (inputCount)
    {
        for (auto& slot : storage)
            slot.resize (256);
    }

    // Delivers blocks as fast as it can, without the pace of a real device. The frame counter goes
    // on from one call to the next, so the expected marker values match only if the device is
    // created together with the take.
    void run (Recording& recording, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const float* table[halvo::Recorder::sourceSlots] = {};
            for (int s = 0; s < halvo::Recorder::sourceSlots; ++s)
            {
                // Inputs the device does not have stay null, while the main mix from slot 128 on
                // is supplied for a device of any size.
                if (s >= inputs && s < 128)
                    continue;
                for (std::uint64_t k = 0; k < 256; ++k)
                    storage[(std::size_t) s][k] = (float) markerValue (frame + k, s) / 8388608.0f;
                table[s] = storage[(std::size_t) s].data();
            }
            // A stopped take still counts as recording until its writer is done, so callbacks
            // after the stop get through and can acknowledge it. The frame counter advances either
            // way, as time does.
            if (recording.isRecording())
                recording.pushAudio (table, 256);
            frame += 256;
        }
    }

    int inputs;
    std::uint64_t frame = 0;
    std::vector<float> storage[halvo::Recorder::sourceSlots];
};

// Collects the result of the background jobs, which is empty when they succeeded. A timeout comes
// back as a text of its own, so a comparison with the expected result fails and shows why.
std::string waitForJobs (Recording& recording)
{
    std::string result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! recording.takeJobResult (result))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return "jobs did not finish";
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return result;
}

std::string fileText (const fs::path& path)
{
    // Binary mode keeps line ends and tabs as they are, so the text can be compared byte for byte.
    std::ifstream in (path, std::ios::binary);
    return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

/** Checks a finished stereo file against the slots it recorded. */
void expectPair (const fs::path& path, int leftSlot, int rightSlot, std::uint64_t frames)
{
    // An ASSERT in a helper leaves only the helper: the test is marked as failed but its next
    // statement still runs.
    const auto parsed = halvo::parseWav (path);
    ASSERT_TRUE (parsed.ok) << path;
    ASSERT_EQ (parsed.channels, 2);
    // A frame holds two 3-byte samples, so 6 bytes; 40 blocks of 256 frames make 61440 bytes.
    ASSERT_EQ (parsed.dataBytes, frames * 6);
    const auto bytes = readBytes (path);
    for (std::uint64_t f = 0; f < frames; f += 61)
    {
        ASSERT_EQ (sampleAt (bytes, parsed.dataOffset, 2, f, 0), markerValue (f, leftSlot));
        ASSERT_EQ (sampleAt (bytes, parsed.dataOffset, 2, f, 1), markerValue (f, rightSlot));
    }
}

struct Fixture : ::testing::Test
{
    // The name of the track list is a process-wide setting reached through a reference, so it has
    // to be set before a take is started.
    void SetUp() override { halvo::trackMapFileName() = "Pondera Tracks.txt"; }
    fs::path root = freshFolder ("recording");
};
} // namespace

using RecordingControl = Fixture;

TEST_F (RecordingControl, AMainOnlyTakeEndsAsOneStereoFile)
{
    Recording recording;
    RecordSourceList sources (2);
    sources.addMainMix();
    const auto take = root / "Service 2024-03-10 09-30";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "Service", sources.sources(), error)) << error;
    // The halves and the track list exist as soon as the take has started. The list already names
    // the stereo file that will come out of the join.
    EXPECT_TRUE (fs::exists (take / ".parts" / "01 Main L.wav"));
    EXPECT_EQ (fileText (take / "Pondera Tracks.txt"),
               std::string (halvo::trackMapHeader()) + "\n01 Main.wav\t0,0\tMain\tstereo\n");

    Device device (2);
    device.run (recording, 40);
    recording.stop();
    EXPECT_EQ (waitForJobs (recording), "");

    // 40 blocks give 10240 frames, with the left channel from slot 128 and the right one from 129.
    expectPair (take / "01 Main.wav", 128, 129, 40 * 256);
    EXPECT_FALSE (fs::exists (take / ".parts"));
    const auto parsed = halvo::parseWav (take / "01 Main.wav");
    EXPECT_EQ (parsed.description, "Main");
    const auto broadcast = runCommand ("sndfile-info --broadcast " + quoted (take / "01 Main.wav"));
    EXPECT_NE (broadcast.find ("Service"), std::string::npos) << broadcast;
    // sox takes the left channel from the left half.
    const auto left = runCommand ("sox " + quoted (take / "01 Main.wav") + " -n remix 1 trim 0s 1s stat");
    EXPECT_NE (left.find ("Maximum amplitude:     0.000015"), std::string::npos) << left;  // (0*16+129)/2^23
}

TEST_F (RecordingControl, StereoChannelsPairUpAndAChannelMissingAnInputStaysMono)
{
    RecordSourceList sources (6);
    sources.addMainMix();
    // The first source to claim an input keeps it. Main gives two tracks, Keys takes inputs 2 and
    // 3, Vox input 0 and Gtr input 5, which makes six. Kick is left out, and so is the unnamed
    // channel on input 3, already in use as the right side of Keys.
    sources.addChannel (2, true, "Keys");
    sources.addChannel (0, false, RecordSourceList::channelTrackName ("  Vox ", 1));
    sources.addChannel (0, false, "Kick");  // input 0 is taken already
    sources.addChannel (5, true, "Gtr");    // input 6 is beyond the device
    sources.addChannel (3, false, RecordSourceList::channelTrackName ("", 7));
    ASSERT_EQ (sources.sources().size(), 6u);
    // With its right input missing the channel keeps the "L" in its name but has no stereo tag, so
    // no join is attempted for it.
    EXPECT_EQ (sources.sources()[5].name, "Gtr L");
    EXPECT_EQ (sources.sources()[5].tag, "");
    EXPECT_EQ (RecordSourceList::channelTrackName ("", 7), "Ch 7");

    Recording recording;
    const auto take = root / "Band";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "Band", sources.sources(), error)) << error;
    // Inputs are listed counting from 1, so Keys on 2 and 3 becomes "3,4". File numbers count
    // recorded tracks and a stereo file takes the number of its left half: Main uses 01 and 02,
    // Keys 03 and 04, which leaves 05 for Vox.
    EXPECT_EQ (fileText (take / "Pondera Tracks.txt"),
               std::string (halvo::trackMapHeader()) + "\n"
               "01 Main.wav\t0,0\tMain\tstereo\n"
               "03 Keys.wav\t3,4\tKeys\tstereo\n"
               "05 Vox.wav\t1\tVox\n"
               "06 Gtr L.wav\t6\tGtr L\n");

    Device device (6);
    device.run (recording, 30);
    recording.stop();
    EXPECT_EQ (waitForJobs (recording), "");
    expectPair (take / "03 Keys.wav", 2, 3, 30 * 256);
    EXPECT_EQ (halvo::parseWav (take / "05 Vox.wav").channels, 1);
    EXPECT_EQ (halvo::parseWav (take / "06 Gtr L.wav").dataBytes, 30u * 256 * 3);
    EXPECT_FALSE (fs::exists (take / ".parts"));
}

TEST_F (RecordingControl, MarkersCountDroppedAudioAndLandInEveryFile)
{
    Recording recording;
    // A marker without a running take is ignored; the list is still empty after the start.
    recording.addMarker ("Before");
    RecordSourceList sources (2);
    sources.addMainMix();
    sources.addChannel (0, false, "Vox");
    const auto take = root / "Marked";
    std::string error;
    ASSERT_TRUE (recording.start (take, 8000.0, "Marked", sources.sources(), error)) << error;
    EXPECT_TRUE (recording.markers.empty());

    Device device (2);
    // Held before any audio arrives, so the ring fills from empty and the number of dropped blocks
    // is known: 130 - 128 = 2, or 512 frames.
    recording.recorder.holdWriterForTesting (true);
    device.run (recording, 130);  // 128 blocks fill the 32768-frame ring; 2 are dropped
    EXPECT_EQ (recording.recorder.getStats().droppedFrames, 512u);
    // Set while the writer is still held, so the position must come from the captured frames and
    // not from the written ones.
    recording.addMarker ("Sermon \"One\"");
    recording.recorder.holdWriterForTesting (false);
    device.run (recording, 10);
    recording.stop();
    EXPECT_EQ (waitForJobs (recording), "");

    ASSERT_EQ (recording.markers.size(), 1u);
    EXPECT_EQ (recording.markers[0].frame, 130u * 256);
    // 33280 frames at 8000 Hz are 4.16 s, shown as 04.1 because the tenths are cut off and not
    // rounded. Quotes inside the name are doubled, as CSV requires.
    EXPECT_EQ (fileText (take / "Markers.csv"), "Marker,Time,Samples\n\"Sermon \"\"One\"\"\",0:00:04.1,33280\n");
    for (const auto* name : { "01 Main.wav", "03 Vox.wav" })
    {
        const auto info = runCommand ("sndfile-info " + quoted (take / name));
        EXPECT_NE (info.find ("Pos : 33280"), std::string::npos) << info;
        EXPECT_NE (info.find ("labl : 1 : Sermon \"One\""), std::string::npos) << info;
        // 140 blocks of 256 are 35840 frames: the dropped stretch is present as silence, so the
        // marker sits at the right place in every file.
        EXPECT_NE (info.find ("Frames      : 35840"), std::string::npos) << info;
    }
}

TEST_F (RecordingControl, ClosingWhileRecordingLeavesPartsThatTheNextStartFinishes)
{
    const auto take = root / "Interrupted";
    {
        // The take is not stopped. The end of this scope destroys the recording while it runs, as
        // closing the program would.
        Recording recording;
        RecordSourceList sources (2);
        sources.addMainMix();
        std::string error;
        ASSERT_TRUE (recording.start (take, 48000.0, "S", sources.sources(), error)) << error;
        Device device (2);
        device.run (recording, 20);
        recording.addMarker ("Prayer");
    }
    EXPECT_TRUE (fs::exists (take / ".parts" / "01 Main L.wav"));
    EXPECT_TRUE (fs::exists (take / ".parts" / "02 Main R.wav"));
    EXPECT_FALSE (fs::exists (take / "01 Main.wav"));

    Recording next;
    // This object is given nothing but the folder, so the marker found in the joined file must
    // have been kept on disk by the first one.
    next.finishLater (take.string());
    EXPECT_EQ (waitForJobs (next), "");
    expectPair (take / "01 Main.wav", 128, 129, 20 * 256);
    EXPECT_FALSE (fs::exists (take / ".parts"));
    EXPECT_NE (runCommand ("sndfile-info " + quoted (take / "01 Main.wav")).find ("labl : 1 : Prayer"), std::string::npos);
}

/** Waits, reading nothing of the recording's reports, until `done` holds. */
bool eventually (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

TEST_F (RecordingControl, AStopThatOutlastsItsLimitFinishesOnlyOnceTheWriterIsDone)
{
    Recording recording;
    // Far below what the held writer needs, so stop() returns with the take unfinished.
    recording.stopTimeoutSeconds = 0.05;
    RecordSourceList sources (2);
    sources.addMainMix();
    const auto take = root / "Slow";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "S", sources.sources(), error)) << error;
    Device device (2);
    device.run (recording, 20);
    recording.recorder.holdWriterForTesting (true);

    recording.stop();
    // Two states that usually end together are apart here: for the user the take is over, while
    // the recorder still has files open and refuses a new start.
    EXPECT_TRUE (recording.isStillFinishing());
    EXPECT_FALSE (recording.isTakeRunning());
    // The finishing job is under way and waits for the writer.
    ASSERT_TRUE (eventually ([&] { return ! recording.currentJobTitle().empty(); }));
    EXPECT_FALSE (fs::exists (take / "01 Main.wav")) << "nothing is joined while the writer still appends";
    EXPECT_TRUE (fs::exists (take / ".parts" / "01 Main L.wav"));
    EXPECT_FALSE (recording.start (root / "Other", 48000.0, "S", sources.sources(), error));
    EXPECT_EQ (error, "Already recording.");

    // Nobody polls, reads the notice or collects the job's result: the take is
    // finished all the same once the writer has closed its files.
    recording.recorder.holdWriterForTesting (false);
    // Both conditions are needed: the folder can be gone a moment before the job itself has ended.
    ASSERT_TRUE (eventually ([&] { return ! fs::exists (take / ".parts") && ! recording.busy.load(); }));
    EXPECT_FALSE (recording.isStillFinishing());
    EXPECT_FALSE (recording.isRecording()) << "the recorder is idle by itself";
    expectPair (take / "01 Main.wav", 128, 129, 20 * 256);
    // The stop that ran over its limit leaves a notice, although the take was completed in the
    // end.
    EXPECT_NE (recording.takeNotice(), "");
    EXPECT_EQ (waitForJobs (recording), "");

    error.clear();
    EXPECT_TRUE (recording.start (root / "Again", 48000.0, "S", sources.sources(), error)) << error;
    // The second take gets no audio at all and must still finish without an error.
    recording.stop();
    EXPECT_EQ (waitForJobs (recording), "");
}

TEST_F (RecordingControl, ANewDeviceRateStopsTheTakeWithoutWaitingForTheWriter)
{
    Recording recording;
    RecordSourceList sources (2);
    sources.addMainMix();
    std::string error;
    ASSERT_TRUE (recording.start (root / "Rate", 48000.0, "S", sources.sources(), error)) << error;
    Device device (2);
    device.run (recording, 12);
    recording.deviceRateChanged (48000.0);
    EXPECT_TRUE (recording.isTakeRunning()) << "the same rate keeps the take";

    // The device restarts at the new rate: its first callbacks acknowledge the
    // stop and none of their audio reaches the files.
    const auto before = std::chrono::steady_clock::now();
    recording.deviceRateChanged (44100.0);
    // The time limit is shorter than the 300 ms or more that a stop waits when no callback
    // acknowledges it, so the call cannot have waited for either the device or the writer.
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::milliseconds (250));
    EXPECT_FALSE (recording.isTakeRunning());
    device.run (recording, 4);
    std::string ignored;
    // From the user's view the take has ended, so saving and markers are refused even while the
    // writer is finishing.
    EXPECT_FALSE (recording.save (ignored));
    recording.addMarker ("too late");
    EXPECT_TRUE (recording.markers.empty());

    ASSERT_TRUE (eventually ([&] { return fs::exists (root / "Rate" / "01 Main.wav") && ! recording.busy.load(); }));
    EXPECT_EQ (recording.takeNotice(), "The recording was stopped because the audio device changed from 48000 Hz to 44100 Hz.");
    EXPECT_EQ (waitForJobs (recording), "");
    // Only the 12 blocks from before the change are in the file, 3072 frames; the four that came
    // after it are not.
    expectPair (root / "Rate" / "01 Main.wav", 128, 129, 12 * 256);
    EXPECT_FALSE (fs::exists (root / "Rate" / ".parts"));
}

TEST_F (RecordingControl, ATakeWhoseDeviceWentEndsWithoutWaitingForTheDriveAndIsFinishedByItsJob)
{
    Recording recording;
    RecordSourceList sources (2);
    sources.addMainMix();
    sources.addChannel (0, false, "Pastor");
    const auto take = root / "Lost";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "S", sources.sources(), error)) << error;
    Device device (2);
    device.run (recording, 16);

    // The device is gone, so no callback will ever acknowledge the stop, and
    // the drive is stalled too: a wait for the writer would hold the caller
    // for the whole stop limit.
    recording.recorder.holdWriterForTesting (true);
    recording.stopWithoutDevice();
    EXPECT_FALSE (recording.isTakeRunning());
    EXPECT_TRUE (recording.recorder.isFinishing()) << "the caller did not wait for the writer";
    EXPECT_EQ (recording.takeNotice(), "") << "the loss is told by whoever saw it, not as a slow drive";
    recording.stopWithoutDevice();   // a second stop changes nothing

    recording.recorder.holdWriterForTesting (false);
    // The job waits for the released writer and then joins the files; no further call on the
    // recording is needed for that.
    ASSERT_TRUE (eventually ([&] { return ! fs::exists (take / ".parts") && ! recording.busy.load(); }));
    EXPECT_EQ (waitForJobs (recording), "");
    EXPECT_FALSE (recording.isRecording());
    expectPair (take / "01 Main.wav", 128, 129, 16 * 256);
    // Main's two halves take numbers 01 and 02, so the mono channel is 03. It holds 16 * 256 =
    // 4096 frames.
    const auto pastor = halvo::parseWav (take / "03 Pastor.wav");
    ASSERT_TRUE (pastor.ok);
    EXPECT_EQ (pastor.dataBytes, 16u * 256u * 3u);
}

TEST_F (RecordingControl, RefusesWhatItCannotRecord)
{
    Recording recording;
    std::string error;
    EXPECT_FALSE (recording.save (error));
    EXPECT_EQ (error, "Not recording.");
    // The rate and the source list are each broken with the other one valid, so each message can
    // be tied to its cause.
    EXPECT_FALSE (recording.start (root / "x", 0.0, "S", { { 0, "A", "" } }, error));
    EXPECT_EQ (error, "No audio device is running.");
    EXPECT_FALSE (recording.start (root / "x", 48000.0, "S", {}, error));
    EXPECT_EQ (error, "Nothing to record.");
    std::ofstream (root / "file") << "x";
    EXPECT_FALSE (recording.start (root / "file" / "take", 48000.0, "S", { { 0, "A", "" } }, error));
    // rfind() with position 0 tests for a prefix; the rest of the message depends on the path and
    // the system.
    EXPECT_EQ (error.rfind ("Cannot create the recording folder: ", 0), 0u) << error;
}

TEST_F (RecordingControl, SavesDuringTheTakeAndAFailedFinishKeepsTheHalves)
{
    Recording recording;
    RecordSourceList sources (4);
    sources.addMainMix();
    sources.addChannel (0, false, "Vox");
    const auto take = root / "Saved";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "S", sources.sources(), error)) << error;
    Device device (4);
    device.run (recording, 40);
    // Saving can only include what has reached the files, so the ring must be empty first.
    ASSERT_TRUE (eventually ([&] { return recording.recorder.getStats().ringFill == 0.0f; })) << "the writer took every block";
    ASSERT_TRUE (recording.save (error));
    EXPECT_EQ (waitForJobs (recording), "");
    // Saving leaves a joined stereo file in the take folder while the halves go on growing.
    const auto live = halvo::parseWav (take / "01 Main.wav");
    EXPECT_EQ (live.channels, 2);

    // A job ahead of the finishing job holds it back while the stereo file's
    // place is taken by a folder: the finish must fail and keep the halves.
    std::atomic<bool> release { false };
    // Jobs run one after the other, so this one keeps the finishing job waiting. It refers to
    // `release` on this stack frame and has to end before the test does, which waitForJobs() below
    // sees to. Its empty result adds nothing to the summary.
    recording.queueJob ("hold", [&] (std::atomic<bool>*, std::atomic<double>*)
    {
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return std::string();
    });
    device.run (recording, 10);
    recording.stop();
    fs::remove (take / "01 Main.wav");
    // A folder that is not empty can neither be overwritten by a file nor removed by a plain
    // delete, so writing the stereo file fails for certain.
    fs::create_directories (take / "01 Main.wav" / "blocker");
    release = true;
    // The result is compared in full: it has to name the pair and the file, and say where the
    // audio still is.
    const auto result = waitForJobs (recording);
    EXPECT_EQ (result, "Some files of the recording could not be finished:\n"
                       "Main: cannot write 01 Main.wav\n"
                       "Nothing is lost: the left and right recordings are kept in the \".parts\" folder.");
    EXPECT_TRUE (fs::exists (take / ".parts" / "01 Main L.wav"));
    EXPECT_TRUE (fs::exists (take / ".parts" / "02 Main R.wav"));
}

namespace
{
/** Every file left in a take folder that a strict WAV reader would refuse:
    not a WAV, empty, audio running past the end, bytes after the audio that
    are not whole known chunks, or a temporary file. */
std::vector<std::string> invalidFilesIn (const fs::path& take, int& wavFiles)
{
    std::vector<std::string> problems;
    // Set to 0 here because callers use the same variable for several folders. The count includes
    // files that turn out invalid, as well as those in ".parts".
    wavFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator (take))
    {
        if (! entry.is_regular_file())
            continue;
        const auto& path = entry.path();
        const auto name = fs::relative (path, take).string();
        // This is the ending of a single temporary file; the ".parts" folder was passed over
        // above, not being a regular file.
        if (path.extension() == ".part")
        {
            problems.push_back (name + ": a temporary file");
            continue;
        }
        if (path.extension() != ".wav")
            continue;
        ++wavFiles;
        const auto parsed = halvo::parseWav (path);
        // The order matters: an empty file gets its own message before the general parse error,
        // and the bytes after the audio are looked at only once the audio is known to end inside
        // the file.
        if (fs::file_size (path) == 0)
            problems.push_back (name + ": 0 bytes");
        else if (! parsed.ok)
            problems.push_back (name + ": " + parsed.error);
        else if (halvo::audioEnd (parsed) > parsed.fileSize)
            problems.push_back (name + ": the audio runs past the end of the file");
        else if (halvo::audioEnd (parsed) < parsed.fileSize
                 && ! halvo::trailingChunksValid (path, halvo::audioEnd (parsed), parsed.fileSize))
            problems.push_back (name + ": unexpected bytes after the audio");
    }
    return problems;
}
} // namespace

TEST_F (RecordingControl, AFullDriveLeavesOnlyValidFilesMainReadableAndASummaryThatCountsThem)
{
    // Declared first so that it is destroyed last: both recordings below must have closed their
    // files before the drive goes away.
    testing_support::SmallDrive drive (768 * 1024);
    if (! drive.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small drive (" << drive.why << ")";

    Recording recording;
    RecordSourceList sources (4);
    sources.addMainMix();
    for (int i = 0; i < 4; ++i)
        sources.addChannel (i, false, "Input " + std::to_string (i + 1));
    const auto take = drive.path() / "Full";
    std::string error;
    ASSERT_TRUE (recording.start (take, 48000.0, "Full", sources.sources(), error)) << error;

    // Six 24-bit tracks fill 768 KB in under a second of audio; the take goes
    // on for 2.7 s, with a marker on the way.
    Device device (4);
    // Six tracks need 864000 bytes a second, so 768 KB last about 0.91 s. The marker at 25600
    // frames, or 0.53 s, lies before that point. The 128000 frames of the whole take fit into the
    // 192000-frame ring, so none are dropped even though they are pushed at full speed.
    device.run (recording, 100);
    recording.addMarker ("Sermon");
    device.run (recording, 400);
    ASSERT_TRUE (eventually ([&] { return ! recording.recorder.getStats().destinations[0].ok; })) << "the drive filled";
    recording.stop();
    const auto result = waitForJobs (recording);
    // The number of frames the take holds on this drive; the audio checks below go up to there.
    const auto kept = recording.recorder.getStats().destinations[0].framesKept;
    ASSERT_GT (kept, 0u);

    int files = 0;
    const auto problems = invalidFilesIn (take, files);
    std::string listed;
    for (const auto& p : problems)
        listed += "\n  " + p;
    std::cout << "[ measured ] " << files << " WAV files in the take, " << problems.size() << " invalid" << listed
              << "\n[ measured ] summary:\n" << result << "\n";
    EXPECT_TRUE (problems.empty()) << listed;

    // Main's audio up to the failure is readable: one stereo file, or its
    // two mono halves that the summary names.
    const auto stereo = take / "01 Main.wav";
    // Both outcomes are valid, depending on whether the space left is enough for the join. What
    // may not happen is that neither form of the main mix can be read.
    if (fs::exists (stereo))
    {
        expectPair (stereo, 128, 129, kept);
    }
    else
    {
        for (const auto& [name, slot] : { std::pair<const char*, int> { "01 Main L.wav", 128 }, { "02 Main R.wav", 129 } })
        {
            const auto half = take / ".parts" / name;
            const auto parsed = halvo::parseWav (half);
            ASSERT_TRUE (parsed.ok) << name;
            // One half may have got further than the other before the drive filled; the count is
            // what both are sure to have.
            ASSERT_GE (parsed.dataBytes / 3, kept) << name;
            const auto bytes = readBytes (half);
            for (std::uint64_t f = 0; f < kept; f += 997)
                ASSERT_EQ (sampleAt (bytes, parsed.dataOffset, 1, f, 0), markerValue (f, slot)) << name << " frame " << f;
            EXPECT_NE (result.find (name), std::string::npos) << "the summary names " << name << ":\n" << result;
        }
        EXPECT_NE (result.find ("\".parts\""), std::string::npos) << result;
    }

    // The summary counts the files the take is kept as, and its sentences
    // end before the next begins.
    EXPECT_NE (result.find ("of each of the " + std::to_string (files) + " files was not written"), std::string::npos) << result;
    // The character after ".wav " is checked for a digit, which would be the number that opens a
    // new sentence straight after a file name. At the very end of the text the index equals the
    // length, where std::string gives a null character, so the access is valid.
    for (auto at = result.find (".wav "); at != std::string::npos; at = result.find (".wav ", at + 1))
        EXPECT_FALSE (std::isdigit ((unsigned char) result[at + 5])) << "a file name runs into the next sentence:\n" << result;
    // Audio is missing here, so the reassuring sentence of a failed join must not appear.
    EXPECT_EQ (result.find ("Nothing is lost"), std::string::npos) << result;

    // Finished again at a later start, on the drive still full: the join
    // fails and leaves nothing half-made behind.
    Recording next;
    next.finishLater (take.string());
    const auto later = waitForJobs (next);
    EXPECT_EQ (later.rfind ("Not enough free disk space to make the stereo files", 0), 0u) << later;
    const auto afterwards = invalidFilesIn (take, files);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (afterwards.empty()) << afterwards.front();

    // A take started on the full drive is refused, and the track file whose
    // header found no room does not stay.
    const auto refused = drive.path() / "Refused";
    EXPECT_FALSE (next.start (refused, 48000.0, "Full", sources.sources(), error));
    EXPECT_EQ (error.rfind ("Cannot write header to ", 0), 0u) << error;
    // The message begins with the failed step and ends with the reason, with a path in between; ":
    // the drive is full." is 20 characters long.
    EXPECT_EQ (error.substr (error.size() - 20), ": the drive is full.") << error;
    if (fs::exists (refused))
    {
        const auto leftBehind = invalidFilesIn (refused, files);
        EXPECT_TRUE (leftBehind.empty()) << leftBehind.front();
    }
}

namespace
{
/** The positions of the cue points a file holds after its audio. */
std::vector<std::uint64_t> cuePositions (const fs::path& path)
{
    // Walks the chunks after the audio until it meets "cue ". A file that cannot be parsed and a
    // file without markers both give an empty list.
    std::vector<std::uint64_t> positions;
    const auto parsed = halvo::parseWav (path);
    if (! parsed.ok)
        return positions;
    const auto bytes = readBytes (path);
    // A chunk starts with a 4-byte name and a 4-byte size. Asking for 12 bytes makes sure that the
    // count of cue points at offset 8 can be read too.
    for (auto at = halvo::audioEnd (parsed); at + 12 <= bytes.size();)
    {
        const auto size = u32At (bytes, at + 4);
        if (textAt (bytes, at, 4) == "cue ")
        {
            // Entries are 24 bytes long, start at offset 12 and hold their position 4 bytes in, so
            // the second one is read at offset 40. The second condition stops at the end of the
            // file even if the count promises more.
            for (std::uint32_t i = 0; i < u32At (bytes, at + 8) && at + 12 + 24 * (i + 1) <= bytes.size(); ++i)
                positions.push_back (u32At (bytes, at + 12 + 24 * i + 4));
            break;
        }
        // Chunks begin at even offsets: one with 29 bytes of content takes 8 + 29 + 1 = 38 bytes.
        at += 8 + size + (size & 1);
    }
    return positions;
}
} // namespace

TEST_F (RecordingControl, MarkersOnAFillingDriveStayInsideTheAudioAndTheIndexNamesOnlyFilesThatAreThere)
{
    struct Case
    {
        const char* what;
        bool roomComesBack;   ///< a file of others on the drive is deleted once the take's writing stopped
    };
    for (const auto& c : { Case { "the drive stays full", false }, Case { "some room comes back before the stop", true } })
    {
        SCOPED_TRACE (c.what);
        testing_support::SmallDrive drive (768 * 1024);
        if (! drive.mounted())
            GTEST_SKIP() << "this machine does not let the test mount a small drive (" << drive.why << ")";
        const auto other = drive.path() / "other.bin";
        // This file takes 96 KB of the drive from the start, room that can be given back later
        // without touching the take.
        std::ofstream (other, std::ios::binary) << std::string (96 * 1024, 'x');

        Recording recording;
        RecordSourceList sources (4);
        sources.addMainMix();
        for (int i = 0; i < 4; ++i)
            sources.addChannel (i, false, "Input " + std::to_string (i + 1));
        const auto take = drive.path() / "Marked";
        std::string error;
        ASSERT_TRUE (recording.start (take, 48000.0, "Marked", sources.sources(), error)) << error;

        // Markers before the drive fills and after it: the later ones were
        // taken at times the files never reach.
        Device device (4);
        // The first two markers are at 2560 and 5120 frames. At 18 bytes per frame the remaining
        // 672 KB hold at most 38229 frames, so the markers at 56320 and 81920 lie beyond any audio
        // on the drive.
        device.run (recording, 10);
        recording.addMarker ("Welcome");
        device.run (recording, 10);
        recording.addMarker ("Hymn");
        device.run (recording, 200);
        // The failure must have been noticed before the room comes back, or the recorder could
        // simply go on writing into it.
        ASSERT_TRUE (eventually ([&] { return ! recording.recorder.getStats().destinations[0].ok; })) << "the drive filled";
        recording.addMarker ("Sermon");
        device.run (recording, 100);
        recording.addMarker ("Blessing");
        device.run (recording, 20);
        // The freed space serves the finishing job, which can then write markers or joined files;
        // the tracks themselves had already ended.
        if (c.roomComesBack)
            fs::remove (other);
        recording.stop();
        const auto result = waitForJobs (recording);
        std::cout << "[ measured ] " << c.what << ", summary:\n" << result << "\n";

        int pointsPast = 0, points = 0;
        // Looks only at the take folder itself. Halves left in ".parts" are covered by the check
        // for their sentence in the summary.
        for (const auto& entry : fs::directory_iterator (take))
        {
            if (entry.path().extension() != ".wav")
                continue;
            const auto name = entry.path().filename().string();
            const auto parsed = halvo::parseWav (entry.path());
            ASSERT_TRUE (parsed.ok) << name;
            // Mono and stereo files are mixed here, so the length is divided by the file's own
            // channel count: 3 or 6 bytes per frame.
            const auto frames = parsed.dataBytes / ((std::uint64_t) parsed.channels * 3);
            const auto cues = cuePositions (entry.path());
            for (const auto position : cues)
            {
                ++points;
                pointsPast += position > frames ? 1 : 0;
                // A marker exactly at the end of the audio is still accepted.
                EXPECT_LE (position, frames) << name << ": a cue point past the end of the audio";
            }
            // A file may lack markers only if the summary names it.
            if (cues.empty())
                EXPECT_NE (result.find (name), std::string::npos) << name << " has no markers and the summary does not say so:\n" << result;
        }
        std::cout << "[ measured ] " << points << " cue points, " << pointsPast << " past the end of the audio\n";
        if (c.roomComesBack)
            EXPECT_GT (points, 0) << "with room, the markers the audio reaches are written";
        if (! fs::exists (take / "01 Main.wav"))
            EXPECT_NE (result.find ("No markers in the left and right files of Main."), std::string::npos) << result;

        // The index names what is on disk, and a later finish still finds the halves through it.
        const auto expectIndexTrue = [&] (const char* when)
        {
            // The entries are relative to the take folder and can point into ".parts", so joining
            // the two paths works for halves as well.
            const auto index = halvo::readTrackMap (take);
            ASSERT_FALSE (index.lines.empty()) << when;
            for (const auto& line : index.lines)
                EXPECT_TRUE (fs::exists (take / line.file)) << when << ": the index lists " << line.file << ", which is not on disk";
        };
        expectIndexTrue ("after the take");
        Recording next;
        next.finishLater (take.string());
        // The result is ignored because the join may succeed or fail depending on the room; the
        // index has to be right in both cases.
        waitForJobs (next);
        expectIndexTrue ("after a later finish");
    }
}

TEST (TrackIndex, AFinishOnADriveWithRoomJoinsTheHalvesTheIndexListsInParts)
{
    // Set here because this test runs without the fixture that does it for the others.
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    const auto take = freshFolder ("halveslisted");
    fs::create_directories (take / ".parts");
    // Opposite values in the two halves and a third value in Vox keep the three sources apart.
    makeTrackFile (take / ".parts" / "01 Main L.wav", std::vector<std::int32_t> (300, 5), "Main L");
    makeTrackFile (take / ".parts" / "02 Main R.wav", std::vector<std::int32_t> (300, -5), "Main R");
    makeTrackFile (take / "03 Vox.wav", std::vector<std::int32_t> (300, 1), "Vox");
    halvo::TrackMap map;
    map.headers.push_back (halvo::trackMapHeader());
    // Three situations in one list: Main exists only as its halves, Vox is there, and Gone is on
    // disk in no form.
    map.lines = { { "01 Main.wav", "0,0", "Main", "stereo" }, { "03 Vox.wav", "1", "Vox", {} }, { "04 Gone.wav", "2", "Gone", {} } };
    halvo::writeTrackMapFile (take / "Pondera Tracks.txt", map);

    // Main's line is replaced by one line for each half, with paths into ".parts", the existing
    // file stays and the missing one is dropped, so three lines become three different ones.
    halvo::listOnlyFilesOnDisk (take);
    auto listed = halvo::readTrackMap (take);
    ASSERT_EQ (listed.lines.size(), 3u);
    EXPECT_EQ (listed.lines[0].file, ".parts/01 Main L.wav");
    EXPECT_EQ (listed.lines[0].stereo, "L");
    EXPECT_EQ (listed.lines[1].file, ".parts/02 Main R.wav");
    EXPECT_EQ (listed.lines[1].name, "Main R");
    EXPECT_EQ (listed.lines[2].file, "03 Vox.wav") << "a file that is not there is not listed";

    std::string error;
    // The join has to recognise the pair from the rewritten lines, as the index no longer mentions
    // "01 Main.wav" at this point.
    halvo::joinStereoRecording (take, {}, error, nullptr, nullptr);
    EXPECT_EQ (error, "");
    // The list is read again from disk: the two halves have become one line, with the input "0,0"
    // and the name "Main" of the original entry.
    listed = halvo::readTrackMap (take);
    ASSERT_EQ (listed.lines.size(), 2u);
    EXPECT_EQ (listed.lines[0].file, "01 Main.wav");
    EXPECT_EQ (listed.lines[0].input, "0,0");
    EXPECT_EQ (listed.lines[0].name, "Main");
    EXPECT_EQ (halvo::parseWav (take / "01 Main.wav").channels, 2);
    EXPECT_FALSE (fs::exists (take / ".parts")) << "the joined halves and their folder go";
}
