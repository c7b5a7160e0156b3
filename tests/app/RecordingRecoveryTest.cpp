/*
 * Checks how a take that was cut short is picked up from the settings, repaired and reported. Each
 * recovery test fills a throwaway settings file, runs finishInterruptedRecordings() on it with a
 * Recording, then compares the returned result with what the settings hold afterwards. The tests
 * with a take on disk first wait for the Recording's job result, so that files and settings are
 * read only after the finishing work. Two further tests call recordAgain() and repairSummary()
 * directly, with no folder or settings.
 */
#include "app/core/RecordingRecovery.h"
#include "recording/Recording.h"
#include "recording/TrackNames.h"
#include "recording/WavFile.h"
#include "tests/common/CutShortTrack.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace cindral;
using namespace cindral::shell;

namespace
{

// The member order matters: members are initialised in the order declared, and `settings` is built
// from `file`.
struct SettingsFile
{
    juce::File file = testing_support::makeTempFolder ("recsettings").getChildFile ("test.settings");
    juce::PropertiesFile settings { file, [] { juce::PropertiesFile::Options o; o.storageFormat = juce::PropertiesFile::storeAsXML; return o; }() };
};

// Polls every 10 ms until takeJobResult() first returns true, and gives false after 30 s. The
// result text is dropped, so true means that a result arrived, not that the job succeeded.
bool waitForJobs (Recording& recording)
{
    std::string result;
    // A steady clock keeps the limit at 30 s even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! recording.takeJobResult (result))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}
} // namespace

TEST (RecordingRecovery, ACutShortTakeIsRepairedFinishedAndListedAsPending)
{
    const auto take = testing_support::makeTempFolder ("take");
    ASSERT_TRUE (testing_support::writeCutShortTrack (take.getChildFile ("01 Main L.wav"), 48000 * 65));   // 1 min 05 s
    ASSERT_TRUE (testing_support::writeCutShortTrack (take.getChildFile ("02 Vox.wav"), 48000 * 10));
    // Four bytes: the file counts as looked at but not as repaired.
    ASSERT_TRUE (take.getChildFile ("03 Gtr.wav").replaceWithText ("RIFF"));   // too short for a header
    // The upper-case extension keeps this one out of the count: the four files looked at are 01,
    // 02, 03 and the 05 in .parts.
    ASSERT_TRUE (take.getChildFile ("04 Keys.WAV").replaceWithText ("not looked at"));
    ASSERT_TRUE (take.getChildFile (".parts").createDirectory());
    ASSERT_TRUE (testing_support::writeCutShortTrack (take.getChildFile (".parts").getChildFile ("05 Pad L.wav"), 4800));

    const auto older = testing_support::makeTempFolder ("oldertake");
    SettingsFile s;
    s.settings.setValue ("recording.active", take.getFullPathName());
    // A blank line, a line of spaces, the active take itself and a folder that does not exist. The
    // blank ones must go, the take must not be listed twice, and the missing folder must stay.
    s.settings.setValue ("recording.pending", "\n" + older.getFullPathName() + "\n  \n" + take.getFullPathName() + "\n/gone/folder");
    s.settings.setValue ("recording.multitrack", false);

    Recording recording;
    const auto result = finishInterruptedRecordings (s.settings, recording);
    ASSERT_TRUE (waitForJobs (recording)) << "the finishing jobs did not end";

    EXPECT_EQ (result.folder, take);
    EXPECT_EQ (result.filesLookedAt, 4);
    EXPECT_EQ (result.filesRepaired, 3);
    // The longest file decides, not the sum: 65 s here, beside 10 s and 0.1 s.
    EXPECT_NEAR (result.longestSeconds, 65.0, 1.0e-6);
    EXPECT_FALSE (result.multitrack);
    EXPECT_EQ (result.summary, "The recording in \"" + take.getFileName()
                                   + "\" was cut short and has been repaired: 3 of 4 files, 1 min 05 s.");

    EXPECT_FALSE (s.settings.containsKey ("recording.active")) << "removed first, so a crash in the repair does not repeat it";
    const auto pending = juce::StringArray::fromLines (s.settings.getValue ("recording.pending"));
    EXPECT_EQ (pending.joinIntoString ("|"), older.getFullPathName() + "|" + take.getFullPathName() + "|/gone/folder");

    // The repaired header now gives the audio the file holds.
    const auto parsed = halvo::parseWav ((take.getFullPathName() + "/01 Main L.wav").toStdString());
    EXPECT_TRUE (parsed.ok);
    // 65 s at 48000 frames a second, 3 bytes a frame: 9,360,000 bytes.
    EXPECT_EQ (parsed.dataBytes, (std::uint64_t) 48000 * 65 * 3);
}

TEST (RecordingRecovery, APairCountsAsTheOneFileItBecomesAndTheTakeTellsWhatItRecorded)
{
    halvo::trackMapFileName() = "Pondera Tracks.txt";
    const auto take = testing_support::makeTempFolder ("pairtake");
    const std::vector<halvo::TakeSource> sources { { 128, "Main L", "L" }, { 129, "Main R", "R" }, { 0, "Kick", "" },
                                                   { 2, "Keys L", "L" }, { 3, "Keys R", "R" } };
    ASSERT_TRUE (testing_support::writeCutShortTake (take, sources, 4800));
    // One half that no longer reads: its pair cannot become a readable file.
    ASSERT_TRUE (take.getChildFile (".parts/04 Keys L.wav").replaceWithText ("RIFF"));

    SettingsFile s;
    s.settings.setValue ("recording.active", take.getFullPathName());
    Recording recording;
    const auto result = finishInterruptedRecordings (s.settings, recording);
    ASSERT_TRUE (waitForJobs (recording));

    EXPECT_EQ (result.filesLookedAt, 3) << "Main, Kick and Keys: five mono files make three";
    // Main and Kick. Keys R is intact, but its pair counts as one file and fails with its left
    // half.
    EXPECT_EQ (result.filesRepaired, 2);
    EXPECT_TRUE (result.summary.contains (": 2 of 3 files,")) << result.summary;

    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ (result.recorded.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        EXPECT_EQ (result.recorded[i].input, sources[i].input) << i;
        EXPECT_EQ (result.recorded[i].name, sources[i].name) << i;
        EXPECT_EQ (result.recorded[i].tag, sources[i].tag) << i;
    }
}

TEST (RecordingRecovery, TheTakeAfterItRecordsWhatTheDeviceStillHasAndNamesTheRest)
{
    const std::vector<Recording::Source> recorded { { 128, "Main L", "L" }, { 129, "Main R", "R" }, { 0, "Kick", "" },
                                                    { 2, "Keys L", "L" }, { 3, "Keys R", "R" } };
    struct Case
    {
        const char* what;
        int inputs;
        std::vector<std::string> kept;    ///< name + "/" + tag
        std::vector<std::string> leftOut;
    };
    // Inputs count from 0, so a device with 3 has 0 to 2: Kick (0) and Keys L (2) stay, Keys R (3)
    // is left out, and Keys L loses its "L" tag. Main, at 128 and 129, is kept whatever the device
    // has.
    const Case cases[] = {
        { "the same device", 4, { "Main L/L", "Main R/R", "Kick/", "Keys L/L", "Keys R/R" }, {} },
        { "a pair missing its right input records its left as mono", 3, { "Main L/L", "Main R/R", "Kick/", "Keys L/" }, { "Keys R" } },
        { "no inputs: the main mix still", 0, { "Main L/L", "Main R/R" }, { "Kick", "Keys L", "Keys R" } },
    };
    for (const auto& c : cases)
    {
        const auto again = recordAgain (recorded, c.inputs);
        std::vector<std::string> kept;
        for (const auto& source : again.sources)
            kept.push_back (source.name + "/" + source.tag);
        EXPECT_EQ (kept, c.kept) << c.what;
        EXPECT_EQ (again.leftOut, c.leftOut) << c.what;
    }
}

// With nothing stored, the pending key must not even be created.
TEST (RecordingRecovery, NoActiveTakeOnlyFinishesPendingOnes)
{
    SettingsFile s;
    Recording recording;
    const auto result = finishInterruptedRecordings (s.settings, recording);
    EXPECT_EQ (result.folder, juce::File());
    EXPECT_TRUE (result.summary.isEmpty());
    EXPECT_FALSE (s.settings.containsKey ("recording.pending"));
}

// The active key is removed although its folder is missing, and the path is not moved to the
// pending list.
TEST (RecordingRecovery, AnActiveTakeThatIsGoneIsForgottenQuietly)
{
    SettingsFile s;
    s.settings.setValue ("recording.active", "/no/such/take");
    Recording recording;
    const auto result = finishInterruptedRecordings (s.settings, recording);
    EXPECT_EQ (result.folder, juce::File());
    EXPECT_FALSE (s.settings.containsKey ("recording.active"));
    EXPECT_FALSE (s.settings.containsKey ("recording.pending"));
}

TEST (RecordingRecovery, SummaryPadsSeconds)
{
    // 725.9 s is 12 min and 5.9 s: the fraction is cut off, not rounded up to 06.
    EXPECT_EQ (repairSummary ("Take", 2, 3, 725.9), "The recording in \"Take\" was cut short and has been repaired: 2 of 3 files, 12 min 05 s.");
    EXPECT_EQ (repairSummary ("T", 0, 1, 0.0), "The recording in \"T\" was cut short and has been repaired: 0 of 1 files, 0 min 00 s.");
}
