/*
 * Picks up, at launch, the recordings an earlier run left unfinished. Two settings drive it:
 * "recording.pending", one folder path per line, and "recording.active", the take that was cut
 * short. Pending folders go straight to the finishing work, while the active one first has its WAV
 * files repaired, at its top level and in ".parts", with the tallies gathered in one
 * InterruptedTake. Stereo halves are then recounted as single files before the summary is built
 * from those tallies.
 */
#include "app/core/RecordingRecovery.h"

#include "recording/FinishPlan.h"
#include "recording/Recording.h"
#include "recording/TrackNames.h"
#include "recording/WavFile.h"

#include <map>

namespace cindral::shell
{
namespace
{
    juce::StringArray nonBlankLines (const juce::String& text)
    {
        auto lines = juce::StringArray::fromLines (text);
        // Runs backwards, so removing a line shifts only lines already checked.
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].trim().isEmpty())
                lines.remove (i);
        return lines;
    }

    void repairFolder (const juce::File& folder, InterruptedTake& take, std::map<std::string, bool>* outcomes = nullptr)
    {
        if (! folder.isDirectory())
            return;

        // Exactly ".wav": the recorder writes nothing else, and a file the user
        // dropped in under another name is not ours to rewrite.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (! file.getFileName().endsWith (".wav") || file.getFileName() == ".wav")
                continue;

            // Counted before the repair, so a file that fails still shows in the total.
            ++take.filesLookedAt;
            const auto result = halvo::repairWav (file.getFullPathName().toStdString());
            if (outcomes != nullptr)
                (*outcomes)[file.getFileName().toStdString()] = result.ok;
            if (result.ok)
            {
                ++take.filesRepaired;
                take.longestSeconds = juce::jmax (take.longestSeconds, result.seconds);
            }
        }
    }
    /** The halves in ".parts" become one stereo file each: counted so, a
        pair readable when both its halves are. */
    void countPairsAsOneFile (const juce::File& folder, const std::map<std::string, bool>& halves, InterruptedTake& take)
    {
        std::vector<std::string> names;
        for (const auto& [name, ok] : halves)
            names.push_back (name);
        for (const auto& line : halvo::readTrackMap (folder.getFullPathName().toStdString()).lines)
        {
            if (line.stereo != "stereo")
                continue;
            const auto stem = halvo::trimEnd (line.file, ".wav");
            // True only when both halves carry the track's own stem: "Keys.wav" needs "Keys L.wav"
            // and "Keys R.wav".
            const bool direct = halves.count (stem + " L.wav") > 0 && halves.count (stem + " R.wav") > 0;
            const auto pair = halvo::chooseHalves (line.file, direct, names);
            if (! pair || halves.count (pair->left) == 0 || halves.count (pair->right) == 0)
                continue;
            const bool left = halves.at (pair->left), right = halves.at (pair->right);
            take.filesLookedAt -= 1;
            // Takes off what the halves added beyond one file: two good halves added 2 and lose 1
            // + 1 - 1 = 1, one good half added 1 and loses 1, two failed ones lose nothing.
            take.filesRepaired -= (int) left + (int) right - (int) (left && right);
        }
    }
} // namespace

juce::String repairSummary (const juce::String& folderName, int repaired, int lookedAt, double longestSeconds)
{
    // Cut down to whole seconds, with a negative length counted as 0: 725.9 gives 725, shown as 12
    // min 05 s.
    const auto whole = (int) std::floor (juce::jmax (0.0, longestSeconds));
    return "The recording in \"" + folderName + "\" was cut short and has been repaired: "
         + juce::String (repaired) + " of " + juce::String (lookedAt) + " files, "
         + juce::String (whole / 60) + " min " + juce::String (whole % 60).paddedLeft ('0', 2) + " s.";
}

void addPendingRecording (juce::PropertiesFile& settings, const juce::File& folder)
{
    auto lines = nonBlankLines (settings.getValue ("recording.pending", {}));
    lines.addIfNotAlreadyThere (folder.getFullPathName());
    settings.setValue ("recording.pending", lines.joinIntoString ("\n"));
}

InterruptedTake finishInterruptedRecordings (juce::PropertiesFile& settings, Recording& recording)
{
    InterruptedTake take;
    const auto active = settings.getValue ("recording.active", {});

    // The active take is skipped here because its files must be repaired before finishing; it is
    // handed over further down. A line whose folder is missing is passed over but stays in the
    // setting.
    for (const auto& line : nonBlankLines (settings.getValue ("recording.pending", {})))
        if (line != active && juce::File::isAbsolutePath (line) && juce::File (line).isDirectory())
            recording.finishLater (line.toStdString());

    if (active.isEmpty())
        return take;

    settings.removeValue ("recording.active");
    if (! juce::File::isAbsolutePath (active) || ! juce::File (active).isDirectory())
        return take;

    take.folder = juce::File (active);
    std::map<std::string, bool> halves;
    repairFolder (take.folder, take);
    // Only the ".parts" results are kept by name, since the pair count below looks for halves
    // there alone.
    repairFolder (take.folder.getChildFile (".parts"), take, &halves);
    countPairsAsOneFile (take.folder, halves, take);
    // Read before the finishing may rewrite the index.
    take.recorded = recordedSources (take.folder.getFullPathName().toStdString());

    if (take.filesLookedAt > 0)
        take.summary = repairSummary (take.folder.getFileName(), take.filesRepaired, take.filesLookedAt, take.longestSeconds);

    recording.finishLater (take.folder.getFullPathName().toStdString());
    // Listed so that a later launch hands the take over again while its line remains.
    addPendingRecording (settings, take.folder);
    take.multitrack = settings.getBoolValue ("recording.multitrack", true);
    return take;
}
} // namespace cindral::shell
