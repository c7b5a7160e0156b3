#pragma once

#include "recording/WavFile.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/*  The multitrack recorder. The audio thread copies every sub-block of the
    armed sources into a lock-free ring and never waits; the writer thread
    turns the ring into 24-bit broadcast WAV files, one per track in every
    destination folder. When the ring is full the audio thread drops the
    sub-block and logs a gap, and the writer later writes exactly that much
    silence at that point, so every track of a take stays sample-aligned. */
namespace halvo
{
struct WriterView;

struct RecorderConfig
{
    double sampleRate = 48000.0;
    std::vector<int> inputs;             ///< per track, the record source slot
    std::vector<std::string> trackNames; ///< per track, written into the header's Description
    std::vector<std::string> fileNames;  ///< per track, relative to each folder; empty for default names
    std::string originator = "Pondera";
    std::vector<std::filesystem::path> folders;
    std::string reference;
    std::string date;  ///< "%Y-%m-%d"
    std::string time;  ///< "%H:%M:%S"
    std::uint64_t timeReference = 0;
    double ringSeconds = 4.0;
    double headerSeconds = 2.0;
};

struct DestinationStatus
{
    std::string folder;
    bool ok = true;
    std::string error;  ///< the first failure only
    int errorCode = 0;  ///< the system's error number of that failure (ENOSPC, EIO, ENOENT...); 0 when unknown
    std::uint64_t framesKept = 0;  ///< once failed: the frames every track file of the destination holds
};

struct RecorderStats
{
    bool recording = false;
    bool stopping = false;
    std::uint64_t framesCaptured = 0;  ///< the take's length as the files will hold it
    std::uint64_t framesWritten = 0;
    std::uint64_t dropEvents = 0;
    std::uint64_t droppedFrames = 0;
    float ringFill = 0.0f;
    double sampleRate = 48000.0;
    int tracks = 0;
    std::vector<DestinationStatus> destinations;
};

/** Why a config cannot start a take; empty when it can. */
std::string configProblem (const RecorderConfig& config);

/** One track file a take creates: where, and what its header says. */
struct TrackFilePlan
{
    std::string path;
    WavInfo info;
};

/** The track files of a take, per destination folder and per track, in order. */
std::vector<std::vector<TrackFilePlan>> planTrackFiles (const RecorderConfig& config);

/** The ring's length in frames: `ringSeconds` of audio, and never under 32768. */
std::uint64_t ringCapacity (const RecorderConfig& config);

/** One open track file, owned by the writer thread while a take runs. */
struct TrackFile
{
    TrackFile() = default;
    TrackFile (const TrackFile&) = delete;
    TrackFile& operator= (const TrackFile&) = delete;
    ~TrackFile() { close(); }

    /** Pads, patches the sizes for whole samples, syncs and closes; harmless when closed. */
    void close();

    std::FILE* file = nullptr;
    std::string path;
    std::uint64_t headerBytes = 0;
    std::uint64_t dataBytes = 0;
    std::uint32_t bytesPerSample = 3;
    bool failed = false;
};

class Recorder
{
public:
    /** Slots 0-127 are the device inputs, 128 and 129 the main mix's left and right. */
    static constexpr int sourceSlots = 130;

    /** The highest rate whose joined 24-bit stereo file still has a byte rate
        that fits the header's 32-bit field. */
    static constexpr double maxSampleRate = 4294967295.0 / 6.0;

    Recorder();
    ~Recorder();
    Recorder (const Recorder&) = delete;
    Recorder& operator= (const Recorder&) = delete;

    /** Opens every track file and starts the writer. Message thread. */
    bool start (const RecorderConfig& config, std::string& error);

    /** The audio thread's step for one sub-block: `sources` holds sourceSlots
        pointers (null where a source does not exist). Never locks, allocates,
        calls the system or waits. */
    void pushAudio (const float* const* sources, int frames) noexcept;

    /** Asks the take to end and waits up to the timeout for every file to be
        closed. True when the recorder is idle again. A stop that timed out
        leaves the writer draining; once it has closed every file the recorder
        is idle by itself (nobody has to call stop again). Message thread. */
    bool stop (double timeoutSeconds);

    /** Takes started so far; the n-th take (from 1) is on disk, every file
        closed, once takesClosed() reaches n. Any thread. */
    std::uint64_t takesStarted() const noexcept { return startedTakes.load (std::memory_order_acquire); }
    std::uint64_t takesClosed() const noexcept { return closedTakes.load (std::memory_order_acquire); }

    /** Whether a take is running or still finishing (`recording`). */
    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }

    /** Whether a stop was asked and the writer has not yet closed every file. */
    bool isFinishing() const noexcept { return finishing.load (std::memory_order_acquire); }

