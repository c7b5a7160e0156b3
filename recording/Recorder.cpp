/*
 * Records many tracks at once to one or more folders through a ring buffer between two threads.
 * start opens the files, resets the shared state and launches the writer; pushAudio, on the audio
 * thread, puts sub-blocks into the ring without blocking, and writerLoop converts them to 24-bit
 * and writes them out. Audio that finds no room is logged as a gap and becomes silence in the
 * files, so the tracks keep their length. A stop passes from stop to the audio side, then to the
 * writer, which closes the files. Each folder fails on its own while the others go on.
 */
#include "recording/Recorder.h"

#include "recording/SampleConversion.h"
#include "recording/TrackNames.h"
#include "recording/WavBytes.h"
#include "recording/WavFile.h"
#include "recording/WriterPlan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvo
{
namespace
{
using Clock = std::chrono::steady_clock;

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

/** Raises the soft open-file limit towards `needed`; false with the limit in
    `allowed` when it stays below. True when the limit cannot be read. */
bool ensureOpenFiles (std::uint64_t needed, std::uint64_t& allowed)
{
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return true;
    // Example: with a soft limit of 256, no hard limit and 658 needed, the target is 658. A lower
    // hard limit or 10240 caps it.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed)
    {
        rlim_t target = (rlim_t) needed;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < target)
            target = limit.rlim_max;
        target = std::min<rlim_t> (target, 10240);
        rlimit raised = limit;
        // The larger of the two, so that the cap cannot lower a limit that is already higher.
        raised.rlim_cur = std::max (target, limit.rlim_cur);
        setrlimit (RLIMIT_NOFILE, &raised);
        // The result of setrlimit is not looked at; reading the limit back shows what really
        // applies.
        if (getrlimit (RLIMIT_NOFILE, &limit) != 0)
            return true;
    }
    allowed = (std::uint64_t) limit.rlim_cur;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed;
}

/** Creates one track file with its header; null with `error` when it cannot. */
std::unique_ptr<TrackFile> openTrackFile (const TrackFilePlan& plan, std::string& error)
{
    auto track = std::make_unique<TrackFile>();
    track->path = plan.path;
    track->file = std::fopen (plan.path.c_str(), "wb");
    if (track->file == nullptr)
    {
        error = "Cannot create " + plan.path;
        return nullptr;
    }
    // Without a stdio buffer each fwrite goes to the system at once, so its count and errno
    // describe this very write and dataBytes follows the file. It must come before the first
    // write.
    std::setvbuf (track->file, nullptr, _IONBF, 0);

    const auto header = buildWavHeader (plan.info);
    // Cleared first, so that an old ENOSPC cannot be taken for the cause of this failure.
    errno = 0;
    if (std::fwrite (header.data(), 1, header.size(), track->file) != header.size() || std::fflush (track->file) != 0)
    {
        const bool full = errno == ENOSPC || errno == EDQUOT;
        std::fclose (track->file);
        track->file = nullptr;
        // Without its whole header it is no audio file (a full drive leaves
        // it empty): it does not stay in the take's folder.
        std::error_code ec;
        std::filesystem::remove (plan.path, ec);
        error = "Cannot write header to " + plan.path + (full ? ": the drive is full." : "");
        return nullptr;
    }
    track->headerBytes = header.size();
    return track;
}
} // namespace

// Ends the file in a fixed order: cut to whole samples, pad, write the sizes, sync, close. The
// handle is null afterwards, which makes a second call return at once.
void TrackFile::close()
{
    if (file == nullptr)
        return;
    const auto data = dataBytes / bytesPerSample * bytesPerSample;
    // A drive that filled mid-sample leaves part of one behind: cut it, so
    // that the file ends where its header says the audio ends.
    if (dataBytes > data)
        (void) ::ftruncate (::fileno (file), (off_t) (headerBytes + data));
    // RIFF chunks start on even offsets, so odd data gets one pad byte that its size does not
    // count. Five 3-byte samples make 15 bytes and need it; six make 18 and do not.
    if (data & 1)
    {
        const std::uint8_t pad = 0;
        if (wavbytes::seekTo (file, headerBytes + data))
            wavbytes::writeAll (file, &pad, 1);
    }
    patchSizes (file, headerBytes, data, bytesPerSample, true);
    syncToDisk (file);
    std::fclose (file);
    file = nullptr;
}

