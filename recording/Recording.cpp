/*
 * Runs takes from start to finished files. Starting one plans the track files, hands them to the
 * recorder and keeps the plan's targets. Ending one stops the recorder and queues a job that waits
 * for the writer to close the files, builds and checks every target, deletes the halves only then,
 * and returns a report that is empty when there is nothing to tell. Jobs run one at a time, in
 * order, on a single thread that ends when the queue is empty, so the targets shared by a take's
 * jobs are never changed by two at once. The last functions turn an earlier take's track list, or
 * the mixer's channels, into the sources for a new take.
 */
#include "recording/Recording.h"

#include "recording/StereoJoin.h"
#include "recording/TrackNames.h"
#include "recording/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

namespace cindral
{
namespace fs = std::filesystem;

namespace
{
std::string localTime (const char* format)
{
    const auto now = std::time (nullptr);
    // localtime_r fills this local struct instead of the library's shared one, so a call on
    // another thread cannot change it halfway.
    std::tm local {};
    localtime_r (&now, &local);
    char text[64] = {};
    std::strftime (text, sizeof text, format, &local);
    return text;
}

std::string rateText (double rate)
{
    // Rounds to whole hertz, so 47999.6 reads "48000".
    return std::to_string ((long long) std::llround (rate));
}

/** Frames a finished file should hold: the longer of its sources. */
bool expectedFrames (const halvo::SaveTarget& target, std::uint64_t& frames)
{
    // Reads the headers of the sources and returns false when one does not parse, so the caller
    // never compares against a made-up length.
    const auto left = halvo::parseWav (target.leftPath);
    // Under 8 bits the bytes per sample would come out as 0 and the divisions below would divide
    // by zero.
    if (! left.ok || left.bitsPerSample < 8)
        return false;
    const std::uint64_t n = left.bitsPerSample / 8u;
    frames = halvo::usableAudioBytes (left) / n;
    if (! target.rightPath.empty())
    {
        const auto right = halvo::parseWav (target.rightPath);
        if (! right.ok)
            return false;
        // At 24 bits, a left half of 300000 bytes and a right half of 299700 give 100000 and 99900
        // frames; 100000 is expected. The left file's sample size is used for both.
        frames = std::max (frames, halvo::usableAudioBytes (right) / n);
    }
    return true;
}

/** Whether a finished file reads back with the channels and length its
    sources call for: nothing is deleted on the word of a write alone. */
bool finishedFileChecksOut (const halvo::SaveTarget& target)
{
    std::uint64_t frames = 0;
    if (! expectedFrames (target, frames))
        return false;
    const auto finished = halvo::parseWav (target.finalPath);
    // A target without a right path is a mono track; one with a right path is a pair that must
    // have become a two-channel file.
    const int channels = target.rightPath.empty() ? 1 : 2;
    if (! finished.ok || finished.channels != channels || finished.bitsPerSample < 8)
        return false;
    const std::uint64_t frameBytes = (std::uint64_t) channels * (finished.bitsPerSample / 8u);
    // For a 24-bit pair of 100000 frames, a frame takes 6 bytes, so 600000 usable bytes are
    // needed. The second test refuses a header that claims more audio than the file on disk can
    // hold.
    return halvo::usableAudioBytes (finished) / frameBytes == frames
        && finished.dataOffset + finished.dataBytes <= finished.fileSize;
}

void removeQuietly (const fs::path& path)
{
    // The error code overload keeps remove from throwing; a file that cannot be removed simply
    // stays, and one that is not there is no error.
    std::error_code ec;
    fs::remove (path, ec);
}

bool sameFileData (const fs::path& a, const fs::path& b)
{
    const auto pa = halvo::parseWav (a);
    const auto pb = halvo::parseWav (b);
    // Compares the amount of usable audio in the two files, not the samples themselves.
    return pa.ok && pb.ok && halvo::usableAudioBytes (pa) == halvo::usableAudioBytes (pb);
}

/** Makes or completes every finished file; a line per target that failed. */
std::vector<std::string> updateTargets (std::vector<halvo::SaveTarget>& saves, const std::vector<halvo::Marker>& markers,
                                        std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    std::vector<std::string> lines;
    const auto count = saves.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& target = saves[i];
        std::string error;
        // A failed target adds its line and the loop goes on, so one bad file does not keep the
        // others from being finished. On a cancel the caller throws these lines away.
        if (! halvo::updateSaved (target, markers, true, error, cancel))
            lines.push_back (target.name + ": " + error);
        // The value after the last target is exactly 1.0; with four targets it moves in steps of
        // 0.25.
        if (progress != nullptr)
            progress->exchange ((double) (i + 1) / (double) count);
    }
    return lines;
}

std::vector<std::string> uncheckedTargets (const std::vector<halvo::SaveTarget>& saves)
{
    // Runs over every target even after one fails, so the report names each file that did not
    // check out. An empty result is what allows the halves to be deleted.
    std::vector<std::string> lines;
    for (const auto& target : saves)
        if (! finishedFileChecksOut (target))
            lines.push_back (target.name + ": the finished file did not check out");
    return lines;
}

void removeEmptyFolder (const fs::path& folder)
{
    std::error_code ec;
    // A folder that still holds anything stays, so files of the user or of an unfinished pair are
    // not lost with it.
    if (fs::is_directory (folder, ec) && fs::is_empty (folder, ec))
        fs::remove (folder, ec);
}

void removeHalves (const std::vector<halvo::SaveTarget>& saves, const fs::path& folder)
{
    for (const auto& target : saves)
    {
        // A mono target has no halves: its left path is the recorded track, perhaps the very file
        // it is kept as, so it must not be deleted here. moveToSavedFolder() removes it once its
        // copy has been compared.
        if (target.rightPath.empty())
            continue;
        removeQuietly (target.leftPath);
        removeQuietly (target.rightPath);
    }
    removeEmptyFolder (folder / ".parts");
}

/** Once the copies in the saved folder check out, the take leaves the folder
    it was recorded in; a line when they do not. */
std::vector<std::string> moveToSavedFolder (const std::vector<halvo::SaveTarget>& saves, const std::vector<halvo::Marker>& markers,
                                            double sampleRate, const fs::path& folder, const fs::path& savedFolder)
{
    bool copiesMatch = true;
    // Only mono tracks are compared here, since they are copies of one file. The pairs have
    // already passed finishedFileChecksOut(), and their halves are gone by now.
    for (const auto& target : saves)
        if (target.rightPath.empty() && ! sameFileData (target.leftPath, target.finalPath))
            copiesMatch = false;
    // The marker list has to be in the saved folder before the one in the take's folder is removed
    // below.
    if (! markers.empty())
        halvo::writeMarkersCsv (savedFolder, markers, sampleRate);
    // Returning here leaves everything in the take's folder untouched, even the tracks whose own
    // copies did match.
    if (! copiesMatch)
        return { "The copy did not check out: the recording is also kept in " + folder.string() };

    for (const auto& target : saves)
    {
        if (target.rightPath.empty())
        {
            removeQuietly (target.leftPath);
            continue;
        }
        const auto inFolder = folder / target.finalPath.filename();
        // The paths are compared in normal form, so that a finished file whose target lies in this
        // folder is not deleted under another spelling of its path.
        if (inFolder.lexically_normal() != target.finalPath.lexically_normal())
            removeQuietly (inFolder);
    }
    // The two lists go last, since the folder can only be removed once they are out of it.
    removeQuietly (folder / "Pondera Tracks.txt");
    removeQuietly (folder / "Markers.csv");
    removeEmptyFolder (folder);
    return {};
}

bool isThere (const fs::path& path)
{
    std::error_code ec;
    // An empty path counts as not there, which lets callers pass the right path of a mono target
    // without a test of their own.
    return ! path.empty() && fs::exists (path, ec);
}

/** The files the take is kept as, once its finishing is over. */
TakeOutcome keptAs (const std::vector<halvo::SaveTarget>& saves, std::vector<std::string> lines, bool partsKept)
{
    // Counts what is really on disk instead of what was planned, so the report stays true after a
    // failed write or a partly finished job.
    TakeOutcome outcome;
    outcome.lines = std::move (lines);
    outcome.partsKept = partsKept;
    std::vector<fs::path> seen;
    for (const auto& target : saves)
    {
        for (const auto* path : { &target.finalPath, &target.leftPath, &target.rightPath })
        {
            const auto normal = path->lexically_normal();
            // A mono target can have the same file as its left and final path; the list of paths
            // already seen keeps it from being counted twice.
            if (! isThere (normal) || std::find (seen.begin(), seen.end(), normal) != seen.end())
                continue;
            seen.push_back (normal);
            ++outcome.files;
            if (normal.parent_path().filename() == ".parts")
                ++outcome.filesInParts;
        }
        // A pair is named as two mono files only when both halves exist; with one of them gone
        // that sentence would be untrue.
        if (partsKept && ! target.rightPath.empty() && isThere (target.leftPath) && isThere (target.rightPath))
            outcome.keptHalves.push_back ({ target.name, target.leftPath.filename().string(), target.rightPath.filename().string() });
    }
    return outcome;
}

/** Names the files that came out of the finishing without a single marker
    of a take that has some, and why: a full drive leaves some files no room
    for them and ends the audio of all before the later ones. */
void noteFilesWithoutMarkers (TakeOutcome& outcome, const std::vector<halvo::SaveTarget>& saves,
                              const std::vector<halvo::Marker>& markers, const fs::path& savedFolder)
{
    if (markers.empty())
        return;
    // The earliest marker decides: a file that ends before it cannot hold any of the others
    // either. The minimum is searched for, so the markers need not be in order.
    std::uint64_t firstMarker = markers.front().frame;
    for (const auto& marker : markers)
        firstMarker = std::min (firstMarker, marker.frame);

    for (const auto& target : saves)
    {
        // Without a finished file there is nothing to look into. If it is a pair whose left half
        // is still there, the pair is named instead of a file.
        if (! isThere (target.finalPath))
        {
            if (! target.rightPath.empty() && isThere (target.leftPath))
                outcome.pairsWithoutMarkers.push_back (target.name);
            continue;
        }
        // One cue point is enough for a file to be passed over; only files with none at all are
        // reported.
        if (halvo::cuePointCount (target.finalPath) > 0)
            continue;
        const auto parsed = halvo::parseWav (target.finalPath);
        const std::uint64_t frameBytes = (std::uint64_t) parsed.channels * (parsed.bitsPerSample / 8u);
        // With the first marker at frame 480000, a file of 240000 frames ended too early, while
        // one of 960000 could have held it and so counts as having had no room. A header that
        // gives no frame size counts as 0 frames.
        const auto frames = frameBytes == 0 ? 0 : parsed.dataBytes / frameBytes;
        (firstMarker > frames ? outcome.markersAfterTheEnd : outcome.markersFoundNoRoom)
            .push_back (target.finalPath.filename().string());
    }
    outcome.markersListed = isThere (savedFolder / "Markers.csv");
}

std::string finishTake (const std::shared_ptr<std::vector<halvo::SaveTarget>>& saves,
                        const std::vector<halvo::Marker>& markers, double sampleRate,
                        const fs::path& folder, const fs::path& savedFolder, const halvo::RecorderStats& stats,
                        std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    // The order below matters: build the finished files, check them, delete the halves, and only
    // then empty the take's folder. Each step that deletes relies on the one before it having left
    // no lines.
    auto lines = updateTargets (*saves, markers, cancel, progress);
    // A cancelled job ends before anything is deleted and reports nothing, so the halves stay for
    // a later finish.
    if (cancel != nullptr && cancel->load())
        return {};

    bool hasPairs = false;
    for (const auto& target : *saves)
        hasPairs = hasPairs || ! target.rightPath.empty();
    // The check runs only when every target was written without an error; otherwise the halves are
    // kept anyway and the first errors are the ones worth telling.
    if (lines.empty())
        lines = uncheckedTargets (*saves);
    if (lines.empty())
    {
        removeHalves (*saves, folder);
        // From here on the flag means that the halves are kept, which is how keptAs() takes it.
        hasPairs = false;
        if (fs::path (savedFolder).lexically_normal() != fs::path (folder).lexically_normal())
            lines = moveToSavedFolder (*saves, markers, sampleRate, folder, savedFolder);
    }
    auto outcome = keptAs (*saves, std::move (lines), hasPairs);
    noteFilesWithoutMarkers (outcome, *saves, markers, savedFolder);
    // What the take is kept as, as the tracks index tells it to the user and
    // to a later finish.
    halvo::listOnlyFilesOnDisk (folder);
    if (fs::path (savedFolder).lexically_normal() != fs::path (folder).lexically_normal())
        halvo::listOnlyFilesOnDisk (savedFolder);
    return takeReport (stats, outcome);
}
} // namespace