    RecorderStats getStats() const;

    /** Holds the writer as a stalled drive would: for tests and benchmarks. */
    void holdWriterForTesting (bool hold) noexcept { writerHeld.store (hold); }

private:
    struct Gap
    {
        std::uint64_t position = 0;
        std::uint64_t frames = 0;
    };
    static constexpr std::size_t gapLogSize = 1024;

    /** What the writer keeps between its looks: when the heartbeat last
        moved, the headers were updated and the files looked for. */
    struct WriterClocks
    {
        std::uint64_t beat = 0;
        std::chrono::steady_clock::time_point beatTime, headers, placeCheck;
    };

    bool completeStopIfDone();
    bool openTrackFiles (const std::vector<std::vector<TrackFilePlan>>& plan, std::string& error);
    void resetForTake();
    bool startWriter (std::string& error);
    void dropSubBlock (int frames) noexcept;
    void logPendingGapAtStop() noexcept;
    void writerLoop();
    WriterView look (WriterClocks& clocks) const;
    void acknowledgeStopForAudio();
    void closeTake();
    void writeFrames (std::uint64_t frames);
    void fillGap (std::uint64_t frames);
    void updateHeaders();
    void writeTrackBytes (std::size_t track, const std::uint8_t* data, std::size_t bytes);
    void setDestinationError (std::size_t destination, const std::string& message, int errorCode);
    void checkFilesStillThere();
    void closeAllFiles();

    RecorderConfig config;
    std::size_t tracks = 0;
    std::vector<int> trackInputs;
    std::vector<const float*> trackSources;  // audio thread scratch, sized at start
    /*  The state three threads share, and the states it forms.

        Who writes what:
        - the audio thread (pushAudio): writePos, gaps[] with gapWrite,
          pendingDropped, heartbeat, dropEvents, droppedFrames; at the stop
          audioWriting (false) and audioDone (true).
        - the writer thread: readPos, gapRead, framesWritten; closedTakes,
          finishing (false) and recording (false) when the take is closed;
          and, only once it has acknowledged a stop for a silent audio side,
          what the audio side would have written then (audioWriting,
          pendingDropped with the gap log, audioDone).
        - the message thread: recording and audioWriting (true) with every
          counter reset at start, startedTakes, stopRequested and finishing
          (true) at stop, recording (false, again) once it sees the take
          closed; writerHeld (tests only).

        The ring holds the frames [readPos, writePos); the gap log holds the
        gaps [gapRead, gapWrite) in order, each at a ring position at or
        after readPos and before or at writePos, each a count of frames
        dropped just before that position; pendingDropped counts frames
        dropped since the last gap logged, which the next sub-block that
        fits (or the stop) logs. readPos only grows up to a gap's position,
        then the gap is filled with silence and gapRead moves on, so every
        track keeps its length and alignment.

        A take goes through these states, in this order:
        - idle: recording false; no writer thread runs.
        - running: recording, audioWriting; stopRequested false. The audio
          side fills the ring (or drops and counts), the writer empties it.
        - stopping: stopRequested and finishing; audioDone false. The audio
          side's next call logs the pending gap, clears audioWriting and sets
          audioDone. A side that makes no call for the watchdog's time (its
          heartbeat stands still) has the writer do the same for it.
        - draining: audioDone. writePos and gapWrite no longer move; the
          writer writes and fills what is left.
        - closed: every file closed, finishing false, closedTakes counted,
          then recording false: idle again, with or without a caller
          waiting in stop().
        writerHeld only pauses the writer, in any state. */
    std::vector<float> ring;
    std::uint64_t capacity = 0;
    std::atomic<std::uint64_t> writePos { 0 }, readPos { 0 };
    std::unique_ptr<std::array<Gap, gapLogSize>> gaps;
    std::atomic<std::uint64_t> gapWrite { 0 }, gapRead { 0 };
    // Written by the audio thread; read by the writer only once the audio
    // side has been acknowledged as gone (the watchdog), hence atomic.
    std::atomic<std::uint64_t> pendingDropped { 0 };

    std::atomic<bool> recording { false }, audioWriting { false }, stopRequested { false },
        audioDone { false }, finishing { false }, writerHeld { false };
    std::atomic<std::uint64_t> heartbeat { 0 }, dropEvents { 0 }, droppedFrames { 0 }, framesWritten { 0 };
    std::atomic<std::uint64_t> startedTakes { 0 }, closedTakes { 0 };

    std::vector<std::vector<std::unique_ptr<TrackFile>>> files;
    std::vector<bool> destinationOk;
    std::vector<std::uint8_t> buffer;

    mutable std::mutex statusLock;
    std::vector<DestinationStatus> statuses;

    std::thread writer;
};
} // namespace halvo