Recorder::Recorder()
    : gaps (std::make_unique<std::array<Gap, gapLogSize>>())
{
}

Recorder::~Recorder()
{
    // A take whose writer outlives the limit still closes every file: wait.
    stop (15.0);
    // The stop above may give up after its 15 seconds; this join has no limit, so the writer
    // cannot run on into members being destroyed.
    if (writer.joinable())
        writer.join();
    recording.store (false);
    closeAllFiles();
}

// One poll of a running stop, used by stop's loop. The writer clears `finishing` only after its
// files are closed, so the join here waits just for the thread's last few steps.
bool Recorder::completeStopIfDone()
{
    if (finishing.load (std::memory_order_acquire) || audioWriting.load (std::memory_order_acquire))
        return false;
    if (writer.joinable())
        writer.join();
    recording.exchange (false);
    return true;
}

// An empty answer means the configuration can be used. start asks before it changes any member, so
// a refused configuration leaves the last take's state as it was.
std::string configProblem (const RecorderConfig& config)
{
    if (config.inputs.empty())
        return "No tracks are armed.";
    if (config.trackNames.size() != config.inputs.size())
        return "Track names do not match tracks.";
    if (! config.fileNames.empty() && config.fileNames.size() != config.inputs.size())
        return "File names do not match tracks.";
    if (config.folders.empty())
        return "No recording folder set.";
    // Written as a negation so that a NaN rate is refused as well.
    if (! (config.sampleRate > 0))
        return "No audio device is running.";
    if (config.sampleRate > Recorder::maxSampleRate)
        return "The audio device's sample rate is too high to record.";
    return {};
}

// Lays out one list per folder, in the order of config.folders, with one file per track in the
// order of config.inputs. The recorder keeps its open files in the same order, so folder d and
// track t mean the same thing everywhere.
std::vector<std::vector<TrackFilePlan>> planTrackFiles (const RecorderConfig& config)
{
    const auto tracks = config.inputs.size();
    std::vector<std::vector<TrackFilePlan>> plan;
    for (const auto& folder : config.folders)
    {
        auto& files = plan.emplace_back();
        for (std::size_t t = 0; t < tracks; ++t)
        {
            const auto name = config.fileNames.empty() ? trackFileName ((int) t + 1, (int) tracks, config.trackNames[t])
                                                       : config.fileNames[t];
            auto& file = files.emplace_back();
            file.path = (folder / name).string();
            file.info.sampleRate = (std::uint32_t) std::llround (config.sampleRate);
            file.info.description = config.trackNames[t];
            file.info.originator = config.originator;
            file.info.originatorReference = config.reference;
            file.info.originationDate = config.date;
            file.info.originationTime = config.time;
            file.info.timeReference = config.timeReference;
        }
    }
    return plan;
}

// Counted in frames, not samples. At 48000 Hz, 4 seconds give 192000 frames, while 0.5 seconds
// would give 24000 and is lifted to 32768.
std::uint64_t ringCapacity (const RecorderConfig& config)
{
    return std::max<std::uint64_t> ((std::uint64_t) std::ceil (config.ringSeconds * config.sampleRate), 32768);
}

