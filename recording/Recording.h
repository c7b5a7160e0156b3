#pragma once

#include "recording/Marker.h"
#include "recording/RecordMeters.h"
#include "recording/Recorder.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cindral
{
/** The engine's recording: turns a list of sources into a take in one folder,
    keeps its markers, and after the take makes the finished files (stereo
    pairs joined, markers written) on a job thread of its own.

    It knows nothing of the engine. The engine hands it plain values (the
    device's sample rate, the sources with their names) and, from its audio
    callback, the 130 record source slots through pushAudio() whenever
    wantsAudio(); it tells it about a new device rate through
    deviceRateChanged() when it prepares. Everything except pushAudio(), the
    meters and the jobs runs on the message thread.

    Nothing here waits for the message thread to come back: a take whose stop
    outlasted its limit is finished by its job as soon as the writer has
    closed its files. takeNotice() and takeJobResult() only report. */
class Recording
{
public:
    struct Source
    {
        int input = 0;     ///< record source slot: 0-127 a device input, 128/129 the main mix
        std::string name;
        std::string tag;   ///< "L" or "R" for the halves of a stereo source, else empty
    };

    using Job = std::function<std::string (std::atomic<bool>* cancel, std::atomic<double>* progress)>;

    Recording();
    ~Recording();
    Recording (const Recording&) = delete;
    Recording& operator= (const Recording&) = delete;

    bool start (const std::string& takeFolder, double rate, const std::string& sessionName,
                const std::vector<Source>& sources, std::string& error);

    /** Ends the take and queues its finishing job. When the drive is too slow
        for the writer to close the files within the limit, the job waits on
        the job thread until it has; takeNotice() says so meanwhile. */
    void stop();

    /** Ends the take of a device that has gone. Its audio stopped with it,
        so the writer closes the files once it has seen that (its watchdog
        takes a few hundred milliseconds, the closing as long as the drive
        pleases): the caller does not wait for either, the finishing job does.
        No notice: whoever saw the device go tells of the stop. */
    void stopWithoutDevice();

    /** A take is running and no stop was asked for it. Message thread. */
    bool isTakeRunning() const noexcept { return takeStarted && ! takeStopped && recorder.isRecording(); }

    bool save (std::string& error);
    void addMarker (const std::string& name);
    void finishLater (const std::string& takeFolder);
    void queueJob (const std::string& jobTitle, Job job);

    /** Stops a running take whose rate no longer matches the device's: its
        files cannot hold audio at two rates. Call when the engine prepares.
        Does not wait for the writer (the device is restarting); the take's
        finishing job does. */
    void deviceRateChanged (double newRate);

    /** Whether a stopped take is still being written to disk. */
    bool isStillFinishing() const noexcept { return takeStopped && recorder.takesClosed() < takeNumber; }

    /** A message for the user about the last take's stop, emptied when read. */
    std::string takeNotice();

    /** Once the job thread has run its queue dry: true, with the joined error
        texts of its jobs in `jobResult` (empty when all succeeded). */
    bool takeJobResult (std::string& jobResult);

    /** When no job runs, joins the job thread that has finished, so that
        nothing reads the take's folders or save targets while the caller
        changes them; its result stays for takeJobResult(). False while a job
        runs. Message thread. */
    bool joinIdleJobThread();

    /** The title of the running job; empty when none runs. */
    std::string currentJobTitle() const;

    /** Arms the record sources' meters while no take runs (a take meters
        them anyway). Any thread. */
    void setArmed (bool shouldMeter) noexcept { armed.store (shouldMeter, std::memory_order_relaxed); }
    bool isArmed() const noexcept { return armed.load (std::memory_order_relaxed); }

    // Audio thread.
    bool isRecording() const noexcept { return recorder.isRecording(); }
    /** Whether the callback should build the source table at all. */
    bool wantsAudio() const noexcept { return isArmed() || recorder.isRecording(); }
    /** One sub-block of the 130 record source slots: meters, then the take. */
    void pushAudio (const float* const* sources, int frames) noexcept
    {
        meters.measure (sources, frames);
        recorder.pushAudio (sources, frames);
    }

    int mainMixSlot = 128;
    double stopTimeoutSeconds = 8.0;

    halvo::Recorder recorder;
    /** The record sources' track meters, read by the main window. */
    RecordMeters meters;

    // The current or last take; message thread.
    std::shared_ptr<std::vector<halvo::SaveTarget>> saves;
    std::vector<halvo::Marker> markers;
    std::string folder;
    std::string savedFolder;
    double sampleRate = 48000.0;

    std::atomic<bool> busy { false };
    std::atomic<bool> cancel { false };
    std::atomic<bool> finished { false };
    std::atomic<double> progress { 0.0 };

private:
    void endTake (double timeoutSeconds);
    void queueFinishingJob();
    void jobLoop();

    std::atomic<bool> armed { false };
    // The current or last take's place in the recorder's count of takes, and
    // whether it was asked to stop; message thread.
    bool takeStarted = false;
    bool takeStopped = false;
    std::uint64_t takeNumber = 0;
    std::string notice;
    halvo::RecorderStats failureStats;
    bool failureMeasuredClosed = true;

    mutable std::mutex jobLock;
    std::string result;
    std::string title;
    struct QueuedJob
    {
        std::string title;
        Job work;
    };
    std::deque<QueuedJob> jobs;
    std::thread jobThread;
};

/** "0:25" below an hour, "1:02:03" from one on. */
std::string clockText (double seconds);

/** How a take is kept once its finishing is over: what its report rests on. */
struct TakeOutcome
{
    std::vector<std::string> lines;  ///< "<name>: <error>" for each file that could not be finished
    bool partsKept = false;          ///< the pairs' halves stay in ".parts"
    int files = 0;                   ///< the WAV files that hold the take, as the user finds them
    int filesInParts = 0;            ///< of which in ".parts"
    struct Halves
    {
        std::string name, left, right;
    };
    std::vector<Halves> keptHalves;  ///< pairs kept as their two mono files
    // Files of a take with markers that hold none of them, by why.
    std::vector<std::string> markersFoundNoRoom;   ///< finished files the drive had no room left in for them
    std::vector<std::string> markersAfterTheEnd;   ///< finished files whose audio ends before the first marker
    std::vector<std::string> pairsWithoutMarkers;  ///< pairs kept as halves, which never carry markers
    bool markersListed = false;                    ///< "Markers.csv" lists them beside the files
};

/** For each destination that stopped during the take: where and when, why,
    how much of each of the take's files was not written and what is kept.
    Empty when every destination kept recording. */
std::string writeFailureSummary (const halvo::RecorderStats& stats, const TakeOutcome& kept);

/** The finishing job's text: empty when the take was finished as asked. */
std::string takeReport (const halvo::RecorderStats& stats, const TakeOutcome& outcome);

/** The sources a take folder's tracks index says the take recorded, in
    order, named and paired as they were: what a take that restarts after a
    crash records again. Empty without an index. */
std::vector<Recording::Source> recordedSources (const std::string& takeFolder);

/** Of the sources a take recorded, those a device of `deviceInputs` inputs
    can record again (the main mix always; each input once), and the names
    of those it cannot. A pair missing a half records the other as mono. */
struct RecordAgain
{
    std::vector<Recording::Source> sources;
    std::vector<std::string> leftOut;
};
RecordAgain recordAgain (const std::vector<Recording::Source>& recorded, int deviceInputs);

/** The source list of a take: the main mix first, then each armed channel,
    taking each device input at most once and only when the device has it. */
class RecordSourceList
{
public:
    explicit RecordSourceList (int deviceInputCount);

    /** {128, "Main L", "L"} and {129, "Main R", "R"}. */
    void addMainMix();

    /** Adds the source when its input exists and was not added before. */
    bool add (int input, const std::string& name, const std::string& tag);

    /** A channel's track(s): a stereo channel as its pair of inputs named
        name + " L"/" R", tagged only when both inputs can be added. */
    void addChannel (int firstInput, bool stereo, const std::string& name);

    /** The track name of channel `number` (from 1): its trimmed name, or "Ch n". */
    static std::string channelTrackName (const std::string& channelName, int number);

    const std::vector<Recording::Source>& sources() const noexcept { return list; }

private:
    bool available (int input) const noexcept;

    int inputCount;
    bool used[128] = {};
    std::vector<Recording::Source> list;
};
} // namespace cindral
