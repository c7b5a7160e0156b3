/*
 * Exercises the joining of mono left and right WAV files into stereo ones on real files: a single
 * join, a saved copy updated while its sources grow, and the finishing of a whole folder from its
 * track list. The tests build halves with makeTrackFile in a fresh folder, call the halvo
 * function, then compare files and error text. Left halves carry track 0 markers and right halves
 * track 1, so swapped, shifted or lost frames show up. Some checks run sndfile-info and sox, which
 * must be on the PATH. The folder tests set trackMapFileName(), a setting that outlives the test,
 * before writing the list.
 */
#include "recording/StereoJoin.h"
#include "recording/TrackNames.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace recording_test;

namespace
{
// Builds a half whose samples tell their own position: frame 0 is 1 on track 0 and 2 on track 1,
// and each later frame adds 16. Values repeat after 100000 frames.
std::vector<std::int32_t> ramp (int frames, int track)
{
    std::vector<std::int32_t> samples;
    for (int f = 0; f < frames; ++f)
        samples.push_back (markerValue ((std::uint64_t) f, track));
    return samples;
}

// Checks size and then every sample of a stereo file against two ramps. A failed ASSERT returns
// from this helper only, so the calling test still runs on.
void expectStereo (const fs::path& path, int leftFrames, int rightFrames)
{
    const auto parsed = halvo::parseWav (path);
    ASSERT_TRUE (parsed.ok) << parsed.error;
    ASSERT_EQ (parsed.channels, 2);
    const auto total = std::max (leftFrames, rightFrames);
    // A stereo frame is two 3-byte samples, so 70000 frames need 420000 bytes.
    ASSERT_EQ (parsed.dataBytes, (std::uint64_t) total * 6);
    const auto bytes = readBytes (path);
    for (int f = 0; f < total; ++f)
    {
        // Past the end of a half the sample must be 0. Markers start at 1, so silence can't be
        // mistaken for audio.
        ASSERT_EQ (sampleAt (bytes, parsed.dataOffset, 2, (std::uint64_t) f, 0), f < leftFrames ? markerValue ((std::uint64_t) f, 0) : 0) << f;
        ASSERT_EQ (sampleAt (bytes, parsed.dataOffset, 2, (std::uint64_t) f, 1), f < rightFrames ? markerValue ((std::uint64_t) f, 1) : 0) << f;
    }
}
} // namespace

TEST (StereoJoin, HalvesOfDifferentLengthsGiveTheLongerWithSilence)
{
    const auto folder = freshFolder ("join");
    makeTrackFile (folder / "L.wav", ramp (70000, 0), "Main L");
    // 65001 samples take 195003 bytes, an odd number, so R.wav ends in a pad byte that must not be
    // joined as audio.
    makeTrackFile (folder / "R.wav", ramp (65001, 1), "Main R");
    std::string error;
    std::atomic<double> progress { 0.0 };
    ASSERT_TRUE (halvo::joinStereo (folder / "L.wav", folder / "R.wav", folder / "Main.wav", "Main",
                                    { { 100, "Intro" } }, error, nullptr, &progress)) << error;
    expectStereo (folder / "Main.wav", 70000, 65001);
    EXPECT_EQ (progress.load(), 1.0);
    // The join is written under a .part name, which must be gone once it succeeds.
    EXPECT_FALSE (fs::exists (folder / "Main.wav.part"));
    EXPECT_EQ (halvo::parseWav (folder / "Main.wav").description, "Main");

    // Independent readers: channels, frames, left/right order and the marker.
    const auto info = runCommand ("sndfile-info " + quoted (folder / "Main.wav"));
    EXPECT_NE (info.find ("Channels      : 2"), std::string::npos) << info;
    EXPECT_NE (info.find ("Frames      : 70000"), std::string::npos) << info;
    EXPECT_NE (info.find ("labl : 1 : Intro"), std::string::npos) << info;
    // Looks at the last frame alone. The left half still plays there, at 1119985 / 8388608 or
    // about 0.1335, while the right half ended at frame 65000 and must be silent.
    const auto left = runCommand ("sox " + quoted (folder / "Main.wav") + " -n remix 1 trim 69999s 1s stat");
    const auto right = runCommand ("sox " + quoted (folder / "Main.wav") + " -n remix 2 trim 69999s 1s stat");
    EXPECT_NE (left.find ("Maximum amplitude:     0.13"), std::string::npos) << left;   // 69999*16+1 of 2^23
    EXPECT_NE (right.find ("Maximum amplitude:     0.000000"), std::string::npos) << right;

    // Two empty halves make an empty stereo file that checks out.
    makeTrackFile (folder / "eL.wav", {});
    makeTrackFile (folder / "eR.wav", {});
    ASSERT_TRUE (halvo::joinStereo (folder / "eL.wav", folder / "eR.wav", folder / "e.wav", "E", {}, error, nullptr, nullptr));
    // Just the 4096 bytes of header, with no audio after them.
    EXPECT_EQ (fs::file_size (folder / "e.wav"), 4096u);
}

