#pragma once

#include "recording/Marker.h"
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
    callback, the 130 record source slots through pushAudio(); it tells it
    about a new device rate through deviceRateChanged(). Everything except
    pushAudio() and the jobs runs on the message thread. */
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
        for the writer to close the files in time, the job waits to be queued
        until it has (see poll()); notice() says so meanwhile. */
    void stop();

    bool save (std::string& error);
    void addMarker (const std::string& name);
    void finishLater (const std::string& takeFolder);
    void queueJob (const std::string& jobTitle, Job job);

    /** Stops a running take whose rate no longer matches the device's: its
        files cannot hold audio at two rates. Call when the engine prepares. */
    void deviceRateChanged (double newRate);

    /** Completes a stop that outlasted its limit once the writer has closed
        every file, and queues the take's finishing job. Cheap; call it from
        the status timer. start() calls it too. */
    void poll();

    /** Whether a stopped take is still being written to disk. */
    bool isStillFinishing() const noexcept { return finishPending; }

    /** A message for the user about the last take's stop, emptied when read. */
    std::string takeNotice();

    /** Once the job thread has run its queue dry: true, with the joined error
        texts of its jobs in `jobResult` (empty when all succeeded). */
    bool takeJobResult (std::string& jobResult);

    /** The title of the running job; empty when none runs. */
    std::string currentJobTitle() const;

    // Audio thread.
    bool isRecording() const noexcept { return recorder.isRecording(); }
    void pushAudio (const float* const* sources, int frames) noexcept { recorder.pushAudio (sources, frames); }

    int mainMixSlot = 128;
    double stopTimeoutSeconds = 8.0;

    halvo::Recorder recorder;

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
    void queueFinishingJob();
    void jobLoop();

    bool finishPending = false;
    std::string notice;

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