bool Recorder::start (const RecorderConfig& newConfig, std::string& error)
{
    if (recording.load())
    {
        error = "Already recording.";
        return false;
    }
    // A writer that ended by itself still has to be joined: assigning a new thread to one that is
    // joinable ends the program.
    if (writer.joinable())
        writer.join();
    if (auto problem = configProblem (newConfig); ! problem.empty())
    {
        error = std::move (problem);
        return false;
    }

    config = newConfig;
    tracks = config.inputs.size();
    trackInputs = config.inputs;
    closeAllFiles();
    files.clear();

    // Every track needs a file in every folder: 2 folders with 64 tracks make 128 files, and the
    // limit asked for is 256.
    const std::uint64_t trackFiles = (std::uint64_t) config.folders.size() * tracks;
    std::uint64_t allowed = 0;
    if (! ensureOpenFiles (128 + trackFiles, allowed))
    {
        error = "The system allows only " + std::to_string (allowed) + " open files, but "
              + std::to_string (trackFiles) + " tracks need recording. Record fewer tracks.";
        return false;
    }

    {
        // getStats may read the statuses from another thread at the same time.
        std::lock_guard<std::mutex> lock (statusLock);
        statuses.clear();
        for (const auto& folder : config.folders)
            statuses.push_back ({ folder.string(), true, {} });
    }

    if (! openTrackFiles (planTrackFiles (config), error))
    {
        closeAllFiles();
        files.clear();
        return false;
    }
    // The reset comes before the thread starts, so the writer's first look finds empty positions
    // and a ring of the right size.
    resetForTake();
    return startWriter (error);
}

// Files join `files` one by one as they open. After a failure the caller therefore finds those
// already open and can close them.
bool Recorder::openTrackFiles (const std::vector<std::vector<TrackFilePlan>>& plan, std::string& error)
{
    for (std::size_t d = 0; d < plan.size(); ++d)
    {
        std::error_code ec;
        std::filesystem::create_directories (config.folders[d], ec);
        if (ec)
        {
            error = "Cannot create folder " + config.folders[d].string() + ": " + ec.message();
            return false;
        }
        files.emplace_back();
        for (const auto& track : plan[d])
        {
            auto file = openTrackFile (track, error);
            if (file == nullptr)
                return false;
            files.back().push_back (std::move (file));
        }
    }
    return true;
}

// Must run with no writer alive, since it resizes memory that the writer reads. Positions count
// frames from the take's start and only grow; the place in the ring is the position modulo
// capacity.
void Recorder::resetForTake()
{
    capacity = ringCapacity (config);
    ring.assign ((std::size_t) (capacity * tracks), 0.0f);
    // 32768 bytes per track hold 10922 frames of 3 bytes, so one write step may not ask for more
    // than that.
    buffer.assign (tracks * 32768, 0);
    trackSources.assign (tracks, nullptr);
    destinationOk.assign (config.folders.size(), true);
    writePos = 0;
    readPos = 0;
    gapWrite = 0;
    gapRead = 0;
    pendingDropped = 0;
    dropEvents = 0;
    droppedFrames = 0;
    framesWritten = 0;
    stopRequested = false;
    audioDone = false;
    finishing = false;
    startedTakes.fetch_add (1, std::memory_order_acq_rel);
    // Stored last with release: an audio thread that sees the take as recording also sees the new
    // ring and the zeroed counters.
    recording.store (true, std::memory_order_release);
}

bool Recorder::startWriter (std::string& error)
{
    try
    {
        writer = std::thread ([this] { writerLoop(); });
    }
    catch (const std::system_error&)
    {
        // Evens out the count that resetForTake raised, as no writer will reach closeTake for this
        // take.
        closedTakes.fetch_add (1, std::memory_order_acq_rel);
        recording = false;
        error = "Cannot start the recording.";
        closeAllFiles();
        files.clear();
        return false;
    }
    // Opened only once the writer exists. Until then pushAudio beats the heartbeat but stores
    // nothing and counts nothing as dropped.
    audioWriting.store (true, std::memory_order_release);
    return true;
}

// dropEvents and droppedFrames serve the statistics; pendingDropped is silence still owed. Two
// lost sub-blocks of 64 frames become one gap of 128 when the next one fits.
void Recorder::dropSubBlock (int frames) noexcept
{
    dropEvents.fetch_add (1, std::memory_order_relaxed);
    droppedFrames.fetch_add ((std::uint64_t) frames, std::memory_order_relaxed);
    pendingDropped.fetch_add ((std::uint64_t) frames, std::memory_order_relaxed);
}

