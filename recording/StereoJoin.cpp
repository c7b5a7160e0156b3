/*
 * Makes the finished WAV files of a take: joins left and right halves into stereo files, brings
 * save targets up to date, and keeps a take folder's tracks index in step with its files. The
 * decisions come from planning helpers (planJoin, planUpdate, listedPairs, roomForPairs); the code
 * here gathers what they need from disk and carries out their answer. Samples are copied as raw
 * bytes in blocks, never converted. A join is built under a temporary name, read back and checked,
 * then renamed, and only after that are its halves deleted, so a failed or cancelled join leaves
 * the halves in place.
 */
#include "recording/StereoJoin.h"

#include "recording/FinishPlan.h"
#include "recording/TrackNames.h"
#include "recording/WavBytes.h"
#include "recording/WavFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace halvo
{
using namespace wavbytes;

namespace
{
// Frames per copy step, and so how often cancelling and progress are looked at. With 3-byte
// samples a block takes 196608 bytes per half and 393216 bytes interleaved.
constexpr std::uint64_t blockFrames = 65536;

// Drops the result of fclose. Buffered bytes may fail to reach the disk only at closing, so where
// that matters the code calls release() and checks fclose itself.
struct FileCloser
{
    void operator() (std::FILE* f) const noexcept { std::fclose (f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A null flag means the work cannot be cancelled.
bool cancelled (std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}

// Little-endian, as WAV headers are. The caller makes sure that both bytes lie inside the header.
void setU16 (std::vector<std::uint8_t>& header, std::size_t offset, std::uint16_t value)
{
    header[offset] = (std::uint8_t) (value & 0xff);
    header[offset + 1] = (std::uint8_t) (value >> 8);
}

// Little-endian like setU16: 288000 (0x00046500) is stored as 00 65 04 00.
void setU32 (std::vector<std::uint8_t>& header, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        header[offset + (std::size_t) i] = (std::uint8_t) ((value >> (8 * i)) & 0xff);
}

/** Makes a mono header stereo: channels, byte rate and block align. */
bool makeStereoFormat (std::vector<std::uint8_t>& header, std::uint32_t sampleRate, std::uint16_t bytesPerSample)
{
    // Offsets count from the chunk's first content byte, and 0 means there is no such chunk. All
    // checks come before the first write, so a refused header is left unchanged.
    const auto fmt = findChunk (header, "fmt ");
    if (fmt == 0 || fmt + 16 > header.size())
        return false;
    // For 48000 Hz and 3-byte samples a frame becomes 6 bytes and the byte rate 288000. The
    // product is taken in 64 bits so that the check below sees an overflow instead of a wrapped
    // value.
    const std::uint16_t frameBytes = (std::uint16_t) (2 * bytesPerSample);
    const std::uint64_t byteRate = (std::uint64_t) sampleRate * frameBytes;
    if (byteRate > 0xffffffffu)  // parseWav refuses such halves; never write a wrapped rate
        return false;
    // Channels are at 2, byte rate at 8 and block align at 12. The sample rate at 4 and the bits
    // per sample at 14 are the same for mono and stereo and stay as they are.
    setU16 (header, fmt + 2, 2);
    setU32 (header, fmt + 8, (std::uint32_t) byteRate);
    setU16 (header, fmt + 12, frameBytes);
    return true;
}

// Writes the name into the Description, the first 256 bytes of a "bext" chunk. A header without
// room for it is left alone: a missing name is no reason to fail the file.
void setDescription (std::vector<std::uint8_t>& header, const std::string& name)
{
    const auto bext = findChunk (header, "bext");
    if (bext == 0 || bext + 256 > header.size())
        return;
    // Cleared first, so that no tail of a longer earlier name shows behind a shorter one.
    std::fill (header.begin() + (std::ptrdiff_t) bext, header.begin() + (std::ptrdiff_t) bext + 256, 0);
    // At most 255 bytes, so that a zero byte always ends the name.
    std::memcpy (header.data() + bext, name.data(), std::min<std::size_t> (name.size(), 255));
}

/** Reads up to `frames` samples of `bytesPerSample` from a half that still has
    `remaining` frames, and zero-fills the rest of the block. */
bool readBlock (std::FILE* file, std::uint8_t* into, std::uint64_t frames, std::uint64_t remaining, std::uint32_t bytesPerSample)
{
    // With 1000 frames remaining in a block of 65536 and 3-byte samples, 3000 bytes are read and
    // the other 193608 zeroed. With none remaining the whole block is silence.
    const auto take = std::min (frames, remaining);
    const bool ok = readAll (file, into, (std::size_t) (take * bytesPerSample));
    std::memset (into + take * bytesPerSample, 0, (std::size_t) ((frames - take) * bytesPerSample));
    return ok;
}

// Places one left and one right sample of `n` bytes side by side per frame, so `out` must hold 2 *
// n * frames bytes. The bytes are moved as they are, whatever the sample format.
void interleave (const std::uint8_t* left, const std::uint8_t* right, std::uint8_t* out,
                 std::uint64_t frames, std::uint32_t n)
{
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        std::memcpy (out, left + f * n, n);
        std::memcpy (out + n, right + f * n, n);
        out += 2 * n;
    }
}

// For clean-up, where a failed removal must not replace the error or success already decided. It
// also removes a symlink itself, not the file it points to.
void removeQuietly (const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove (path, ec);
}

/** Removes a file this code made, never a folder that took its name. */
void removeFileQuietly (const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file (path, ec))
        std::filesystem::remove (path, ec);
}

// An error while looking counts as "not there".
bool fileExists (const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::exists (path, ec);
}

/** A file's size, 0 when it cannot be read (never the all-ones error value,
    which would wrap the space sums below). */
std::uint64_t sizeOrZero (const std::filesystem::path& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size (path, ec);
    return ec ? 0 : (std::uint64_t) size;
}

// Markers are an extra: when they cannot be written the audio file is still complete, so the
// failure is not passed on.
void writeMarkersQuietly (const std::filesystem::path& path, const std::vector<Marker>& markers)
{
    if (markers.empty())
        return;
    std::string ignored;
    writeCueMarkers (path, markers, ignored);
}

/** The first `dataOffset` bytes of `source`, made stereo when asked and with
    `name` as their Description. */
bool headerFor (const std::filesystem::path& source, const ParsedWav& parsed, bool stereo, std::uint32_t n,
                const std::string& name, std::vector<std::uint8_t>& header, std::string& error, const std::string& noFmt)
{
    // Since these bytes end exactly where the source's audio begins, the finished file has the
    // same data offset as its left source. The later seeks and size patches rely on that.
    if (! readHeader (source, parsed, header, error))
        return false;
    if (stereo && ! makeStereoFormat (header, parsed.sampleRate, (std::uint16_t) n))
    {
        error = noFmt;
        return false;
    }
    setDescription (header, name);
    return true;
}

/** One block of frames [done, done + frames) as the finished file holds it:
    the left half's samples, interleaved with the right's for a pair. */
class BlockCopier
{
public:
    // Allocates the blocks once for the whole copy. A mono copier needs only the left block and
    // writes straight from it.
    BlockCopier (std::uint32_t bytesPerSample, bool stereo)
        : n (bytesPerSample), pair (stereo),
          leftBlock ((std::size_t) (blockFrames * n)), rightBlock (stereo ? (std::size_t) (blockFrames * n) : 0),
          outBlock (stereo ? (std::size_t) (blockFrames * 2 * n) : 0)
    {
    }

    /** Reads the block (a half that has run out, or reads short because it
        was cut off under us, is continued with silence) and writes it. */
    bool copy (std::FILE* left, std::FILE* right, std::FILE* out, std::uint64_t done, std::uint64_t frames,
               std::uint64_t leftFrames, std::uint64_t rightFrames)
    {
        // The comparison guards an unsigned subtraction. For a half of 70000 frames, the block at
        // 65536 has 4464 frames left; at 131072 the difference would wrap to a huge count, so it
        // becomes 0 and the block is silence.
        readBlock (left, leftBlock.data(), frames, leftFrames > done ? leftFrames - done : 0, n);
        const std::uint8_t* block = leftBlock.data();
        if (pair)
        {
            readBlock (right, rightBlock.data(), frames, rightFrames > done ? rightFrames - done : 0, n);
            interleave (leftBlock.data(), rightBlock.data(), outBlock.data(), frames, n);
            block = outBlock.data();
        }
        // Only a failed write ends the copy, since a half that ran out has been filled up with
        // silence.
        return writeAll (out, block, (std::size_t) (frames * (pair ? 2 * n : n)));
    }

private:
    // Must stay declared before the blocks: members are initialised in this order, and the blocks
    // take their sizes from this `n`.
    std::uint32_t n;
    bool pair;
    std::vector<std::uint8_t> leftBlock, rightBlock, outBlock;
};

//==============================================================================
// joinStereo's steps

/** Writes `total` joined frames after the header already in `out`; the error
    is "stopped" when cancelled. */
bool copyJoined (std::FILE* left, std::FILE* right, std::FILE* out, const JoinPlan& plan,
                 std::atomic<bool>* cancel, std::atomic<double>* progress, std::string& error)
{
    // Expects all three files to be positioned at their first audio byte, and from there only
    // reads and writes onward.
    BlockCopier copier (plan.bytesPerSample, true);
    for (std::uint64_t done = 0; done < plan.total;)
    {
        if (cancelled (cancel))
        {
            error = "stopped";
            return false;
        }
        // The last block is shorter: 100000 frames go as 65536 and 34464, with progress at 0.65536
        // and then 1.0.
        const auto frames = std::min (blockFrames, plan.total - done);
        if (! copier.copy (left, right, out, done, frames, plan.leftFrames, plan.rightFrames))
        {
            error = "the disk is full or cannot be written";
            return false;
        }
        done += frames;
        if (progress != nullptr)
            progress->exchange ((double) done / (double) plan.total);
    }
    return true;
}

/** Makes the joined file at `temporary`; on failure nothing is left there. */
bool writeJoined (const std::filesystem::path& left, const std::filesystem::path& right,
                  const std::filesystem::path& temporary, const ParsedWav& l, const ParsedWav& r,
                  const JoinPlan& plan, const std::vector<std::uint8_t>& header,
                  std::atomic<bool>* cancel, std::atomic<double>* progress, std::string& error)
{
    // Success is judged by `error` being empty, so it has to come in empty: with an old text in
    // it, a good file would be counted as failed and removed.
    File leftFile (std::fopen (left.c_str(), "rb"));
    File rightFile (std::fopen (right.c_str(), "rb"));
    File outFile (std::fopen (temporary.c_str(), "wb+"));
    const auto n = plan.bytesPerSample;
    if (leftFile == nullptr || rightFile == nullptr || outFile == nullptr)
        error = "cannot open the files";
    else if (! writeAll (outFile.get(), header.data(), header.size())
             || ! seekTo (leftFile.get(), l.dataOffset) || ! seekTo (rightFile.get(), r.dataOffset))
        error = "cannot write " + fileNameOf (temporary);
    else if (copyJoined (leftFile.get(), rightFile.get(), outFile.get(), plan, cancel, progress, error)
             && (! patchSizes (outFile.get(), l.dataOffset, plan.total * 2 * n, 2 * n, true) || ! syncToDisk (outFile.get())))
        error = "cannot finish " + fileNameOf (temporary);

    // The files are closed here by hand so that the temporary is complete before it is read back
    // and renamed, and so that a failure in closing still counts.
    leftFile.reset();
    rightFile.reset();
    const bool made = outFile != nullptr;
    // release() gives up ownership first; otherwise `outFile` would close the same file a second
    // time. Without an opened output there is nothing to close, and nothing of ours to remove.
    const bool closed = ! made || std::fclose (outFile.release()) == 0;
    if (error.empty() && ! closed)
        error = "cannot finish " + fileNameOf (temporary);
    // A half-made temporary file is no audio file: it never stays behind.
    if (! error.empty() && made)
        removeQuietly (temporary);
    return error.empty();
}

//==============================================================================
// updateSaved's steps

/** Starts the finished file afresh: the left source's header, made stereo
    for a pair, with the target's name. */
bool writeFreshHeader (const SaveTarget& target, const ParsedWav& left, const UpdatePlan& plan, std::string& error)
{
    std::vector<std::uint8_t> header;
    if (! headerFor (target.leftPath, left, plan.stereo, plan.bytesPerSample, target.name, header, error, "no fmt chunk"))
        return false;

    std::error_code ec;
    // The result is not looked at: if the folder is missing after this, opening the file fails and
    // reports it.
    std::filesystem::create_directories (target.finalPath.parent_path(), ec);
    // "wb" empties a file that is already there, so the caller must start counting from frame 0
    // again.
    File created (std::fopen (target.finalPath.c_str(), "wb"));
    const bool opened = created != nullptr;
    // Written only when closing succeeds too. If writeAll fails, release() is not reached and
    // `created` closes the file on return.
    const bool written = opened && writeAll (created.get(), header.data(), header.size())
                      && std::fclose (created.release()) == 0;
    if (! written)
    {
        // A file without its whole header is no audio file (a full drive
        // leaves it empty): the sources still hold everything.
        if (opened)
            removeFileQuietly (target.finalPath);
        error = "cannot write " + fileNameOf (target.finalPath);
    }
    return written;
}

/** Copies from `framesDone` to the plan's count and patches the sizes; the
    files are closed when it returns. */
bool copyIntoFinished (SaveTarget& target, const UpdateSeen& seen, const UpdatePlan& plan,
                       std::atomic<bool>* cancel, std::string& error)
{
    // "rb+" keeps the header and the frames of earlier updates, where "wb" would empty the file.
    // In a mono target the right file stays null and the copier does not touch it.
    File leftFile (std::fopen (target.leftPath.c_str(), "rb"));
    File rightFile (plan.stereo ? std::fopen (target.rightPath.c_str(), "rb") : nullptr);
    File outFile (std::fopen (target.finalPath.c_str(), "rb+"));
    if (leftFile == nullptr || (plan.stereo && rightFile == nullptr) || outFile == nullptr)
    {
        error = "cannot open " + fileNameOf (target.finalPath);
        return false;
    }
    const auto dataOffset = seen.left.dataOffset;
    const auto n = (std::uint64_t) plan.bytesPerSample;
    // Continues where the last update ended. With a data offset of 4096, 3-byte samples, a pair
    // and 65536 frames done, the finished file goes to 4096 + 393216 and each half to its own
    // offset + 196608.
    if (! seekTo (outFile.get(), dataOffset + (std::uint64_t) plan.frameBytes * target.framesDone)
        || ! seekTo (leftFile.get(), seen.left.dataOffset + n * target.framesDone)
        || (plan.stereo && ! seekTo (rightFile.get(), seen.right.dataOffset + n * target.framesDone)))
    {
        error = "cannot read the recording";
        return false;
    }

    BlockCopier copier (plan.bytesPerSample, plan.stereo);
    // Cancelling is no error here: the loop ends, the sizes are patched for the frames copied so
    // far and the function returns true. `framesDone` then stays below the planned count, and a
    // later call can go on from there.
    while (target.framesDone < plan.wanted && ! cancelled (cancel))
    {
        const auto frames = std::min (blockFrames, plan.wanted - target.framesDone);
        if (! copier.copy (leftFile.get(), rightFile.get(), outFile.get(), target.framesDone, frames,
                           plan.leftFrames, plan.rightFrames))
        {
            error = "the disk is full or cannot be written";
            return false;
        }
        // Counted only after the whole block was written, so a block that failed is not taken as
        // done.
        target.framesDone += frames;
    }

    // Patched from `framesDone` rather than from the planned count, so that the header also fits a
    // copy that was cancelled.
    if (! patchSizes (outFile.get(), dataOffset, target.framesDone * plan.frameBytes, plan.frameBytes, true))
    {
        error = "cannot finish " + fileNameOf (target.finalPath);
        return false;
    }
    syncToDisk (outFile.get());
    return true;
}

// Collects from disk what planUpdate decides on and changes nothing. For a target that is its own
// finished file the empty result is enough.
UpdateSeen lookAtUpdate (const SaveTarget& target)
{
    UpdateSeen seen;
    if (isOwnFinishedFile (target))
        return seen;
    // The right half is read only when the left parsed and the target has one; otherwise
    // `seen.right` keeps its default.
    seen.left = parseWav (target.leftPath);
    if (seen.left.ok && ! target.rightPath.empty())
        seen.right = parseWav (target.rightPath);
    // With no frames done, a file already at the final path is not looked at: nothing in it counts
    // as copied by this target.
    seen.finishedExists = target.framesDone != 0 && fileExists (target.finalPath);
    if (seen.finishedExists)
        seen.finished = parseWav (target.finalPath);
    return seen;
}

//==============================================================================
// joinStereoRecording's steps

void removeLeftoverTemporaries (const std::filesystem::path& folder)
{
    // Catches what an interrupted join left behind: joinStereo writes "Piano.wav" as
    // "Piano.wav.part". Folders are left alone, and the folder ".parts" does not match anyway, as
    // a leading dot starts a name, not an extension.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator (folder, ec))
    {
        std::error_code statError;
        if (entry.path().extension() == ".part" && (entry.is_regular_file (statError) || entry.is_symlink (statError)))
            removeQuietly (entry.path());
    }
}

// The order is whatever the file system gives, and a folder that cannot be opened yields an empty
// list.
std::vector<std::string> wavNamesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator (folder, ec))
        if (entry.path().extension() == ".wav")
            names.push_back (entry.path().filename().string());
    return names;
}

/** The halves in ".parts" of an index line marked "stereo". */
std::optional<HalfNames> halvesInParts (const std::filesystem::path& parts, const MapLine& line)
{
    // "Piano.wav" is looked for as "Piano L.wav" and "Piano R.wav". The folder is listed only when
    // these are not both there, and chooseHalves then picks from the names found; it may find
    // none.
    const auto stem = trimEnd (line.file, ".wav");
    const bool direct = fileExists (parts / (stem + " L.wav")) && fileExists (parts / (stem + " R.wav"));
    return chooseHalves (line.file, direct, direct ? std::vector<std::string>() : wavNamesIn (parts));
}

/** Joins the pairs whose halves lie in ".parts" (lines marked "stereo"). */
bool joinPairsInParts (const std::filesystem::path& folder, const TrackMap& map, const std::vector<Marker>& markers,
                       std::atomic<bool>* cancel, std::vector<std::string>& failures)
{
    // These lines already describe the stereo file, so a join here leaves the map as it is.
    const auto parts = folder / ".parts";
    bool joinedAny = false;
    for (const auto& line : map.lines)
    {
        if (line.stereo != "stereo")
            continue;
        // Without halves there is nothing to join for this line, which is not a failure.
        const auto halves = halvesInParts (parts, line);
        if (! halves)
            continue;
        if (cancelled (cancel))
            break;

        std::string joinError;
        // Progress is not passed on: the caller's value covers only the pairs joined afterwards by
        // joinListedPairs.
        if (joinStereo (parts / halves->left, parts / halves->right, folder / line.file, line.name, markers, joinError, cancel, nullptr))
        {
            // Only now may the halves go: joinStereo returned true, so the checked file has its
            // final name.
            removeQuietly (parts / halves->left);
            removeQuietly (parts / halves->right);
            joinedAny = true;
        }
        else if (joinError != "stopped")
        {
            failures.push_back (line.name + ": " + joinError);
        }
    }
    // Halves whose join failed or was stopped keep the folder alive.
    std::error_code ec;
    if (std::filesystem::is_directory (parts, ec) && std::filesystem::is_empty (parts, ec))
        std::filesystem::remove (parts, ec);
    return joinedAny;
}

/** Joins the pairs listed as "L" and "R" lines in the take folder and makes
    each pair's left line the stereo file's; marks the right lines dropped. */
bool joinListedPairs (const std::filesystem::path& folder, TrackMap& map, const std::vector<std::size_t>& pairs,
                      std::uint64_t needed, const std::vector<Marker>& markers, std::atomic<bool>* cancel,
                      std::atomic<double>* progress, std::vector<bool>& dropped, std::vector<std::string>& failures)
{
    bool joinedAny = false;
    std::uint64_t spaceDone = 0;
    // Each entry is the index of a left line, with its right line directly after it.
    for (const auto i : pairs)
    {
        if (cancelled (cancel))
            break;
        const auto joined = joinedLine (map.lines[i], map.lines[i + 1]);
        const auto leftPath = folder / map.lines[i].file;
        const auto rightPath = folder / map.lines[i + 1].file;
        // Taken before the join, because a successful join deletes the left file.
        const auto leftSize = sizeOrZero (leftPath);

        // joinStereo would run the caller's progress from 0 to 1 for each pair, so it gets a value
        // of its own that is not read.
        std::atomic<double> ownProgress { 0.0 };
        std::string joinError;
        const bool ok = joinStereo (leftPath, rightPath, folder / joined.file, joined.name, markers, joinError, cancel, &ownProgress);
        // Moves on for failed pairs too. With `needed` at 800 MB and left halves of 100 and 300
        // MB, progress goes to 0.25 and then to 1.0.
        spaceDone += 2 * leftSize;
        if (progress != nullptr && needed != 0)
            progress->exchange ((double) spaceDone / (double) needed);

        if (ok)
        {
            removeQuietly (leftPath);
            removeQuietly (rightPath);
            map.lines[i] = joined;
            // Marked instead of erased: erasing would shift the lines that the remaining indices
            // in `pairs` point to.
            dropped[i + 1] = true;
            joinedAny = true;
        }
        else if (joinError != "stopped")
        {
            failures.push_back (joined.file + ": " + joinError);
        }
    }
    return joinedAny;
}
} // namespace