TEST (StereoJoin, RefusesHalvesThatDoNotMatchAndKeepsThem)
{
    const auto folder = freshFolder ("mismatch");
    makeTrackFile (folder / "a L.wav", ramp (10, 0));
    // The rate is the mismatch: 44100 here against the default 48000 of the left half.
    makeTrackFile (folder / "b R.wav", ramp (10, 1), "R", 44100);
    std::string error;
    EXPECT_FALSE (halvo::joinStereo (folder / "a L.wav", folder / "b R.wav", folder / "out.wav", "X", {}, error, nullptr, nullptr));
    EXPECT_EQ (error, "a L.wav and b R.wav do not match");
    EXPECT_FALSE (fs::exists (folder / "out.wav"));

    // The error string still holds the first message, so this call has to replace it, not add to
    // it.
    EXPECT_FALSE (halvo::joinStereo (folder / "missing.wav", folder / "b R.wav", folder / "out.wav", "X", {}, error, nullptr, nullptr));
    EXPECT_EQ (error, "cannot read missing.wav");
    EXPECT_TRUE (fs::exists (folder / "a L.wav"));
}

TEST (StereoJoin, CancellingStopsWithoutLeavingATemporaryFile)
{
    const auto folder = freshFolder ("cancel");
    makeTrackFile (folder / "L.wav", ramp (200000, 0));
    makeTrackFile (folder / "R.wav", ramp (200000, 1));
    // Set before the call, so the result doesn't depend on how fast the join runs.
    std::atomic<bool> cancel { true };
    std::string error;
    EXPECT_FALSE (halvo::joinStereo (folder / "L.wav", folder / "R.wav", folder / "S.wav", "S", {}, error, &cancel, nullptr));
    EXPECT_EQ (error, "stopped");
    EXPECT_FALSE (fs::exists (folder / "S.wav.part"));
    EXPECT_FALSE (fs::exists (folder / "S.wav"));
    EXPECT_TRUE (fs::exists (folder / "L.wav"));
}

TEST (StereoJoin, LiveCopiesAppendOnlyNewAudioAndTheFinalUpdateAddsTheRest)
{
    const auto folder = freshFolder ("live");
    const auto saved = folder / "saved";
    makeTrackFile (folder / "L.wav", ramp (1000, 0));
    makeTrackFile (folder / "R.wav", ramp (800, 1));
    // The saved folder doesn't exist yet, so the first update has to create it. The last field,
    // framesDone, carries the progress from one update to the next.
    halvo::SaveTarget target { saved / "Pair.wav", folder / "L.wav", folder / "R.wav", "Pair", 0 };

    std::string error;
    ASSERT_TRUE (halvo::updateSaved (target, {}, false, error, nullptr)) << error;
    EXPECT_EQ (target.framesDone, 800u) << "a live copy goes no further than the shorter half";
    expectStereo (saved / "Pair.wav", 800, 800);

    // The recorder appends more (without patching its headers yet).
    const auto grow = [] (const fs::path& path, int from, int to, int track)
    {
        // Appends raw samples and leaves the header alone. The sizes in it still say 1000 and 800
        // frames at the next update, which must therefore go by the length of the files.
        std::ofstream out (path, std::ios::binary | std::ios::app);
        for (int f = from; f < to; ++f)
        {
            const auto v = markerValue ((std::uint64_t) f, track);
            const char bytes[3] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff) };
            out.write (bytes, 3);
        }
    };
    fs::resize_file (folder / "L.wav", 4096 + 3000);  // drop the pad byte, as a growing file has none
    grow (folder / "L.wav", 1000, 1500, 0);
    grow (folder / "R.wav", 800, 1400, 1);

    // Mark the copy so that a rewrite from the start would show.
    {
        std::FILE* file = std::fopen ((saved / "Pair.wav").c_str(), "rb+");
        // Offset 4096 is the first audio byte, the low byte of left frame 0, normally 0x01. An
        // update that started over would put that value back.
        std::fseek (file, 4096, SEEK_SET);
        std::fputc (0x7f, file);
        std::fclose (file);
    }
    ASSERT_TRUE (halvo::updateSaved (target, {}, false, error, nullptr)) << error;
    EXPECT_EQ (target.framesDone, 1400u);
    EXPECT_EQ (readBytes (saved / "Pair.wav")[4096], 0x7f) << "only the new audio was copied";

    // The take ends: the recorder closes its files with their final sizes.
    ASSERT_TRUE (halvo::repairWav (folder / "L.wav").changed);
    ASSERT_TRUE (halvo::repairWav (folder / "R.wav").changed);
    // The final flag lifts the limit of the shorter half: the copy grows from 1400 to 1500 frames,
    // and the right channel is silent for the last 100.
    ASSERT_TRUE (halvo::updateSaved (target, { { 3, "End" } }, true, error, nullptr)) << error;
    EXPECT_EQ (target.framesDone, 1500u);
    auto bytes = readBytes (saved / "Pair.wav");
    // Takes the 0x7f mark out again, as expectStereo compares frame 0 too.
    bytes[4096] = (std::uint8_t) (markerValue (0, 0) & 0xff);
    writeBytes (saved / "Pair.wav", bytes);
    expectStereo (saved / "Pair.wav", 1500, 1400);
    EXPECT_NE (runCommand ("sndfile-info " + quoted (saved / "Pair.wav")).find ("labl : 1 : End"), std::string::npos);

    // A copy deleted between updates is rebuilt from the first frame.
    fs::remove (saved / "Pair.wav");
    // target.framesDone is still 1500 here, so the update must notice that the file is gone and
    // not trust the count.
    ASSERT_TRUE (halvo::updateSaved (target, {}, true, error, nullptr)) << error;
    expectStereo (saved / "Pair.wav", 1500, 1400);

    // A mono track recorded in place only gets its markers.
    halvo::SaveTarget mono { folder / "L.wav", folder / "L.wav", {}, "L", 0 };
    // Source and final path are the same file and the right path is empty, so growth can be
    // measured on the track itself.
    const auto size = fs::file_size (folder / "L.wav");
    ASSERT_TRUE (halvo::updateSaved (mono, { { 1, "M" } }, true, error, nullptr));
    EXPECT_GT (fs::file_size (folder / "L.wav"), size);
}