// Without a later sub-block to carry it, the debt is logged at the end of the captured audio. Only
// one thread may run this at a time, because gapWrite is raised by a plain load and store.
void Recorder::logPendingGapAtStop() noexcept
{
    const auto pending = pendingDropped.load (std::memory_order_relaxed);
    const auto gw = gapWrite.load (std::memory_order_relaxed);
    if (pending > 0 && gw - gapRead.load (std::memory_order_acquire) <= gapLogSize - 1)
    {
        (*gaps)[gw % gapLogSize] = { writePos.load (std::memory_order_relaxed), pending };
        gapWrite.store (gw + 1, std::memory_order_release);
        pendingDropped.store (0, std::memory_order_relaxed);
    }
}

void Recorder::pushAudio (const float* const* sources, int frames) noexcept
{
    if (! recording.load (std::memory_order_acquire))
        return;
    // Beats even while no audio is taken, so that the writer can tell a silent audio thread from a
    // running one.
    heartbeat.fetch_add (1, std::memory_order_relaxed);
    if (frames <= 0 || ! audioWriting.load (std::memory_order_acquire))
        return;

    const auto write = writePos.load (std::memory_order_relaxed);
    const auto n = (std::uint64_t) frames;

    // The sub-block that meets the stop is not stored. audioDone is set last: a writer that sees
    // it also sees the final gap and write position.
    if (stopRequested.load (std::memory_order_acquire))
    {
        logPendingGapAtStop();
        audioWriting.store (false, std::memory_order_release);
        audioDone.store (true, std::memory_order_release);
        return;
    }

    // A sub-block goes in whole or not at all. With capacity 32768, write 40000 and read 8000, 768
    // frames are free: 512 fit, 1024 are dropped.
    if (capacity - (write - readPos.load (std::memory_order_acquire)) < n)
    {
        dropSubBlock (frames);
        return;
    }
    if (const auto pending = pendingDropped.load (std::memory_order_relaxed); pending > 0)
    {
        const auto gw = gapWrite.load (std::memory_order_relaxed);
        // With the gap log full, storing this audio would put it too early in the files. It is
        // dropped instead and adds to the silence owed.
        if (gw - gapRead.load (std::memory_order_acquire) >= gapLogSize)
        {
            dropSubBlock (frames);
            return;
        }
        (*gaps)[gw % gapLogSize] = { write, pending };
        // The gap is published before the frames that follow it, which writePos releases further
        // down.
        gapWrite.store (gw + 1, std::memory_order_release);
        pendingDropped.store (0, std::memory_order_relaxed);
    }

    for (std::size_t t = 0; t < tracks; ++t)
    {
        const int slot = trackInputs[t];
        // A slot out of range or without a source records as silence, so its track keeps the
        // length of the others.
        trackSources[t] = (slot >= 0 && slot < sourceSlots) ? sources[slot] : nullptr;
    }

    // Frame-interleaved: each frame's samples lie side by side, so the ring
    // is written in order while every source is read in order.
    auto frame = write % capacity;
    float* const data = ring.data();
    const float* const* const src = trackSources.data();
    for (std::uint64_t k = 0; k < n; ++k)
    {
        float* out = data + frame * tracks;
        for (std::size_t t = 0; t < tracks; ++t)
            out[t] = src[t] != nullptr ? src[t][k] : 0.0f;
        if (++frame == capacity)
            frame = 0;
    }
    // Hands the frames to the writer; before this store it must not read them.
    writePos.store (write + n, std::memory_order_release);
}