// Leaves both halves where they are, and the caller deletes them when this returns true. Any file
// already named `out` stays untouched until the rename.
bool joinStereo (const std::filesystem::path& left, const std::filesystem::path& right,
                 const std::filesystem::path& out, const std::string& name,
                 const std::vector<Marker>& markers, std::string& error,
                 std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    const auto l = parseWav (left);
    const auto r = l.ok ? parseWav (right) : ParsedWav {};
    // Judges both halves at once, including one that did not parse. The right is not read when the
    // left is already bad.
    const auto plan = planJoin (fileNameOf (left), fileNameOf (right), l, r);
    if (! plan.ok)
    {
        error = plan.error;
        return false;
    }

    std::vector<std::uint8_t> header;
    if (! headerFor (left, l, true, plan.bytesPerSample, name, header, error, "no fmt chunk in " + fileNameOf (left)))
        return false;

    // In the same folder as `out`, so that the rename stays on one drive and need not copy.
    // removeLeftoverTemporaries knows such files by this ending.
    auto temporary = out;
    temporary += ".part";
    if (! writeJoined (left, right, temporary, l, r, plan, header, cancel, progress, error))
        return false;

    // Reads the file back from disk, since after success the halves, the only other copy of the
    // audio, are deleted.
    if (! joinedFileChecksOut (parseWav (temporary), plan.total, plan.bytesPerSample))
    {
        removeQuietly (temporary);
        error = "the stereo file did not check out";
        return false;
    }

    std::error_code ec;
    std::filesystem::rename (temporary, out, ec);
    if (ec)
    {
        removeQuietly (temporary);
        error = "cannot name " + fileNameOf (out);
        return false;
    }
    // Comes after the rename, so that trouble with the markers cannot cost the joined audio.
    writeMarkersQuietly (out, markers);
    return true;
}

