// The recording's decisions as tables: what an update of a finished file,
// a join, a folder finish, a repair and a recorder start decide from what is
// on disk and what was asked, before any of it is written.

#include "recording/FinishPlan.h"
#include "recording/Recorder.h"
#include "recording/Recording.h"
#include "recording/WavFile.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace recording_test;
using Action = halvo::UpdatePlan::Action;

namespace
{
/** A parsed file as parseWav gives it: a mono 24-bit track file unless told. */
halvo::ParsedWav wav (std::uint64_t dataBytes, std::uint64_t present, std::uint16_t channels = 1,
                      std::uint16_t bits = 24, std::uint32_t rate = 48000)
{
    // The header's claim and the bytes really behind it are set apart: dataBytes is what the
    // header says, present is what follows the 4096 bytes before the audio. wav (900, 300) is thus
    // a file that claims 900 bytes but holds 300. At the default 24 bits mono a frame is 3 bytes,
    // so 300 bytes are 100 frames.
    halvo::ParsedWav p;
    p.ok = true;
    p.hasReserve = true;
    p.formatTag = 1;
    p.channels = channels;
    p.bitsPerSample = bits;
    p.sampleRate = rate;
    p.dataOffset = 4096;
    p.dataBytes = dataBytes;
    p.fileSize = 4096 + present;
    return p;
}

halvo::ParsedWav unreadable()
{
    // Sets nothing but the error; the other fields keep their defaults.
    halvo::ParsedWav p;
    p.error = "file too short";
    return p;
}

halvo::SaveTarget pairTarget (std::uint64_t framesDone = 0)
{
    // Two recorded halves in .parts that become one stereo file. framesDone is how far an earlier
    // update got, and 0 means nothing has been copied yet.
    return { "/t/01 Main.wav", "/t/.parts/01 Main L.wav", "/t/.parts/02 Main R.wav", "Main", framesDone };
}
} // namespace