// True means the take is over and its writer joined. False means only that the time ran out: the
// stop goes on, and a later call waits for it again.
bool Recorder::stop (double timeoutSeconds)
{
    if (! recording.load())
    {
        // The writer of a stop that timed out ended on its own.
        if (writer.joinable())
            writer.join();
        return true;
    }
    if (! stopRequested.load())
    {
        // Raised before the request, since the writer lowers it when done. The other way round, a
        // quick writer could clear it first and leave it standing for good.
        finishing.exchange (true);
        stopRequested.store (true, std::memory_order_release);
    }

    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (std::max (0.0, timeoutSeconds)));
    for (;;)
    {
        // Asked before the deadline is, so a timeout of 0 still polls once.
        if (completeStopIfDone())
            return true;
        if (Clock::now() >= deadline)
            return false;
        sleepMs (5);
    }
}

RecorderStats Recorder::getStats() const
{
    RecorderStats stats;
    stats.recording = recording.load();
    stats.stopping = finishing.load();
    const auto write = writePos.load();
    const auto read = readPos.load();
    stats.droppedFrames = droppedFrames.load();
    stats.framesCaptured = write + stats.droppedFrames;
    stats.framesWritten = framesWritten.load();
    stats.dropEvents = dropEvents.load();
    // The reader may have moved on since `write` was loaded; the min keeps the unsigned difference
    // from wrapping.
    stats.ringFill = capacity == 0 ? 0.0f : (float) ((double) (write - std::min (read, write)) / (double) capacity);
    stats.sampleRate = config.sampleRate;
    stats.tracks = (int) tracks;
    std::lock_guard<std::mutex> lock (statusLock);
    stats.destinations = statuses;
    return stats;
}

// Runs on the writer thread: look takes a snapshot, nextWriterStep chooses, and this loop carries
// it out. Holding and gap filling go straight to the next look, while the other steps may be
// followed by header updates and the check for deleted files.
void Recorder::writerLoop()
{
    WriterClocks clocks;
    clocks.beat = heartbeat.load();
    clocks.beatTime = clocks.headers = clocks.placeCheck = Clock::now();

    for (;;)
    {
        const auto step = nextWriterStep (look (clocks));
        switch (step.action)
        {
            case WriterStep::Action::hold:
                sleepMs (1);
                continue;
            case WriterStep::Action::fillGap:
                fillGap (step.frames);
                continue;
            case WriterStep::Action::close:
                closeTake();
                return;
            case WriterStep::Action::acknowledgeStop:
                acknowledgeStopForAudio();
                break;
            case WriterStep::Action::write:
                writeFrames (step.frames);
                break;
            case WriterStep::Action::wait:
                sleepMs (3);
                break;
        }
        if (step.updateHeaders)
        {
            updateHeaders();
            // Taken after the work, so a slow drive gets the full interval before the next update.
            clocks.headers = Clock::now();
        }
        if (step.checkPlaces)
        {
            checkFilesStillThere();
            clocks.placeCheck = Clock::now();
        }
    }
}

WriterView Recorder::look (WriterClocks& clocks) const
{
    WriterView seen;
    // A held writer does not follow the heartbeat either: once let go, it
    // gives the audio side the watchdog's full time again.
    seen.held = writerHeld.load();
    if (seen.held)
        return seen;

    const auto now = Clock::now();
    // The time moves only when the counter has changed, so msSinceBeat tells how long the audio
    // thread has been still.
    if (const auto beat = heartbeat.load(); beat != clocks.beat)
    {
        clocks.beat = beat;
        clocks.beatTime = now;
    }
    const auto msSince = [now] (Clock::time_point then) { return std::chrono::duration<double, std::milli> (now - then).count(); };
    seen.msSinceBeat = msSince (clocks.beatTime);
    seen.msSinceHeaders = msSince (clocks.headers);
    seen.msSincePlaceCheck = msSince (clocks.placeCheck);
    seen.headerSeconds = config.headerSeconds;

    seen.stopRequested = stopRequested.load (std::memory_order_acquire);
    // Read before the positions: once it is seen set, the values loaded below are the final ones.
    seen.audioDone = audioDone.load (std::memory_order_acquire);
    seen.read = readPos.load (std::memory_order_relaxed);
    seen.write = writePos.load (std::memory_order_acquire);
    // Loaded after `write` on purpose. The audio side publishes a gap before the frames behind it,
    // so whoever sees those frames sees the gap too; in the other order they could be written
    // without their silence.
    const auto gapsWritten = gapWrite.load (std::memory_order_acquire);
    const auto gapsRead = gapRead.load (std::memory_order_relaxed);
    if (gapsRead < gapsWritten)
    {
        const auto gap = (*gaps)[gapsRead % gapLogSize];
        seen.gapWaiting = true;
        seen.gapPosition = gap.position;
        seen.gapFrames = gap.frames;
    }
    return seen;
}