// Can be called repeatedly during a take, each time adding the frames that are new since
// `target.framesDone`. The target must therefore be kept between calls. True can also mean a
// cancelled copy that ended early but in order.
bool updateSaved (SaveTarget& target, const std::vector<Marker>& markers, bool takeEnded,
                  std::string& error, std::atomic<bool>* cancel)
{
    // Look, plan, act: the plan rests on this one look at the files.
    const auto seen = lookAtUpdate (target);
    const auto plan = planUpdate (target, seen, takeEnded, ! markers.empty());
    switch (plan.action)
    {
        case UpdatePlan::Action::markersOnly:
            if (plan.writeMarkers)
                writeMarkersQuietly (target.finalPath, markers);
            error.clear();
            return true;
        case UpdatePlan::Action::fail:
            error = plan.error;
            return false;
        case UpdatePlan::Action::upToDate:
            error.clear();
            return true;
        case UpdatePlan::Action::copy:
            break;
    }

    if (plan.freshHeader)
    {
        if (! writeFreshHeader (target, seen.left, plan, error))
            return false;
        // The new file holds a header only, so the copy has to begin at the first frame.
        target.framesDone = 0;
    }
    if (! copyIntoFinished (target, seen, plan, cancel, error))
    {
        // After the take nothing comes to complete the file later: an
        // incomplete copy goes, and its sources are kept.
        if (takeEnded)
            removeFileQuietly (target.finalPath);
        return false;
    }

    // Also drops the marker chunks an earlier update appended.
    const auto dataBytes = target.framesDone * plan.frameBytes;
    // Must come before the markers, or old marker chunks would remain in front of the new ones.
    // RIFF chunks have even length, so 3 mono frames of 3 bytes keep 9 bytes and one pad byte.
    std::error_code ec;
    std::filesystem::resize_file (target.finalPath, seen.left.dataOffset + dataBytes + (dataBytes & 1), ec);
    if (plan.writeMarkers)
        writeMarkersQuietly (target.finalPath, markers);
    error.clear();
    return true;
}