TEST (StereoJoin, AStereoFilePastFourGigabytesIsWrittenAsRf64)
{
    const auto folder = freshFolder ("rf64");
    // Sparse halves of 2.2 GB each; the copy resumes near their end so that
    // only the last frames are really written.
    const std::uint64_t frames = 733000000;
    for (const auto* name : { "L.wav", "R.wav" })
    {
        makeTrackFile (folder / name, {});
        // Extends the file with zeros and leaves the header as made for no samples, so the length
        // has to come from the file itself.
        fs::resize_file (folder / name, 4096 + frames * 3);
    }
    halvo::SaveTarget target { folder / "Big.wav", folder / "L.wav", folder / "R.wav", "Big", 0 };
    makeTrackFile (target.finalPath, {});
    auto header = readBytes (target.finalPath);
    header[668] = 2;
    writeBytes (target.finalPath, header);
    // The length must agree with framesDone below: header plus 6 bytes for each frame said to be
    // copied. That leaves the last 1000 frames to write.
    fs::resize_file (target.finalPath, 4096 + (frames - 1000) * 6);
    target.framesDone = frames - 1000;

    std::string error;
    ASSERT_TRUE (halvo::updateSaved (target, {}, true, error, nullptr)) << error;
    EXPECT_EQ (target.framesDone, frames);
    const auto parsed = halvo::parseWav (target.finalPath);
    EXPECT_TRUE (parsed.rf64);
    EXPECT_EQ (parsed.dataBytes, frames * 6);
    EXPECT_EQ (parsed.fileSize, 4096 + frames * 6);
    const auto info = runCommand ("sndfile-info " + quoted (target.finalPath) + " | head -30");
    EXPECT_NE (info.find ("RF64"), std::string::npos) << info;
}

