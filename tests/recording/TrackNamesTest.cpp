/*
 * Checks how a take's tracks are named, paired and listed on disk, and how its markers survive a
 * trip through a CSV file. The naming tests compare returned strings, while the list tests write
 * real files in a scratch folder, compare the raw bytes and then read them back. Two tests feed
 * the readers hand-written lines to pin down which are skipped. The index reader takes only a
 * folder and finds its file through the shared name returned by trackMapFileName(), so a test sets
 * that before reading.
 */
#include "recording/TrackNames.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace recording_test;

TEST (TrackNames, FileNamesFollowTheNamingRules)
{
    struct Case
    {
        int number, count;
        std::string name, file;
    };
    // The number is padded to the digits of count, with at least two: 9 of 99 gives "09", 9 of 100
    // gives "009", and 1000 of 100 is not cut. Path characters become dashes, control characters
    // are dropped, and outer spaces and trailing dots go. A name with nothing left falls back to
    // "Track" and its number.
    const Case cases[] = {
        { 3, 12, "Main L", "03 Main L.wav" },
        { 7, 120, "", "007 Track 7.wav" },
        { 9, 99, "Vox", "09 Vox.wav" },
        { 9, 100, "Vox", "009 Vox.wav" },
        { 100, 100, "Vox", "100 Vox.wav" },
        { 1000, 100, "Vox", "1000 Vox.wav" },
        { 4, 10, "a/b:c", "04 a-b-c.wav" },
        { 4, 10, "\"*<>?\\|", "04 -------.wav" },
        { 4, 10, " . .. ", "04 Track 4.wav" },
        { 5, 10, "  Lead Vox. . ", "05 Lead Vox.wav" },
        { 6, 10, "Tab\there\nand CR\r", "06 Tabhereand CR.wav" },
        { 7, 10, "Chœur", "07 Chœur.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (halvo::trackFileName (c.number, c.count, c.name), c.file) << c.name;
}

TEST (TrackNames, LongNamesAreCutAtEightyBytesWithoutSplittingACharacter)
{
    // The limit covers the name alone; the number and extension come on top, so this file name is
    // 3 + 80 + 4 = 87 bytes long.
    const std::string ascii (100, 'a');
    EXPECT_EQ (halvo::trackFileName (1, 2, ascii), "01 " + std::string (80, 'a') + ".wav");

    // 79 ASCII bytes then "é" (2 bytes): the 80th byte is the first half of it.
    const auto accented = std::string (79, 'a') + "\xc3\xa9" + "bc";
    EXPECT_EQ (halvo::trackFileName (1, 2, accented), "01 " + std::string (79, 'a') + ".wav");

    // A three-byte character that straddles the cut is dropped whole.
    const auto euro = std::string (78, 'a') + "\xe2\x82\xac" + "b";
    EXPECT_EQ (halvo::trackFileName (1, 2, euro), "01 " + std::string (78, 'a') + ".wav");

    // One that ends exactly on byte 80 stays.
    const auto exact = std::string (77, 'a') + "\xe2\x82\xac" + "b";
    EXPECT_EQ (halvo::trackFileName (1, 2, exact), "01 " + std::string (77, 'a') + "\xe2\x82\xac.wav");
}

TEST (TrackNames, TrimEndNeedsTextLongerThanTheSuffix)
{
    // Text equal to the suffix comes back unchanged, so trimming cannot turn a name into an empty
    // one.
    EXPECT_EQ (halvo::trimEnd (" L", " L"), " L");
    EXPECT_EQ (halvo::trimEnd ("Main L", " L"), "Main");
    EXPECT_EQ (halvo::trimEnd ("Main", " L"), "Main");
}

TEST (TrackNames, ATakeNamesPairsHalvesAndMonoTracks)
{
    const fs::path folder = "/take";
    const std::vector<halvo::TakeSource> sources = {
        { 128, "Main L", "L" }, { 129, "Main R", "R" },  // the main mix pair
        { 4, "Guitar", "L" }, { 5, "Guitar R", "R" },     // left name without " L"
        { 0, "Kick", "" },
        { 7, "Keys L", "L" },                             // a half left on its own at the end
    };
    const auto plan = halvo::planTake (folder, sources, 128);

    // Inputs keep the order of the sources, and a file's number is its place in that order, not
    // its input number: input 0 comes fifth and gets "05".
    EXPECT_EQ (plan.inputs, (std::vector<int> { 128, 129, 4, 5, 0, 7 }));
    EXPECT_EQ (plan.fileNames, (std::vector<std::string> { ".parts/01 Main L.wav", ".parts/02 Main R.wav", ".parts/03 Guitar.wav",
                                                           ".parts/04 Guitar R.wav", "05 Kick.wav", ".parts/06 Keys L.wav" }));
    // Six inputs give four lines, because each of the two pairs shares one. A joined file takes
    // the number of its left half, so 02 and 04 do not appear in the list.
    ASSERT_EQ (plan.lines.size(), 4u);
    const auto line = [&] (std::size_t i)
    {
        const auto& l = plan.lines[i];
        return l.file + "|" + l.input + "|" + l.name + "|" + l.stereo;
    };
    EXPECT_EQ (line (0), "01 Main.wav|0,0|Main|stereo");
    EXPECT_EQ (line (1), "03 Guitar stereo.wav|5,6|Guit|stereo");
    EXPECT_EQ (line (2), "05 Kick.wav|1|Kick|");
    EXPECT_EQ (line (3), ".parts/06 Keys L.wav|8|Keys L|");

    ASSERT_EQ (plan.targets.size(), 4u);
    EXPECT_EQ (plan.targets[0].finalPath, folder / "01 Main.wav");
    EXPECT_EQ (plan.targets[0].leftPath, folder / ".parts/01 Main L.wav");
    EXPECT_EQ (plan.targets[0].rightPath, folder / ".parts/02 Main R.wav");
    EXPECT_EQ (plan.targets[0].name, "Main");
    // A track without a partner needs no joining: it is recorded straight under its final path and
    // has no right path.
    EXPECT_EQ (plan.targets[2].finalPath, plan.targets[2].leftPath);
    EXPECT_TRUE (plan.targets[2].rightPath.empty());
}

TEST (TrackNames, IndexIsWrittenInItsFormatAndReadBack)
{
    const auto folder = freshFolder ("index");
    halvo::TrackMap map;
    map.headers.push_back (halvo::trackMapHeader());
    // Tabs separate the fields and line ends separate the entries, so each such character in a
    // name is written as a space. The "\r\n" here therefore becomes two spaces, and the read name
    // keeps both.
    map.lines = { { "01 Main.wav", "0,0", "Main", "stereo" },
                  { "03 Vox.wav", "3", "Vox\tfrom\r\nthe desk", "" } };
    halvo::writeTrackMapFile (folder / "Pondera Tracks.txt", map);

    std::ifstream in (folder / "Pondera Tracks.txt", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    EXPECT_EQ (text,
               "# Pondera recording: file<TAB>input (1-based, 0 = Main mix; \"3,4\" a stereo file)<TAB>name<TAB>stereo\n"
               "01 Main.wav\t0,0\tMain\tstereo\n"
               "03 Vox.wav\t3\tVox from  the desk\n");

    // The reader is given just the folder, so this shared name must match the file written above.
    // It stays set after the test, which is why each reading test sets its own.
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    const auto read = halvo::readTrackMap (folder);
    ASSERT_EQ (read.headers.size(), 1u);
    ASSERT_EQ (read.lines.size(), 2u);
    EXPECT_EQ (read.lines[0].stereo, "stereo");
    EXPECT_EQ (read.lines[1].name, "Vox from  the desk");
    EXPECT_EQ (read.lines[1].stereo, "");
}

TEST (TrackNames, IndexReaderAcceptsWindowsLineEndsAndOnlyFilesInsideTheTake)
{
    const auto folder = freshFolder ("indexread");
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    {
        std::ofstream out (folder / "Pondera Tracks.txt", std::ios::binary);
        // Three lines are kept. The others lack a tab, have an empty input field, or name a path
        // outside the take folder and its .parts subfolder; ".parts/../x.wav" is refused for its
        // "..", although it would land in the take. Text after the third tab stays whole, so
        // "L\textra" is one stereo value.
        out << "# header\r\n"
               "\r\n"
               "01 Main.wav\t0,0\tMain\tstereo\r\n"
               "just a file name\r\n"
               "02 A.wav\t\r\n"
               "03 Keys L.wav\t5\tKeys L\tL\textra\r\n"
               ".parts/04 Half L.wav\t6\tHalf L\r\n"
               "../../etc/passwd\t1\tEvil\tstereo\r\n"
               "/etc/hosts\t1\tEvil\r\n"
               "sub/dir.wav\t1\tEvil\r\n"
               "..\t1\tEvil\r\n"
               ".parts/../x.wav\t1\tEvil\r\n";
    }
    const auto map = halvo::readTrackMap (folder);
    ASSERT_EQ (map.headers, (std::vector<std::string> { "# header" }));
    ASSERT_EQ (map.lines.size(), 3u);
    EXPECT_EQ (map.lines[0].file, "01 Main.wav");
    EXPECT_EQ (map.lines[0].stereo, "stereo");
    EXPECT_EQ (map.lines[1].stereo, "L\textra");
    EXPECT_EQ (map.lines[2].file, ".parts/04 Half L.wav");
    EXPECT_EQ (map.lines[2].stereo, "");
}

TEST (TrackNames, MarkersListHasItsFormatAndReadsBack)
{
    const auto folder = freshFolder ("csv");
    // Times are cut to tenths, not rounded: 47999 frames at 48000 is 0.99998 s and shows 0.9, and
    // 14399 shows 0.2. The markers are out of time order on purpose of the comparison below, which
    // expects them in the order given.
    const std::vector<halvo::Marker> markers = {
        { 48000ull * 62, "Intro" },
        { 24000, "Half" },
        { 48000ull * 5400, "Ninety minutes" },
        { 47999, "Just short of a second" },
        { 4800ull * 3 - 1, "He said \"amen\"" },
        { 10, "Line\nfeed" },
    };
    halvo::writeMarkersCsv (folder, markers, 48000.0);
    std::ifstream in (folder / "Markers.csv", std::ios::binary);
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    EXPECT_EQ (text,
               "Marker,Time,Samples\n"
               "\"Intro\",0:01:02.0,2976000\n"
               "\"Half\",0:00:00.5,24000\n"
               "\"Ninety minutes\",1:30:00.0,259200000\n"
               "\"Just short of a second\",0:00:00.9,47999\n"
               "\"He said \"\"amen\"\"\",0:00:00.2,14399\n"
               "\"Line feed\",0:00:00.0,10\n");

    const auto back = halvo::readMarkersCsv (folder / "Markers.csv");
    ASSERT_EQ (back.size(), markers.size());
    EXPECT_EQ (back[4].name, "He said \"amen\"");
    // The frame comes from the Samples column; the time text 0:00:00.2 alone would give 9600.
    EXPECT_EQ (back[4].frame, 14399u);
    EXPECT_EQ (back[5].name, "Line feed");

    // A sample rate of zero gives a zero time instead of a division, and the frame is still
    // stored. Reading 24000 as the first entry also shows that the earlier list was replaced.
    halvo::writeMarkersCsv (folder, { { 24000, "Any" } }, 0.0);
    EXPECT_EQ (halvo::readMarkersCsv (folder / "Markers.csv")[0].frame, 24000u);
    EXPECT_EQ (halvo::markerTimeText (24000, 0.0), "0:00:00.0");
    EXPECT_EQ (halvo::markerTimeText (44100ull * 3600 * 2 + 4410 * 7, 44100.0), "2:00:00.7");
}

TEST (TrackNames, MarkersListReaderSkipsLinesItCannotTrust)
{
    const auto folder = freshFolder ("csvread");
    {
        std::ofstream out (folder / "Markers.csv", std::ios::binary);
        // Two markers come back. A line is skipped when its name is not quoted, when its last
        // comma lies inside the quotes, or when its sample field is not a number to the end, as in
        // "12x". The header line gives no marker.
        out << "Marker,Time,Samples\r\n"
               "\"Windows\",0:00:01.0,48000\r\n"
               "\"Comma, inside\",0:00:00.0,10\r\n"
               "\"Last comma inside, 12\"\r\n"
               "not quoted,0:00:00.0,5\r\n"
               "\"\r\n"
               "\"Not a number\",0:00:00.0,12x\r\n";
    }
    const auto markers = halvo::readMarkersCsv (folder / "Markers.csv");
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0].name, "Windows");
    EXPECT_EQ (markers[0].frame, 48000u);
    EXPECT_EQ (markers[1].name, "Comma, inside");
    EXPECT_TRUE (halvo::readMarkersCsv (folder / "missing.csv").empty());
}