// Handles the pairs in ".parts" first, then those listed as "L" and "R" lines in the folder
// itself. One failed pair does not stop the others; its text is collected for the report.
// Cancelling adds no failure text.
void joinStereoRecording (const std::filesystem::path& folder, const std::vector<Marker>& markers,
                          std::string& error, std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    error.clear();
    auto map = readTrackMap (folder);
    removeLeftoverTemporaries (folder);

    std::vector<std::string> failures;
    bool joinedAny = joinPairsInParts (folder, map, markers, cancel, failures);

    // Looked at only after the joins from ".parts", so that files made there count as present.
    // Both lists run parallel to `map.lines`.
    std::vector<bool> present;
    std::vector<std::uint64_t> sizes;
    for (const auto& line : map.lines)
    {
        present.push_back (fileExists (folder / line.file));
        sizes.push_back (sizeOrZero (folder / line.file));
    }
    const auto pairs = listedPairs (map.lines, present);
    if (pairs.empty())
    {
        // The index needs no rewriting here, as joins from ".parts" do not change its lines.
        error = joinFailureReport (failures);
        return;
    }

    const auto needed = spaceForPairs (pairs, sizes);
    std::error_code ec;
    const auto space = std::filesystem::space (folder, ec);
    // When the query fails, `available` holds the largest possible number, so `! ec` has to be
    // passed along to tell that from a huge free space.
    if (! roomForPairs (! ec, space.available, needed))
    {
        error = "Not enough free disk space to make the stereo files: the left and right files are kept as they are.";
        return;
    }

    std::vector<bool> dropped (map.lines.size(), false);
    // The call stands left of the `||` on purpose: the other way round, an earlier join would
    // short-circuit it and these pairs would never be joined.
    joinedAny = joinListedPairs (folder, map, pairs, needed, markers, cancel, progress, dropped, failures) || joinedAny;
    if (joinedAny)
        rewriteTrackMap (folder, withoutLines (map, dropped));
    if (std::filesystem::is_directory (folder / ".parts", ec) && std::filesystem::is_empty (folder / ".parts", ec))
        std::filesystem::remove (folder / ".parts", ec);
    error = joinFailureReport (failures);
}