TEST (StereoJoin, FinishingAFolderJoinsListedPairsAndCleansUp)
{
    const auto folder = freshFolder ("finish");
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    fs::create_directories (folder / ".parts");
    // A pair whose halves were numbered apart, a pair listed as L/R lines, a mono track.
    makeTrackFile (folder / ".parts" / "03 Main L.wav", ramp (500, 0));
    makeTrackFile (folder / ".parts" / "04 Main R.wav", ramp (400, 1));
    makeTrackFile (folder / "05 Keys L.wav", ramp (300, 0));
    makeTrackFile (folder / "06 Keys R.wav", ramp (300, 1));
    makeTrackFile (folder / "07 Kick.wav", ramp (100, 0));
    std::ofstream (folder / "leftover.wav.part") << "half a join";
    {
        std::ofstream out (folder / "Pondera Tracks.txt", std::ios::binary);
        // Fields are separated by tabs: file, input, name and, for some lines, stereo, L or R.
        // Main is listed as the finished file, while Keys is still listed as two halves.
        out << halvo::trackMapHeader() << "\n"
            << "03 Main.wav\t0,0\tMain\tstereo\n"
            << "05 Keys L.wav\t5\tKeys L\tL\n"
            << "06 Keys R.wav\t6\tKeys R\tR\n"
            << "07 Kick.wav\t1\tKick\n";
    }

    // Starts with old text to show that a successful run clears it.
    std::string error = "stale";
    std::atomic<double> progress { 0.0 };
    halvo::joinStereoRecording (folder, { { 10, "Go" } }, error, nullptr, &progress);
    EXPECT_EQ (error, "");
    expectStereo (folder / "03 Main.wav", 500, 400);
    expectStereo (folder / "05 Keys.wav", 300, 300);
    EXPECT_FALSE (fs::exists (folder / ".parts"));
    EXPECT_FALSE (fs::exists (folder / "05 Keys L.wav"));
    EXPECT_FALSE (fs::exists (folder / "leftover.wav.part"));
    EXPECT_EQ (progress.load(), 1.0);

    const auto map = halvo::readTrackMap (folder);
    // Four lines become three, as the Keys halves merge into one. It keeps the left half's number
    // 05, joins the inputs 5 and 6, and drops the L from the name.
    ASSERT_EQ (map.lines.size(), 3u);
    EXPECT_EQ (map.lines[1].file, "05 Keys.wav");
    EXPECT_EQ (map.lines[1].input, "5,6");
    EXPECT_EQ (map.lines[1].name, "Keys");
    EXPECT_EQ (map.lines[1].stereo, "stereo");
}

TEST (StereoJoin, FinishingAFolderReportsFailuresAndSkipsAmbiguousHalves)
{
    const auto folder = freshFolder ("finishfail");
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    fs::create_directories (folder / ".parts");
    makeTrackFile (folder / ".parts" / "01 Main L.wav", ramp (10, 0));
    makeTrackFile (folder / ".parts" / "01 Main R.wav", ramp (10, 1), "R", 44100);
    // Two left halves named Pad compete for one right half, so there is no single pair to join.
    makeTrackFile (folder / ".parts" / "03 Pad L.wav", ramp (10, 0));
    makeTrackFile (folder / ".parts" / "04 Pad L.wav", ramp (10, 0));
    makeTrackFile (folder / ".parts" / "05 Pad R.wav", ramp (10, 1));
    {
        std::ofstream out (folder / "Pondera Tracks.txt", std::ios::binary);
        out << "01 Main.wav\t0,0\tMain\tstereo\n02 Pad.wav\t3,4\tPad\tstereo\n";
    }
    std::string error;
    halvo::joinStereoRecording (folder, {}, error, nullptr, nullptr);
    // Only the failed Main pair is reported. The ambiguous Pad halves are left in place without a
    // message.
    EXPECT_EQ (error, "Some stereo files could not be made, so their left and right files are kept:\n"
                      "Main: 01 Main L.wav and 01 Main R.wav do not match");
    EXPECT_TRUE (fs::exists (folder / ".parts" / "01 Main L.wav"));
    EXPECT_TRUE (fs::exists (folder / ".parts" / "04 Pad L.wav"));
    EXPECT_FALSE (fs::exists (folder / "02 Pad.wav"));
}

TEST (StereoJoin, AForgedIndexCannotReachFilesOutsideTheTake)
{
    const auto root = freshFolder ("forged");
    const auto folder = root / "take";
    fs::create_directories (folder / ".parts");
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    // These files really exist where the ../ entries below point, and they match as a pair, so
    // following the entries would join them.
    makeTrackFile (root / "victim L.wav", ramp (10, 0));
    makeTrackFile (root / "victim R.wav", ramp (10, 1));
    {
        std::ofstream out (folder / "Pondera Tracks.txt", std::ios::binary);
        out << "../victim L.wav\t1\tV L\tL\n"
               "../victim R.wav\t2\tV R\tR\n"
               "../../outside.wav\t0,0\tX\tstereo\n";
    }
    std::string error;
    halvo::joinStereoRecording (folder, {}, error, nullptr, nullptr);
    // Entries that lead out of the folder are passed over without an error.
    EXPECT_EQ (error, "");
    EXPECT_TRUE (fs::exists (root / "victim L.wav"));
    EXPECT_TRUE (fs::exists (root / "victim R.wav"));
    // The name a join of the two would get, just as 05 Keys L.wav and its partner become 05
    // Keys.wav.
    EXPECT_FALSE (fs::exists (root / "victim.wav"));
}