void Recorder::acknowledgeStopForAudio()
{
    // Give a step already under way time to end. Silence still owed for the
    // last dropped sub-blocks is logged here, as the audio step would have,
    // so the files still end at the take's full length.
    audioWriting.store (false, std::memory_order_release);
    sleepMs (20);
    logPendingGapAtStop();
    // Last, as in pushAudio, so that the gap just logged is visible to whoever sees the flag.
    audioDone.store (true, std::memory_order_release);
}

void Recorder::closeTake()
{
    // Comes before `finishing` is cleared, because stop takes the cleared flag as word that the
    // files are complete.
    closeAllFiles();
    finishing.store (false, std::memory_order_release);
    // Idle again without waiting for a caller: a stop that timed out must
    // not leave the recorder looking busy until someone asks. The take
    // counts as closed first, so whoever sees the recorder idle also sees
    // its take on disk.
    closedTakes.fetch_add (1, std::memory_order_acq_rel);
    recording.exchange (false);
}

// Turns n ring frames into one run of bytes per track. Track t starts at t * n * 3, so with n =
// 100 track 2 starts at byte 600, and each file gets a single write.
void Recorder::writeFrames (std::uint64_t n)
{
    const auto read = readPos.load (std::memory_order_relaxed);
    const auto first = read % capacity;
    const float* const data = ring.data();
    std::uint8_t* const out = buffer.data();

    // In tiles of 64 frames: the tile's ring rows stay in cache while every
    // track's bytes are gathered from them.
    for (std::uint64_t tile = 0; tile < n; tile += 64)
    {
        const auto tileEnd = std::min<std::uint64_t> (tile + 64, n);
        for (std::size_t t = 0; t < tracks; ++t)
        {
            std::uint8_t* dest = out + t * n * 3 + tile * 3;
            auto frame = (first + tile) % capacity;
            for (auto f = tile; f < tileEnd; ++f)
            {
                // Lowest byte first, as WAV stores samples: 0x123456 becomes 56 34 12, and -2
                // becomes FE FF FF.
                const auto v = toInt24 (data[frame * tracks + t]);
                dest[0] = (std::uint8_t) (v & 0xff);
                dest[1] = (std::uint8_t) ((v >> 8) & 0xff);
                dest[2] = (std::uint8_t) ((v >> 16) & 0xff);
                dest += 3;
                if (++frame == capacity)
                    frame = 0;
            }
        }
    }
    // The samples are already copied, so the ring space is given back before the slow part. A
    // drive that stalls then holds up fewer frames.
    readPos.store (read + n, std::memory_order_release);

    for (std::size_t t = 0; t < tracks; ++t)
        writeTrackBytes (t, out + t * n * 3, (std::size_t) n * 3);
    framesWritten.fetch_add (n);
}