// Makes the index match the disk: lines whose file is missing are dropped, except that a stereo
// line whose halves still lie in ".parts" is replaced by two lines for them.
void listOnlyFilesOnDisk (const std::filesystem::path& folder)
{
    const auto map = readTrackMap (folder);
    if (map.lines.empty())
        return;

    const auto parts = folder / ".parts";
    TrackMap listed;
    listed.headers = map.headers;
    bool changed = false;
    for (const auto& line : map.lines)
    {
        if (fileExists (folder / line.file))
        {
            listed.lines.push_back (line);
            continue;
        }
        changed = true;
        // A missing file that was not stereo has no halves to stand in for it, so its line goes.
        if (line.stereo != "stereo")
            continue;
        const auto halves = halvesInParts (parts, line);
        if (! halves)
            continue;
        // An input of "3,4" gives "3" to the left half and "4" to the right. Without a comma both
        // halves get the whole text.
        const auto comma = line.input.find (',');
        const auto leftInput = line.input.substr (0, comma);
        const auto rightInput = comma == std::string::npos ? line.input : line.input.substr (comma + 1);
        // The right line directly follows the left, the order joinListedPairs expects. Marked "L"
        // and "R" instead of "stereo", these lines are passed over by joinPairsInParts from now
        // on.
        listed.lines.push_back ({ ".parts/" + halves->left, leftInput, line.name + " L", "L" });
        listed.lines.push_back ({ ".parts/" + halves->right, rightInput, line.name + " R", "R" });
    }
    // An index that already matches the disk is not written again.
    if (changed)
        rewriteTrackMap (folder, listed);
}
} // namespace halvo