std::string clockText (double seconds)
{
    // Rounds down and treats negative times as zero. 3725.9 seconds become 3725, so 1 hour, 2
    // minutes and 5 seconds: "1:02:05". 65 seconds give "1:05", without an hour.
    const auto total = (long long) std::max (0.0, std::floor (seconds));
    const auto h = total / 3600, m = (total / 60) % 60, sec = total % 60;
    char text[32] = {};
    if (h > 0)
        std::snprintf (text, sizeof text, "%lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf (text, sizeof text, "%lld:%02lld", m, sec);
    return text;
}

std::string writeFailureSummary (const halvo::RecorderStats& stats, const TakeOutcome& kept)
{
    // Written this way round, the test also turns away a rate that is not a number, before it is
    // divided by.
    if (! (stats.sampleRate > 0))
        return {};
    const auto files = kept.files == 1 ? std::string ("the file")
                                       : "each of the " + std::to_string (kept.files) + " files";
    // The split is told only when some files lie in ".parts": three files with two of them there
    // read "1 in the take's folder, 2 in its ".parts" folder".
    const auto where = kept.filesInParts == 0 ? std::string()
                     : " (" + std::to_string (kept.files - kept.filesInParts) + " in the take's folder, "
                           + std::to_string (kept.filesInParts) + " in its \".parts\" folder)";
    std::string text;
    for (const auto& destination : stats.destinations)
    {
        if (destination.ok)
            continue;
        // The counts are unsigned, so without this limit a kept count above the captured one would
        // wrap to a huge lost time. At 48000 Hz, 5760000 frames captured and 4320000 kept give
        // "1:30" kept and "0:30" lost.
        const auto framesKept = std::min (destination.framesKept, stats.framesCaptured);
        const auto keptTime = clockText ((double) framesKept / stats.sampleRate);
        const auto lostTime = clockText ((double) (stats.framesCaptured - framesKept) / stats.sampleRate);
        if (! text.empty())
            text += "\n";
        text += "Recording stopped in \"" + fs::path (destination.folder).filename().string() + "\" at " + keptTime + ". "
              + destination.error + (destination.error.empty() || destination.error.back() == '.' ? "" : ".")
              + "\nThe last " + lostTime + " of " + files + " was not written" + where;
        // ENOENT says that the file or its folder is gone, so the text must not promise that the
        // first part is kept.
        text += destination.errorCode == ENOENT ? "." : "; the first " + keptTime + " is kept.";
    }
    return text;
}

namespace
{
std::string joinedNames (const std::vector<std::string>& names)
{
    std::string text;
    // Three names read "A, B and C", two read "A and B", and one stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

/** The sentences about files that hold none of the take's markers; empty when every file holds them. */
std::string markersReport (const TakeOutcome& outcome)
{
    std::vector<std::string> sentences;
    if (! outcome.markersFoundNoRoom.empty())
        sentences.push_back ("No markers in " + joinedNames (outcome.markersFoundNoRoom) + ": the drive had no room left for them.");
    if (! outcome.markersAfterTheEnd.empty())
        sentences.push_back ("No markers in " + joinedNames (outcome.markersAfterTheEnd)
                             + (outcome.markersAfterTheEnd.size() == 1 ? ": its audio ends" : ": their audio ends")
                             + " before the first marker.");
    for (const auto& pair : outcome.pairsWithoutMarkers)
        sentences.push_back ("No markers in the left and right files of " + pair + ".");
    if (sentences.empty())
        return {};
    // Added only after another sentence, and only when the list was found on disk, so a take whose
    // files all hold markers stays without a report.
    if (outcome.markersListed)
        sentences.push_back ("Every marker is listed in \"Markers.csv\" beside the files.");
    std::string text;
    for (const auto& sentence : sentences)
        text += (text.empty() ? "" : "\n") + sentence;
    return text;
}

// Declared ahead because takeReport() calls it and its definition comes further down, in the same
// unnamed namespace.
std::string filesReport (const halvo::RecorderStats& stats, const TakeOutcome& outcome);
} // namespace

std::string takeReport (const halvo::RecorderStats& stats, const TakeOutcome& outcome)
{
    const auto files = filesReport (stats, outcome);
    const auto markers = markersReport (outcome);
    if (markers.empty())
        return files;
    // An empty text on both sides gives an empty report, which jobLoop() takes as nothing to tell.
    return files.empty() ? markers : files + "\n" + markers;
}

namespace
{
std::string filesReport (const halvo::RecorderStats& stats, const TakeOutcome& outcome)
{
    // A write failure during the take comes first in the text and decides the closing sentence:
    // after one, the report may no longer say that nothing is lost.
    const auto writeFailure = writeFailureSummary (stats, outcome);
    if (outcome.lines.empty())
        return writeFailure;
    std::string text = writeFailure.empty() ? std::string() : writeFailure + "\n";
    text += "Some files of the recording could not be finished:\n";
    for (std::size_t i = 0; i < outcome.lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + outcome.lines[i];

    // Say only what is really still there: after a failed write something is.
    if (writeFailure.empty())
        return text + (outcome.partsKept ? "\nNothing is lost: the left and right recordings are kept in the \".parts\" folder."
                                         : "\nNothing is lost: no recorded file was deleted before its finished file checked out.");
    // Three endings follow from what is on disk: no halves kept, halves kept but no complete pair
    // to name, or each complete pair named with its two files.
    if (! outcome.partsKept)
        return text + "\nWhat was recorded is kept: no recorded file was deleted before its finished file checked out.";
    if (outcome.keptHalves.empty())
        return text + "\nWhat was recorded is kept: the left and right recordings are kept in the \".parts\" folder.";
    text += "\nWhat was recorded is kept: ";
    for (std::size_t i = 0; i < outcome.keptHalves.size(); ++i)
    {
        const auto& pair = outcome.keptHalves[i];
        text += (i > 0 ? "; " : "") + pair.name + " as two mono files in the \".parts\" folder, " + pair.left + " and " + pair.right;
    }
    return text + ".";
}

} // namespace

Recording::Recording() = default;

Recording::~Recording()
{
    // The take's files are closed, but it is not finished now: the program is
    // closing, so its halves stay in ".parts" for finishLater() next time.
    if (isTakeRunning())
    {
        // Marked as stopped before the recorder is asked, as in endTake(). No finishing job is
        // queued here, because the jobs are about to be cancelled.
        takeStopped = true;
        recorder.stop (stopTimeoutSeconds);
        if (! markers.empty() && ! folder.empty())
            halvo::writeMarkersCsv (folder, markers, sampleRate);
    }
    // Stops the running job at its next look at the flag and makes jobLoop() drop those still
    // queued. The jobs use the recorder, so it must not be destroyed before they end.
    cancel.exchange (true);
    // The wait is done without jobLock, because jobLoop() needs that lock to clear busy. Joining
    // with the lock held while a job still ran would block both threads for good.
    while (busy.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    std::lock_guard<std::mutex> lock (jobLock);
    if (jobThread.joinable())
        jobThread.join();
    jobs.clear();
}

bool Recording::start (const std::string& takeFolder, double rate, const std::string& sessionName,
                       const std::vector<Source>& sources, std::string& error)
{
    // This stays true while an earlier take's writer is still draining, so a new take cannot begin
    // until those files are closed.
    if (recorder.isRecording())
    {
        error = "Already recording.";
        return false;
    }
    if (! (rate > 0))
    {
        error = "No audio device is running.";
        return false;
    }
    if (sources.empty())
    {
        error = "Nothing to record.";
        return false;
    }

    halvo::RecorderConfig config;
    config.sampleRate = rate;
    config.originator = "Pondera";
    config.reference = sessionName;
    config.folders = { fs::path (takeFolder) };
    config.date = localTime ("%Y-%m-%d");
    config.time = localTime ("%H:%M:%S");
    config.timeReference = 0;
    config.ringSeconds = 4.0;
    config.headerSeconds = 2.0;

    std::error_code ec;
    // Creates the take's folder along with ".parts", and must come before the recorder opens its
    // track files.
    fs::create_directories (fs::path (takeFolder) / ".parts", ec);
    if (ec)
    {
        error = "Cannot create the recording folder: " + ec.message();
        return false;
    }

    std::vector<halvo::TakeSource> takeSources;
    for (const auto& source : sources)
        takeSources.push_back ({ source.input, source.name, source.tag });
    auto plan = halvo::planTake (takeFolder, takeSources, mainMixSlot);
    config.inputs = plan.inputs;
    config.trackNames = plan.trackNames;
    config.fileNames = plan.fileNames;

    // The members below change only after the recorder has started, so a failed start leaves the
    // previous take's state as it was.
    if (! recorder.start (config, error))
        return false;

    // A new vector for every take: jobs of an earlier take hold their own pointer and keep working
    // on their own targets.
    saves = std::make_shared<std::vector<halvo::SaveTarget>> (std::move (plan.targets));
    folder = takeFolder;
    savedFolder = takeFolder;
    sampleRate = rate;
    markers.clear();
    notice.clear();
    takeStarted = true;
    takeStopped = false;
    // Read after the start, so it is this take's own number; the finishing job waits until
    // takesClosed() reaches it.
    takeNumber = recorder.takesStarted();

    halvo::TrackMap index;
    index.headers.push_back (halvo::trackMapHeader());
    index.lines = plan.lines;
    halvo::writeTrackMapFile (fs::path (takeFolder) / "Pondera Tracks.txt", index);
    return true;
}

void Recording::stop()
{
    endTake (stopTimeoutSeconds);
}

void Recording::stopWithoutDevice()
{
    if (! isTakeRunning())
        return;
    // Does not wait for the writer, and drops the notice that endTake() sets when the files are
    // not closed yet. The finishing job does the waiting.
    endTake (0.0);
    notice.clear();
}

void Recording::endTake (double timeoutSeconds)
{
    if (! isTakeRunning())
        return;
    takeStopped = true;

    const bool closed = recorder.stop (timeoutSeconds);
    // Measured even when the stop timed out. The flag beside it remembers whether the writer was
    // done, so the job knows if these numbers are final.
    failureStats = recorder.getStats();
    failureMeasuredClosed = closed;
    // The list is on disk before the job is queued, so finishLater() can still read the markers if
    // the job is cancelled.
    if (! markers.empty())
        halvo::writeMarkersCsv (folder, markers, sampleRate);
    if (! closed)
        notice = "The recording has stopped, but the drive is still catching up. "
                 "Its files will be finished as soon as everything is written.";
    // Queued after a slow stop too, since the job itself waits for the files to be closed.
    queueFinishingJob();
}

void Recording::queueFinishingJob()
{
    // Everything is copied into locals because the job runs on another thread, perhaps after
    // start() has replaced these members for the next take. The targets are shared through the
    // pointer, not copied.
    auto takeSaves = saves;
    auto takeMarkers = markers;
    const auto rate = sampleRate;
    const fs::path takeFolder = folder;
    const fs::path takeSavedFolder = savedFolder;
    const auto take = takeNumber;
    const auto failure = failureStats;
    const bool failureFinal = failureMeasuredClosed;
    const halvo::Recorder* takeRecorder = &recorder;
    if (takeSaves == nullptr)
        return;
    queueJob (folder, [=] (std::atomic<bool>* cancelFlag, std::atomic<double>* progressValue)
    {
        // The writer may still be appending after a slow stop: joining the
        // halves now would read files that are still growing and delete
        // halves not yet complete. The recorder outlives every job (the
        // destructor cancels and waits for them first).
        while (takeRecorder->takesClosed() < take)
        {
            if (cancelFlag != nullptr && cancelFlag->load())
                return std::string();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // A slow stop measured before the writer was done: measure again,
        // unless a later take has already begun.
        const bool ownStats = takeRecorder->takesStarted() == take;
        // If this is take 3 and take 4 has started, getStats() would describe take 4, so the
        // numbers measured at the stop are used instead.
        const auto failed = failureFinal || ! ownStats ? failure : takeRecorder->getStats();
        return finishTake (takeSaves, takeMarkers, rate, takeFolder, takeSavedFolder, failed, cancelFlag, progressValue);
    });
}

bool Recording::save (std::string& error)
{
    // Saves while the take goes on: the job brings each target up to date but passes no markers to
    // the files, checks nothing and deletes nothing. The marker list is written separately.
    if (! isTakeRunning())
    {
        error = "Not recording.";
        return false;
    }
    auto takeSaves = saves;
    auto takeMarkers = markers;
    const auto rate = sampleRate;
    const fs::path takeSavedFolder = savedFolder;
    queueJob (folder, [=] (std::atomic<bool>* cancelFlag, std::atomic<double>* progressValue)
    {
        if (! takeMarkers.empty())
            halvo::writeMarkersCsv (takeSavedFolder, takeMarkers, rate);
        std::vector<std::string> lines;
        const auto count = takeSaves->size();
        for (std::size_t i = 0; i < count; ++i)
        {
            auto& target = (*takeSaves)[i];
            std::string targetError;
            // A failure without a text is passed over here, whereas updateTargets() gives every
            // failure a line.
            if (! halvo::updateSaved (target, {}, false, targetError, cancelFlag) && ! targetError.empty())
                lines.push_back (target.name + ": " + targetError);
            if (progressValue != nullptr)
                progressValue->exchange ((double) (i + 1) / (double) count);
        }
        if (lines.empty())
            return std::string();
        std::string text = "The recording could not be saved completely (it is still recording):\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i > 0 ? "\n" : "") + lines[i];
        return text;
    });
    return true;
}

void Recording::addMarker (const std::string& name)
{
    if (! isTakeRunning())
        return;
    // The captured count is the take's length as the files will hold it, so the marker's frame
    // matches a position in the files even after dropped sub-blocks.
    markers.push_back ({ recorder.getStats().framesCaptured, name });
    // Writes the whole list again at each marker, so the file on disk keeps up with a take that
    // may end without a stop.
    if (! folder.empty())
        halvo::writeMarkersCsv (folder, markers, sampleRate);
}

void Recording::finishLater (const std::string& takeFolder)
{
    // The markers are read at the call, not when the job gets its turn.
    const auto takeMarkers = halvo::readMarkersCsv (fs::path (takeFolder) / "Markers.csv");
    const fs::path path = takeFolder;
    queueJob (takeFolder, [=] (std::atomic<bool>* cancelFlag, std::atomic<double>* progressValue)
    {
        std::string error;
        // The error text is the job's whole report; an empty one adds nothing to the result.
        halvo::joinStereoRecording (path, takeMarkers, error, cancelFlag, progressValue);
        return error;
    });
}

void Recording::deviceRateChanged (double newRate)
{
    if (! isTakeRunning() || newRate == sampleRate)
        return;
    // The device is restarting, so its callbacks have stopped: waiting here
    // would only hold up the start until the writer's watchdog answers.
    endTake (0.0);
    // Set after endTake(), so it replaces the notice about the drive catching up.
    notice = "The recording was stopped because the audio device changed from " + rateText (sampleRate)
           + " Hz to " + rateText (newRate) + " Hz.";
}

std::string Recording::takeNotice()
{
    // Hands the text over and empties it, so each notice is shown once.
    return std::exchange (notice, std::string());
}

void Recording::queueJob (const std::string& jobTitle, Job job)
{
    std::lock_guard<std::mutex> lock (jobLock);
    jobs.push_back ({ jobTitle, std::move (job) });
    // The job is added and busy is tested under the lock with which jobLoop() finds the queue
    // empty and clears busy. So a running thread either sees the new job or has already given up,
    // and then a new one starts here.
    if (! busy.load())
    {
        // The old thread cleared busy in its last locked section and takes no lock after it, so
        // this join cannot block. Assigning to a thread that is still joinable would end the
        // program.
        if (jobThread.joinable())
            jobThread.join();
        // The flags and the result are reset before the thread starts, or it could see an old
        // cancel and drop its first job.
        cancel.exchange (false);
        finished.exchange (false);
        result.clear();
        busy.exchange (true);
        jobThread = std::thread ([this] { jobLoop(); });
    }
}

void Recording::jobLoop()
{
    for (;;)
    {
        QueuedJob job;
        {
            std::lock_guard<std::mutex> lock (jobLock);
            // A cancel empties the queue as well, so jobs that have not begun are dropped with the
            // running one.
            if (jobs.empty() || cancel.load())
            {
                jobs.clear();
                title.clear();
                busy.exchange (false);
                finished.exchange (true);
                return;
            }
            job = std::move (jobs.front());
            jobs.pop_front();
            title = job.title;
        }

        progress.exchange (0.0);
        // Runs without the lock, so that other threads can queue jobs and read the title during a
        // long join.
        const auto text = job.work ? job.work (&cancel, &progress) : std::string();
        if (! text.empty())
        {
            std::lock_guard<std::mutex> lock (jobLock);
            // Several jobs of one run share a single result, one text per line group, until
            // takeJobResult() collects it.
            if (! result.empty())
                result += "\n";
            result += text;
        }
    }
}

bool Recording::takeJobResult (std::string& jobResult)
{
    // The exchange hands each result out once. busy is cleared just before finished is set, so a
    // call between the two gets false and the next call succeeds.
    if (busy.load() || ! finished.exchange (false))
        return false;
    std::lock_guard<std::mutex> lock (jobLock);
    if (jobThread.joinable())
        jobThread.join();
    jobResult = result;
    return true;
}

bool Recording::joinIdleJobThread()
{
    // Unlike takeJobResult(), leaves finished and the result alone, so the text can still be
    // collected afterwards.
    std::lock_guard<std::mutex> lock (jobLock);
    if (busy.load())
        return false;
    if (jobThread.joinable())
        jobThread.join();
    return true;
}

std::string Recording::currentJobTitle() const
{
    std::lock_guard<std::mutex> lock (jobLock);
    return title;
}

std::vector<Recording::Source> recordedSources (const std::string& takeFolder)
{
    // "0" is the main mix; "3" device input 3; "3,4" a pair.
    const auto slotOf = [] (const std::string& text, int mainSlot) -> int
    {
        // At most three digits get through, so stoi can neither throw nor overflow.
        if (text.empty() || text.find_first_not_of ("0123456789") != std::string::npos || text.size() > 3)
            return -1;
        const int number = std::stoi (text);
        // Track lists count inputs from 1 and slots count from 0: "3" gives slot 2 and "128" slot
        // 127, while "129" is refused with -1. "0" gives the main mix slot passed in.
        return number == 0 ? mainSlot : (number <= 128 ? number - 1 : -1);
    };
    std::vector<Recording::Source> sources;
    for (const auto& line : halvo::readTrackMap (takeFolder).lines)
    {
        if (line.stereo == "stereo")
        {
            const auto comma = line.input.find (',');
            if (comma == std::string::npos)
                continue;
            // "3,4" gives slots 2 and 3, and "0,0" gives 128 and 129, the main mix's two sides.
            const int left = slotOf (line.input.substr (0, comma), 128);
            const int right = slotOf (line.input.substr (comma + 1), 129);
            // A stereo line with one unreadable side is left out whole, so no half of it appears
            // as a track.
            if (left >= 0 && right >= 0)
            {
                sources.push_back ({ left, line.name + " L", "L" });
                sources.push_back ({ right, line.name + " R", "R" });
            }
            continue;
        }
        const bool half = line.stereo == "L" || line.stereo == "R";
        // A main mix line marked "R" means slot 129, any other 128. Only "L" and "R" are kept as
        // tags; other marks give a mono source.
        if (const int slot = slotOf (line.input, line.stereo == "R" ? 129 : 128); slot >= 0)
            sources.push_back ({ slot, line.name, half ? line.stereo : std::string() });
    }
    return sources;
}

RecordAgain recordAgain (const std::vector<Recording::Source>& recorded, int deviceInputs)
{
    RecordAgain again;
    // Limited to 128 because the slots from there on are the main mix, and because the array below
    // has one entry per device slot.
    const int inputs = std::max (0, std::min (deviceInputs, 128));
    bool used[128] = {};
    // Main mix slots are available whatever the device. A device slot must exist on it and not be
    // taken yet, which also turns away negative slots before they index the array.
    const auto available = [&] (int slot) { return slot >= 128 || (slot >= 0 && slot < inputs && ! used[slot]); };
    const auto take = [&] (const Recording::Source& source, const std::string& tag)
    {
        if (source.input < 128)
            used[source.input] = true;
        again.sources.push_back ({ source.input, source.name, tag });
    };
    for (std::size_t i = 0; i < recorded.size(); ++i)
    {
        const auto& source = recorded[i];
        const bool pair = source.tag == "L" && i + 1 < recorded.size() && recorded[i + 1].tag == "R";
        // A pair stays a pair only if both sides are available and differ. With 7 inputs, a pair
        // on slots 6 and 7 fails this: slot 6 goes on as a mono track and slot 7 is listed as left
        // out.
        if (pair && available (source.input) && available (recorded[i + 1].input) && source.input != recorded[i + 1].input)
        {
            take (source, "L");
            take (recorded[i + 1], "R");
            ++i;
            continue;
        }
        // Looks at both sides of a broken pair, or at the single source, and takes what it can
        // without a tag, so that no lone "L" or "R" is left to be joined.
        for (std::size_t k = i; k <= (pair ? i + 1 : i); ++k)
        {
            if (available (recorded[k].input))
                take (recorded[k], {});
            else
                again.leftOut.push_back (recorded[k].name);
        }
        // Skips the right side, which the inner loop has already dealt with.
        i += pair ? 1 : 0;
    }
    return again;
}

RecordSourceList::RecordSourceList (int deviceInputCount)
    : inputCount (std::max (0, std::min (deviceInputCount, 128)))
{
}

void RecordSourceList::addMainMix()
{
    // Added directly, since available() refuses slots from 128 up.
    list.push_back ({ 128, "Main L", "L" });
    list.push_back ({ 129, "Main R", "R" });
}

bool RecordSourceList::available (int input) const noexcept
{
    // The range is tested before the array is read, so any number may be passed in.
    return input >= 0 && input < inputCount && ! used[input];
}

bool RecordSourceList::add (int input, const std::string& name, const std::string& tag)
{
    // Each input gets one track: the first channel that asks for it wins, and a later one gets
    // false and adds nothing.
    if (! available (input))
        return false;
    used[input] = true;
    list.push_back ({ input, name, tag });
    return true;
}

void RecordSourceList::addChannel (int firstInput, bool stereo, const std::string& name)
{
    if (! stereo)
    {
        add (firstInput, name, {});
        return;
    }
    // Worked out before the first add(), which marks its input as used and would make the answer
    // false.
    const bool pair = available (firstInput) && available (firstInput + 1);
    // With 8 inputs, a stereo channel at input 7 has no second input: "L" is still added, but as a
    // mono track without a tag, and the other add() does nothing.
    add (firstInput, name + " L", pair ? "L" : "");
    add (firstInput + 1, name + " R", pair ? "R" : "");
}

std::string RecordSourceList::channelTrackName (const std::string& channelName, int number)
{
    const auto first = channelName.find_first_not_of (" \t\r\n");
    // A name of blanks only counts as none, so channel 5 becomes "Ch 5". Otherwise only the ends
    // are trimmed and inner spaces stay: "  Snare top " gives "Snare top".
    if (first == std::string::npos)
        return "Ch " + std::to_string (number);
    const auto last = channelName.find_last_not_of (" \t\r\n");
    return channelName.substr (first, last - first + 1);
}
} // namespace cindral