TEST (FinishPlans, AnUpdateResumesRebuildsOrLeavesTheFinishedFileFromWhatIsOnDisk)
{
    // Each row pairs what was asked (target) with what was found on disk (seen), so planUpdate is
    // tested without touching a file. The members of seen are the left half, the right half,
    // whether the finished file exists, and what it parsed as.
    struct Case
    {
        const char* what;
        halvo::SaveTarget target;
        halvo::UpdateSeen seen;
        bool takeEnded;
        Action action;
        std::string error;
        // Counted in frames, not bytes.
        std::uint64_t wanted;
        // True when the finished file has to be started again from its header, false when the copy
        // goes on in the file that is there.
        bool fresh;
    };
    // The finished path and the recorded path are the same and there is no right half, so there is
    // no audio to copy.
    const halvo::SaveTarget ownMono { "/t/03 Vox.wav", "/t/03 Vox.wav", "", "Vox", 0 };
    // The same recorded track, but kept in a second folder, which makes it a real copy.
    const halvo::SaveTarget monoCopy { "/saved/03 Vox.wav", "/t/03 Vox.wav", "", "Vox", 0 };
    // A stereo 24-bit frame takes 6 bytes, so finishedPair (50) has 300 bytes, the same byte count
    // as a mono half of 100 frames.
    const auto finishedPair = [] (std::uint64_t frames) { return wav (frames * 6, frames * 6, 2); };
    // After the take the longer half decides: 300 and 270 bytes are 100 and 90 frames, giving 100.
    // During the take the shorter one does, giving 90, and 302 bytes on disk count as 100 whole
    // samples. Resuming needs a finished file that exists, parses, is stereo and has its audio at
    // the expected offset; otherwise the copy starts afresh even though framesDone is 50.
    const Case cases[] = {
        { "a mono track that is its own file only gets its markers", ownMono, {}, true, Action::markersOnly, "", 0, false },
        { "left half unreadable", pairTarget(), { unreadable(), wav (300, 300) }, true, Action::fail, "cannot read 01 Main L.wav", 0, false },
        { "right half unreadable", pairTarget(), { wav (300, 300), unreadable() }, true, Action::fail, "cannot read 02 Main R.wav", 0, false },
        { "halves of different bits", pairTarget(), { wav (300, 300), wav (200, 200, 1, 16) }, true, Action::fail, "Main: the recorded files do not match", 0, false },
        { "halves of different rates", pairTarget(), { wav (300, 300), wav (300, 300, 1, 24, 44100) }, true, Action::fail, "Main: the recorded files do not match", 0, false },
        { "a stereo right half", pairTarget(), { wav (300, 300), wav (600, 600, 2) }, true, Action::fail, "Main: the recorded files do not match", 0, false },
        { "after the take the longer half counts", pairTarget(), { wav (300, 300), wav (270, 270) }, true, Action::copy, "", 100, true },
        { "after the take the header's size counts, not bytes beyond it", pairTarget(), { wav (300, 330), wav (300, 300) }, true, Action::copy, "", 100, true },
        { "cut off: a header that claims more than the file holds", pairTarget(), { wav (900, 300), wav (0, 300) }, true, Action::copy, "", 100, true },
        { "a live copy counts the bytes on disk and the shorter half", pairTarget(), { wav (0, 300), wav (0, 270) }, false, Action::copy, "", 90, true },
        { "a live copy rounds a half-written sample down", pairTarget(), { wav (0, 302), wav (0, 400) }, false, Action::copy, "", 100, true },
        { "resumes a finished file of the right layout", pairTarget (50), { wav (300, 300), wav (300, 300), true, finishedPair (50) }, true, Action::copy, "", 100, false },
        { "rebuilds a finished file that went mono", pairTarget (50), { wav (300, 300), wav (300, 300), true, wav (150, 150) }, true, Action::copy, "", 100, true },
        { "rebuilds a half-written finished file", pairTarget (50), { wav (300, 300), wav (300, 300), true, unreadable() }, true, Action::copy, "", 100, true },
        { "rebuilds a finished file whose audio moved", pairTarget (50), { wav (300, 300), wav (300, 300), true, [&] { auto f = finishedPair (50); f.dataOffset = 8192; return f; }() }, true, Action::copy, "", 100, true },
        { "rebuilds a finished file that was deleted", pairTarget (500), { wav (300, 300), wav (300, 300), false, {} }, true, Action::copy, "", 100, true },
        { "nothing to do when the finished file holds more", pairTarget (500), { wav (300, 300), wav (300, 300), true, finishedPair (500) }, true, Action::upToDate, "", 100, false },
        { "a mono copy in another folder", monoCopy, { wav (300, 303) }, true, Action::copy, "", 100, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = halvo::planUpdate (c.target, c.seen, c.takeEnded, true);
        EXPECT_EQ (plan.action, c.action);
        EXPECT_EQ (plan.error, c.error);
        // The wanted and fresh values of the failing and markers-only rows are fillers and are not
        // compared.
        if (c.action != Action::copy && c.action != Action::upToDate)
            continue;
        EXPECT_EQ (plan.wanted, c.wanted);
        EXPECT_EQ (plan.freshHeader, c.fresh);
        const bool stereo = ! c.target.rightPath.empty();
        // Two channels of 3 bytes or one: the size of a frame in the finished file, not in a half.
        EXPECT_EQ (plan.frameBytes, stereo ? 6u : 3u);
        // Holds for the live copies as well, because a copy is a file apart from the one still
        // being recorded.
        EXPECT_TRUE (plan.writeMarkers);
    }

    // Markers go into the recorded file only once the take has ended.
    EXPECT_FALSE (halvo::planUpdate (ownMono, {}, false, true).writeMarkers);
    EXPECT_TRUE (halvo::planUpdate (ownMono, {}, true, true).writeMarkers);
    // The last argument turns markers off even when the take has ended.
    EXPECT_FALSE (halvo::planUpdate (ownMono, {}, true, false).writeMarkers);
}

TEST (FinishPlans, AJoinNeedsTwoMatchingMonoHalvesAndIsAsLongAsTheLonger)
{
    // 400 bytes of 4-byte samples are 100 frames, as many as the 24-bit half has, so the format is
    // the sole difference and must be what refuses the join.
    auto floatHalf = wav (400, 400, 1, 32);
    floatHalf.formatTag = 3;
    auto noReserve = wav (300, 300);
    noReserve.hasReserve = false;
    struct Case
    {
        const char* what;
        halvo::ParsedWav left, right;
        std::string error;
        std::uint64_t total;
    };
    // A refused join has a total of 0. The two lengths are 300 / 3 = 100 and 273 / 3 = 91 frames,
    // and the join takes 100. Two empty halves are a valid join of length 0, so a total of 0 does
    // not by itself mean failure; ok and error tell the two apart.
    const Case cases[] = {
        { "left unreadable", unreadable(), wav (300, 300), "cannot read L.wav", 0 },
        { "right unreadable", wav (300, 300), unreadable(), "cannot read R.wav", 0 },
        { "24-bit and 32-bit float", wav (300, 300), floatHalf, "L.wav and R.wav do not match", 0 },
        { "left without the RF64 reserve", noReserve, wav (300, 300), "L.wav and R.wav do not match", 0 },
        { "a stereo half", wav (300, 300), wav (600, 600, 2), "L.wav and R.wav do not match", 0 },
        { "different lengths", wav (300, 300), wav (0, 273), "", 100 },
        { "two empty halves", wav (0, 0), wav (0, 0), "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = halvo::planJoin ("L.wav", "R.wav", c.left, c.right);
        EXPECT_EQ (plan.ok, c.error.empty());
        EXPECT_EQ (plan.error, c.error);
        EXPECT_EQ (plan.total, c.total);
    }

    // The arguments are the joined file, the frames expected and the bytes per sample: 100 frames
    // x 2 channels x 3 bytes = 600.
    EXPECT_TRUE (halvo::joinedFileChecksOut (wav (600, 600, 2), 100, 3));
    EXPECT_TRUE (halvo::joinedFileChecksOut (wav (600, 603, 2), 100, 3)) << "a partial frame after the audio";
    // 594 bytes are 99 stereo frames.
    EXPECT_FALSE (halvo::joinedFileChecksOut (wav (594, 594, 2), 100, 3)) << "a frame short";
    EXPECT_FALSE (halvo::joinedFileChecksOut (wav (600, 600, 1), 100, 3)) << "mono";
    // With no frames expected the length cannot fail, so this shows that a file that does not
    // parse is refused on its own account.
    EXPECT_FALSE (halvo::joinedFileChecksOut (unreadable(), 0, 3));
}

// Follows a folder finish from names to space: first the halves belonging to one line, then the
// pairs in the track list, then the room they need, and last the line that replaces a pair and the
// report on those that failed.
TEST (FinishPlans, AFolderFinishFindsTheHalvesAndTheListedPairs)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::string line;
        bool direct;
        Names parts;
        std::string left, right;  // empty: skipped
    };
    // With direct set, the names are made from the line alone by putting " L" and " R" before the
    // extension, and the parts list may be empty. Otherwise the parts are searched with the
    // leading number and its space left out of the comparison, so "03 Main.wav" finds "04 Main
    // R.wav". Each side needs exactly one match; two candidates are skipped, not chosen between.
    const Case cases[] = {
        { "both halves under the line's own name", "01 Main.wav", true, {}, "01 Main L.wav", "01 Main R.wav" },
        { "halves numbered apart", "03 Main.wav", false, { "03 Main L.wav", "04 Main R.wav", "05 Vox.wav" }, "03 Main L.wav", "04 Main R.wav" },
        { "two lefts that match", "03 Main.wav", false, { "03 Main L.wav", "07 Main L.wav", "04 Main R.wav" }, "", "" },
        { "no right half", "03 Main.wav", false, { "03 Main L.wav" }, "", "" },
        { "digits without a space are part of the name", "03 Main.wav", false, { "3Main L.wav", "4Main R.wav" }, "", "" },
        { "an unnumbered line", "Main.wav", false, { "01 Main L.wav", "02 Main R.wav" }, "01 Main L.wav", "02 Main R.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto halves = halvo::chooseHalves (c.line, c.direct, c.parts);
        // A fatal check on whether there is a result, so that the comparison below cannot be
        // passed over unnoticed.
        ASSERT_EQ (halves.has_value(), ! c.left.empty());
        if (halves)
        {
            EXPECT_EQ (halves->left, c.left);
            EXPECT_EQ (halves->right, c.right);
        }
    }

    // Input and name do not matter for finding pairs, so the input is a constant and the file
    // serves as the name.
    const auto line = [] (const char* file, const char* stereo) { return halvo::MapLine { file, "1", file, stereo }; };
    const std::vector<halvo::MapLine> lines { line ("a L.wav", "L"), line ("a R.wav", "R"), line ("b L.wav", "L"),
                                              line ("c L.wav", "L"), line ("c R.wav", "R"), line ("d.wav", "stereo") };
    // The result holds the index of each pair's left line. A left line counts when its right line
    // follows it: "b L.wav" at 2 is followed by another left, and "d.wav" is already stereo, which
    // leaves 0 and 3.
    EXPECT_EQ (halvo::listedPairs (lines, { true, true, true, true, true, true }), (std::vector<std::size_t> { 0, 3 }));
    // One flag per line; with the flag of "a R.wav" off, the pair at 0 drops out whole and the one
    // at 3 stays.
    EXPECT_EQ (halvo::listedPairs (lines, { true, false, true, true, true, true }), (std::vector<std::size_t> { 3 }));
    EXPECT_EQ (halvo::spaceForPairs ({ 0, 3 }, { 100, 100, 7, 50, 60, 0 }), 300u);

    // 64 MiB that must remain free beyond what the joins need.
    constexpr std::uint64_t margin = 64ull << 20;
    // The limit is inclusive: exactly need plus margin is enough, and one byte less, as below, is
    // not.
    EXPECT_TRUE (halvo::roomForPairs (true, 1000 + margin, 1000));
    EXPECT_FALSE (halvo::roomForPairs (true, 999 + margin, 1000));
    EXPECT_TRUE (halvo::roomForPairs (false, 0, 1000)) << "an unknown answer holds nothing back";

    struct Named
    {
        halvo::MapLine left, right;
        halvo::MapLine joined;
    };
    // The joined name drops the side: "05 Gtr L.wav" becomes "05 Gtr.wav". In the second row there
    // is no side to drop, and the plain name would be the left half's own file, so " stereo" is
    // added. In the third, dropping it would leave no name at all, so " L" stays and " stereo"
    // follows. The inputs are listed left first, as "5,6".
    const Named names[] = {
        { { "05 Gtr L.wav", "5", "Gtr L", "L" }, { "06 Gtr R.wav", "6", "Gtr R", "R" }, { "05 Gtr.wav", "5,6", "Gtr", "stereo" } },
        { { "05 Gtr.wav", "5", "Gtr", "L" }, { "06 Bass.wav", "6", "Bass", "R" }, { "05 Gtr stereo.wav", "5,6", "Gtr", "stereo" } },
        { { " L.wav", "1", " L", "L" }, { " R.wav", "2", " R", "R" }, { " L stereo.wav", "1,2", " L", "stereo" } },
    };
    for (const auto& n : names)
    {
        const auto joined = halvo::joinedLine (n.left, n.right);
        EXPECT_EQ (joined.file, n.joined.file);
        EXPECT_EQ (joined.input, n.joined.input);
        EXPECT_EQ (joined.name, n.joined.name);
        EXPECT_EQ (joined.stereo, n.joined.stereo);
    }

    // No failures give an empty text, so a caller can tell from the report alone whether there is
    // anything to show.
    EXPECT_EQ (halvo::joinFailureReport ({}), "");
    EXPECT_EQ (halvo::joinFailureReport ({ "Main: stopped early", "Keys: cannot open the files" }),
               "Some stereo files could not be made, so their left and right files are kept:\n"
               "Main: stopped early\nKeys: cannot open the files");
    halvo::TrackMap map;
    map.headers = { "# h" };
    map.lines = lines;
    const auto kept = halvo::withoutLines (map, { false, true, false, false, true, false });
    EXPECT_EQ (kept.headers, map.headers);
    ASSERT_EQ (kept.lines.size(), 4u);
    EXPECT_EQ (kept.lines[1].file, "b L.wav");
}

TEST (FinishPlans, ARepairDecidesFromTheFileAsTheCutLeftIt)
{
    // The states a take leaves behind, built as files; the decision is read
    // from each before anything is written, and writes nothing.
    const auto folder = freshFolder ("repairplan");
    // Builds a correct file through the test support; at 3 bytes a sample, 1000 samples give 3000
    // bytes of audio. The helpers below then damage it.
    const auto track = [&] (const char* name, std::size_t samples)
    {
        const auto path = folder / name;
        makeTrackFile (path, std::vector<std::int32_t> (samples, 5));
        return path;
    };
    // Changes the claim and leaves the audio alone. The data chunk's size is the 4 bytes just
    // before the audio at 4096, lowest byte first as RIFF stores numbers.
    const auto setDataSize = [] (const fs::path& path, std::uint32_t bytes)
    {
        auto b = readBytes (path);
        for (int i = 0; i < 4; ++i)
            b[4092 + (std::size_t) i] = (std::uint8_t) (bytes >> (8 * i));
        writeBytes (path, b);
    };
    // Adds audio that the header does not know of, as when a take is cut off before the sizes are
    // brought up to date.
    const auto append = [] (const fs::path& path, std::size_t bytes)
    {
        auto b = readBytes (path);
        b.insert (b.end(), bytes, 9);
        writeBytes (path, b);
    };

    const auto closed = track ("closed.wav", 1000);
    // The header still says 0 bytes while 3000 follow it.
    const auto beforeFirstPatch = track ("first.wav", 0);
    append (beforeFirstPatch, 3000);
    // The header was brought up to date once, at 500 x 3 = 1500 bytes, and another 1500 came after
    // it.
    const auto stale = track ("stale.wav", 500);
    append (stale, 1500);
    // 3003 bytes are 1001 whole samples but an odd count, and RIFF chunks are padded to an even
    // length, so the plan has to ask for the missing pad byte.
    const auto oddUnpadded = track ("odd.wav", 0);
    append (oddUnpadded, 3003);
    // The opposite case: 900 bytes claimed, 100 x 3 = 300 there.
    const auto claimsMore = track ("claims.wav", 100);
    setDataSize (claimsMore, 900);
    // 1000 samples and one byte of the next. The size is rounded down to 3000, while the stray
    // byte stays in the file.
    const auto halfSample = track ("half.wav", 0);
    append (halfSample, 3001);
    // A complete marker chunk after the audio must not be taken for more audio, nor make a closed
    // file look damaged.
    const auto marked = track ("marked.wav", 1000);
    std::string error;
    halvo::writeCueMarkers (marked, { { 5, "Intro" } }, error);
    const auto cutInMarkers = track ("cutmarkers.wav", 1000);
    halvo::writeCueMarkers (cutInMarkers, { { 5, "Intro" } }, error);
    // Cuts 5 bytes off the end, inside the marker chunk, so the audio before it is still whole.
    fs::resize_file (cutInMarkers, fs::file_size (cutInMarkers) - 5);
    const auto notWav = folder / "notes.wav";
    // Five bytes cannot hold a header, so the parser's own error becomes the repair's message.
    writeBytes (notWav, { 'h', 'e', 'l', 'l', 'o' });

    struct Case
    {
        fs::path path;
        bool write;
        std::string message;   // when nothing is written
        std::uint64_t newData, keepLess;
        bool pad;
    };
    const Case cases[] = {
        { closed, false, "already correct", 3000, 0, false },
        { beforeFirstPatch, true, "", 3000, 0, false },
        { stale, true, "", 3000, 0, false },
        { oddUnpadded, true, "", 3003, 0, true },
        { claimsMore, true, "", 300, 0, false },
        { halfSample, true, "", 3000, 0, false },
        { marked, false, "already correct", 3000, 0, false },
        { cutInMarkers, true, "", 3000, 0, false },
        { notWav, false, "file too short", 0, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.filename().string());
        // Taken before looking and planning, so that a write by either would show in the
        // comparison.
        const auto before = readBytes (c.path);
        const auto seen = halvo::lookAtRepair (c.path);
        const auto plan = halvo::planRepair (seen);
        EXPECT_EQ (readBytes (c.path), before) << "deciding writes nothing";
        EXPECT_EQ (plan.write, c.write);
        EXPECT_EQ (plan.newData, c.newData);
        EXPECT_EQ (plan.padMissing, c.pad);
        // A plan that writes has no final message yet; that one comes from repairWav below.
        if (! c.write)
            EXPECT_EQ (plan.result.message, c.message);
        // keep is the length of the file that survives the repair. It falls below the present size
        // in the cut marker case alone, and the file that did not parse is left out, as its size
        // means nothing here.
        if (c.path == cutInMarkers)
            EXPECT_LT (plan.keep, seen.parsed.fileSize) << "the broken marker chunk goes";
        else if (seen.parsed.ok)
            EXPECT_EQ (plan.keep, seen.parsed.fileSize) << "nothing else is ever cut";
        // The decision holds once carried out: a second look finds nothing to do.
        if (c.write)
        {
            // repairWav looks at the file again by itself, so this also shows that carrying out
            // the repair agrees with the plan made above.
            EXPECT_EQ (halvo::repairWav (c.path).message, "repaired");
            EXPECT_FALSE (halvo::planRepair (halvo::lookAtRepair (c.path)).write);
        }
    }

    // Past 4 GiB without the reserve there is nowhere to write the size.
    halvo::RepairSeen big;
    // The header says 0 and about 5 billion bytes follow, more than a 32-bit size can express.
    // Taking off the remainder keeps the length a whole number of 3-byte samples, so that rounding
    // plays no part.
    big.parsed = wav (0, 5000000001ull - 5000000001ull % 3);
    big.parsed.hasReserve = false;
    const auto refused = halvo::planRepair (big);
    EXPECT_FALSE (refused.write);
    EXPECT_EQ (refused.result.message, "file is over 4 GB but has no RF64 slot");
    // The same length with the reserve can be written, because RF64 keeps its sizes in 64 bits.
    big.parsed.hasReserve = true;
    EXPECT_TRUE (halvo::planRepair (big).write);
}

TEST (FinishPlans, ARecorderStartRefusesABadConfigAndNamesEveryFile)
{
    // Valid as it stands, with fileNames left empty, which is allowed. The rate is deliberately
    // not whole, as a device may report it.
    halvo::RecorderConfig good;
    good.inputs = { 128, 129, 4 };
    good.trackNames = { "Main L", "Main R", "Vox" };
    good.folders = { "/a", "/b" };
    good.reference = "Service";
    good.date = "2026-03-01";
    good.time = "10:30:00";
    good.sampleRate = 44100.4;

    struct Case
    {
        const char* what;
        // Edits one thing in a valid config, so the problem reported can come only from that
        // change.
        std::function<void (halvo::RecorderConfig&)> change;
        std::string problem;
    };
    // File names may be absent, but once given there must be one for each track: one name for
    // three tracks is refused.
    const Case cases[] = {
        { "a good config", [] (auto&) {}, "" },
        { "no tracks", [] (auto& c) { c.inputs.clear(); }, "No tracks are armed." },
        { "a name short", [] (auto& c) { c.trackNames.pop_back(); }, "Track names do not match tracks." },
        { "file names that do not match", [] (auto& c) { c.fileNames = { "x.wav" }; }, "File names do not match tracks." },
        { "no folder", [] (auto& c) { c.folders.clear(); }, "No recording folder set." },
        { "no rate", [] (auto& c) { c.sampleRate = 0; }, "No audio device is running." },
        { "a rate too high for a stereo file", [] (auto& c) { c.sampleRate = halvo::Recorder::maxSampleRate * 2; },
          "The audio device's sample rate is too high to record." },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row, so that changes do not add up.
        auto config = good;
        c.change (config);
        EXPECT_EQ (halvo::configProblem (config), c.problem) << c.what;
    }

    // The outer list has one entry per folder, the inner one per track, so [1][2] is the third
    // track in "/b".
    const auto plan = halvo::planTrackFiles (good);
    ASSERT_EQ (plan.size(), 2u);
    ASSERT_EQ (plan[1].size(), 3u);
    // The number is the track's place in the list, not its input: Vox records input 4 and is still
    // file 03.
    EXPECT_EQ (plan[1][2].path, "/b/03 Vox.wav");
    // The file header needs a whole number, so 44100.4 is stored as 44100.
    EXPECT_EQ (plan[1][2].info.sampleRate, 44100u);
    EXPECT_EQ (plan[1][2].info.description, "Vox");
    EXPECT_EQ (plan[1][2].info.originatorReference, "Service");
    // Names that are given replace the numbered ones and may hold a subfolder, which is how halves
    // get into .parts.
    auto named = good;
    named.fileNames = { ".parts/01 Main L.wav", ".parts/02 Main R.wav", "03 Vox.wav" };
    EXPECT_EQ (halvo::planTrackFiles (named)[0][0].path, "/a/.parts/01 Main L.wav");

    auto rate = good;
    rate.sampleRate = 48000;
    // Four times the sample rate: 192000 at 48 kHz.
    EXPECT_EQ (halvo::ringCapacity (rate), 4u * 48000);
    rate.sampleRate = 8000;
    // Four times 8000 would be 32000, so the lower limit of 32768 applies.
    EXPECT_EQ (halvo::ringCapacity (rate), 32768u);
}

TEST (FinishPlans, ATakesReportSaysWhatWasLostAndCountsTheFilesItIsKeptAs)
{
    // 100 seconds captured and a destination without an error, the base from which the failing
    // cases are made.
    halvo::RecorderStats ok;
    ok.sampleRate = 48000;
    ok.framesCaptured = 48000 * 100;
    ok.destinations = { { "/r/Service", true, "", 0, 0 } };
    auto full = ok;
    // This drive stopped at 42 seconds, so the report says 0:42 and counts 100 - 42 = 58 seconds
    // as not written.
    full.destinations[0] = { "/r/Service", false, "Writing stopped on this drive (disk full or disconnected?): 16 Input 14.wav",
                             ENOSPC, 48000 * 42 };
    auto deleted = full;
    deleted.destinations[0].error = "The recording's files were deleted: 01 Track 1.wav";
    // The error code, not the text, stands for files that are gone; the report for it must not
    // promise that the first 0:42 is kept.
    deleted.destinations[0].errorCode = ENOENT;

    cindral::TakeOutcome clean;
    clean.files = 33;
    // Main stays as two files in place of one, so the count is 34 where the clean take has 33. Two
    // of them are in .parts, which leaves 34 - 2 = 32 in the take's folder.
    cindral::TakeOutcome halvesKept;
    halvesKept.lines = { "Main: cannot write 01 Main.wav" };
    halvesKept.partsKept = true;
    halvesKept.files = 34;
    halvesKept.filesInParts = 2;
    halvesKept.keptHalves = { { "Main", "01 Main L.wav", "02 Main R.wav" } };
    auto oneFile = clean;
    oneFile.files = 1;

    struct Case
    {
        const char* what;
        // References to the locals above, which have to outlive the table.
        const halvo::RecorderStats& stats;
        const cindral::TakeOutcome& outcome;
        std::string report;
    };
    // "Nothing is lost" may be said only when the drive took the whole take. With the full drive
    // the same kept halves are reported as "What was recorded is kept", since the last 0:58 is
    // missing from them too. A clean finish gives an empty report.
    const Case cases[] = {
        { "finished as asked", ok, clean, "" },
        { "a finish that failed, every file written",
          ok, halvesKept,
          "Some files of the recording could not be finished:\nMain: cannot write 01 Main.wav\n"
          "Nothing is lost: the left and right recordings are kept in the \".parts\" folder." },
        { "a full drive, the take finished",
          full, clean,
          "Recording stopped in \"Service\" at 0:42. Writing stopped on this drive (disk full or disconnected?): 16 Input 14.wav.\n"
          "The last 0:58 of each of the 33 files was not written; the first 0:42 is kept." },
        { "a full drive, Main kept as its halves",
          full, halvesKept,
          "Recording stopped in \"Service\" at 0:42. Writing stopped on this drive (disk full or disconnected?): 16 Input 14.wav.\n"
          "The last 0:58 of each of the 34 files was not written (32 in the take's folder, 2 in its \".parts\" folder); "
          "the first 0:42 is kept.\n"
          "Some files of the recording could not be finished:\nMain: cannot write 01 Main.wav\n"
          "What was recorded is kept: Main as two mono files in the \".parts\" folder, 01 Main L.wav and 02 Main R.wav." },
        { "a take of one file", full, oneFile,
          "Recording stopped in \"Service\" at 0:42. Writing stopped on this drive (disk full or disconnected?): 16 Input 14.wav.\n"
          "The last 0:58 of the file was not written; the first 0:42 is kept." },
        { "the folder deleted", deleted, clean,
          "Recording stopped in \"Service\" at 0:42. The recording's files were deleted: 01 Track 1.wav.\n"
          "The last 0:58 of each of the 33 files was not written." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cindral::takeReport (c.stats, c.outcome), c.report) << c.what;
}