void Recorder::fillGap (std::uint64_t frames)
{
    // One chunk of zeros serves all tracks and rounds. A gap of 20000 frames is written as 8192,
    // 8192 and 3616.
    std::fill (buffer.begin(), buffer.begin() + std::min<std::size_t> (buffer.size(), 8192 * 3), 0);
    for (std::uint64_t done = 0; done < frames;)
    {
        const auto chunk = std::min<std::uint64_t> (frames - done, 8192);
        for (std::size_t t = 0; t < tracks; ++t)
            writeTrackBytes (t, buffer.data(), (std::size_t) chunk * 3);
        done += chunk;
    }
    framesWritten.fetch_add (frames);
    // The entry is released only when its silence is written; the audio thread may then use its
    // place in the log again.
    gapRead.store (gapRead.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void Recorder::updateHeaders()
{
    for (std::size_t d = 0; d < files.size(); ++d)
    {
        if (! destinationOk[d])
            continue;
        for (auto& track : files[d])
        {
            // Only whole samples are announced, so a reader of the growing file meets no partial
            // one.
            const auto data = track->dataBytes / track->bytesPerSample * track->bytesPerSample;
            if (track->file == nullptr
                || ! patchSizes (track->file, track->headerBytes, data, track->bytesPerSample, true)
                || ! syncToDisk (track->file))
            {
                setDestinationError (d, "Cannot update file headers on this drive.", errno);
                // The error has closed all files of this folder, so there is nothing left to
                // update in it.
                break;
            }
        }
    }
}

void Recorder::writeTrackBytes (std::size_t track, const std::uint8_t* data, std::size_t bytes)
{
    for (std::size_t d = 0; d < files.size(); ++d)
    {
        if (! destinationOk[d])
            continue;
        auto& file = *files[d][track];
        int code = 0;
        if (file.file != nullptr && ! file.failed)
        {
            errno = 0;
            const auto written = std::fwrite (data, 1, bytes, file.file);
            // A short write counts too, so that close can cut the partial sample: 1000 bytes are
            // 333 samples of 3 bytes and one byte to remove.
            file.dataBytes += written;
            if (written == bytes)
                continue;
            code = errno;
            file.failed = true;
        }
        setDestinationError (d, "Writing stopped on this drive (disk full or disconnected?): " + fileNameOf (file.path), code);
    }
}

void Recorder::checkFilesStillThere()
{
    // A folder deleted under the take gives no write error: the files live on
    // without a name until they are closed, and then go with all they hold.
    // (A rename, as "Save as..." does, keeps their names' count.)
    for (std::size_t d = 0; d < files.size(); ++d)
    {
        if (! destinationOk[d])
            continue;
        for (auto& track : files[d])
        {
            struct stat info {};
            if (track->file != nullptr && ::fstat (::fileno (track->file), &info) == 0 && info.st_nlink == 0)
            {
                setDestinationError (d, "The recording's files were deleted: " + fileNameOf (track->path), ENOENT);
                break;
            }
        }
    }
}

// Takes one folder out of the take and closes its files; the other folders go on. Later steps skip
// it through destinationOk.
void Recorder::setDestinationError (std::size_t destination, const std::string& message, int errorCode)
{
    // All ones stands for no track seen and turns into 0. Otherwise the shortest track decides:
    // 1000, 1000 and 900 samples keep 900 frames.
    std::uint64_t kept = ~std::uint64_t (0);
    if (destination < files.size())
        for (const auto& track : files[destination])
            kept = std::min (kept, track->dataBytes / track->bytesPerSample);
    if (kept == ~std::uint64_t (0))
        kept = 0;
    {
        std::lock_guard<std::mutex> lock (statusLock);
        // Only the first error is kept, so a later one cannot hide the cause.
        if (destination < statuses.size() && statuses[destination].ok)
        {
            statuses[destination].ok = false;
            statuses[destination].error = message;
            statuses[destination].errorCode = errorCode;
            statuses[destination].framesKept = kept;
        }
    }
    if (destination < destinationOk.size())
        destinationOk[destination] = false;
    if (destination < files.size())
        for (auto& track : files[destination])
            track->close();
}

// May be called again after a take has closed, as start and the destructor do: close returns at
// once for a file already closed.
void Recorder::closeAllFiles()
{
    for (auto& destination : files)
        for (auto& track : destination)
            track->close();
}
} // namespace halvo
