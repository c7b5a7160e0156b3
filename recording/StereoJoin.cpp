#include "recording/StereoJoin.h"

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
constexpr std::uint64_t blockFrames = 65536;

struct FileCloser
{
    void operator() (std::FILE* f) const noexcept { std::fclose (f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint64_t presentBytes (const ParsedWav& parsed)
{
    return parsed.fileSize > parsed.dataOffset ? parsed.fileSize - parsed.dataOffset : 0;
}

bool cancelled (std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}

void setU16 (std::vector<std::uint8_t>& header, std::size_t offset, std::uint16_t value)
{
    header[offset] = (std::uint8_t) (value & 0xff);
    header[offset + 1] = (std::uint8_t) (value >> 8);
}

void setU32 (std::vector<std::uint8_t>& header, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        header[offset + (std::size_t) i] = (std::uint8_t) ((value >> (8 * i)) & 0xff);
}

/** Makes a mono header stereo: channels, byte rate and block align. */
bool makeStereoFormat (std::vector<std::uint8_t>& header, std::uint32_t sampleRate, std::uint16_t bytesPerSample)
{
    const auto fmt = findChunk (header, "fmt ");
    if (fmt == 0 || fmt + 16 > header.size())
        return false;
    const std::uint16_t frameBytes = (std::uint16_t) (2 * bytesPerSample);
    const std::uint64_t byteRate = (std::uint64_t) sampleRate * frameBytes;
    if (byteRate > 0xffffffffu)  // parseWav refuses such halves; never write a wrapped rate
        return false;
    setU16 (header, fmt + 2, 2);
    setU32 (header, fmt + 8, (std::uint32_t) byteRate);
    setU16 (header, fmt + 12, frameBytes);
    return true;
}

void setDescription (std::vector<std::uint8_t>& header, const std::string& name)
{
    const auto bext = findChunk (header, "bext");
    if (bext == 0 || bext + 256 > header.size())
        return;
    std::fill (header.begin() + (std::ptrdiff_t) bext, header.begin() + (std::ptrdiff_t) bext + 256, 0);
    // At most 255 bytes, so that a zero byte always ends the name.
    std::memcpy (header.data() + bext, name.data(), std::min<std::size_t> (name.size(), 255));
}

/** Reads up to `frames` samples of `bytesPerSample` from a half that still has
    `remaining` frames, and zero-fills the rest of the block. */
bool readBlock (std::FILE* file, std::uint8_t* into, std::uint64_t frames, std::uint64_t remaining, std::uint32_t bytesPerSample)
{
    const auto take = std::min (frames, remaining);
    const bool ok = readAll (file, into, (std::size_t) (take * bytesPerSample));
    std::memset (into + take * bytesPerSample, 0, (std::size_t) ((frames - take) * bytesPerSample));
    return ok;
}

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

void removeQuietly (const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove (path, ec);
}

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

std::string stripLeadingNumber (const std::string& stem)
{
    std::size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
        ++digits;
    if (digits > 0 && digits < stem.size() && stem[digits] == ' ')
        return stem.substr (digits + 1);
    return stem;
}
} // namespace

std::uint64_t usableAudioBytes (const ParsedWav& parsed)
{
    const auto present = presentBytes (parsed);
    return parsed.dataBytes != 0 && parsed.dataBytes < present ? parsed.dataBytes : present;
}

bool joinStereo (const std::filesystem::path& left, const std::filesystem::path& right,
                 const std::filesystem::path& out, const std::string& name,
                 const std::vector<Marker>& markers, std::string& error,
                 std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    const auto l = parseWav (left);
    if (! l.ok)
    {
        error = "cannot read " + fileNameOf (left);
        return false;
    }
    const auto r = parseWav (right);
    if (! r.ok)
    {
        error = "cannot read " + fileNameOf (right);
        return false;
    }
    if (l.channels != 1 || r.channels != 1 || l.sampleRate != r.sampleRate || l.bitsPerSample != r.bitsPerSample
        || l.formatTag != r.formatTag || ! l.hasReserve)
    {
        error = fileNameOf (left) + " and " + fileNameOf (right) + " do not match";
        return false;
    }

    const std::uint32_t n = l.bitsPerSample / 8u;
    const auto leftFrames = usableAudioBytes (l) / n;
    const auto rightFrames = usableAudioBytes (r) / n;
    const auto total = std::max (leftFrames, rightFrames);

    std::vector<std::uint8_t> header;
    if (! readHeader (left, l, header, error))
        return false;
    if (! makeStereoFormat (header, l.sampleRate, (std::uint16_t) n))
    {
        error = "no fmt chunk in " + fileNameOf (left);
        return false;
    }
    setDescription (header, name);

    auto temporary = out;
    temporary += ".part";
    File leftFile (std::fopen (left.c_str(), "rb"));
    File rightFile (std::fopen (right.c_str(), "rb"));
    File outFile (std::fopen (temporary.c_str(), "wb+"));
    if (leftFile == nullptr || rightFile == nullptr || outFile == nullptr)
    {
        error = "cannot open the files";
        return false;
    }
    if (! writeAll (outFile.get(), header.data(), header.size())
        || ! seekTo (leftFile.get(), l.dataOffset) || ! seekTo (rightFile.get(), r.dataOffset))
    {
        error = "cannot write " + fileNameOf (temporary);
        return false;
    }

    std::vector<std::uint8_t> leftBlock ((std::size_t) (blockFrames * n)), rightBlock ((std::size_t) (blockFrames * n)),
        outBlock ((std::size_t) (blockFrames * 2 * n));
    for (std::uint64_t done = 0; done < total && error.empty();)
    {
        if (cancelled (cancel))
        {
            error = "stopped";
            break;
        }
        const auto frames = std::min (blockFrames, total - done);
        // A half that reads short (cut off under us) is continued with silence.
        readBlock (leftFile.get(), leftBlock.data(), frames, leftFrames > done ? leftFrames - done : 0, n);
        readBlock (rightFile.get(), rightBlock.data(), frames, rightFrames > done ? rightFrames - done : 0, n);
        interleave (leftBlock.data(), rightBlock.data(), outBlock.data(), frames, n);
        if (! writeAll (outFile.get(), outBlock.data(), (std::size_t) (frames * 2 * n)))
        {
            error = "the disk is full or cannot be written";
            break;
        }
        done += frames;
        if (progress != nullptr)
            progress->exchange ((double) done / (double) total);
    }

    if (error.empty())
    {
        if (! patchSizes (outFile.get(), l.dataOffset, total * 2 * n, 2 * n, true))
            error = "cannot finish " + fileNameOf (temporary);
        else if (! syncToDisk (outFile.get()))
            error = "cannot finish " + fileNameOf (temporary);
    }

    leftFile.reset();
    rightFile.reset();
    const bool closed = std::fclose (outFile.release()) == 0;
    if (error.empty() && ! closed)
        error = "cannot finish " + fileNameOf (temporary);
    if (! error.empty())
    {
        removeQuietly (temporary);
        return false;
    }

    const auto check = parseWav (temporary);
    if (! check.ok || check.channels != 2 || usableAudioBytes (check) / (2 * n) * (2 * n) != total * 2 * n)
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

    if (! markers.empty())
    {
        std::string ignored;
        writeCueMarkers (out, markers, ignored);
    }
    return true;
}

bool updateSaved (SaveTarget& target, const std::vector<Marker>& markers, bool takeEnded,
                  std::string& error, std::atomic<bool>* cancel)
{
    const bool stereo = ! target.rightPath.empty();
    if (! stereo && target.finalPath == target.leftPath)
    {
        if (takeEnded && ! markers.empty())
        {
            std::string ignored;
            writeCueMarkers (target.finalPath, markers, ignored);
        }
        error.clear();
        return true;
    }

    const auto l = parseWav (target.leftPath);
    if (! l.ok)
    {
        error = "cannot read " + fileNameOf (target.leftPath);
        return false;
    }
    ParsedWav r;
    if (stereo)
    {
        r = parseWav (target.rightPath);
        if (! r.ok)
        {
            error = "cannot read " + fileNameOf (target.rightPath);
            return false;
        }
    }

    const std::uint32_t n = l.bitsPerSample / 8u;
    if (l.bitsPerSample < 8 || l.channels != 1
        || (stereo && (r.channels != 1 || r.bitsPerSample != l.bitsPerSample || r.sampleRate != l.sampleRate)))
    {
        error = target.name + ": the recorded files do not match";
        return false;
    }
    const std::uint32_t frameBytes = stereo ? 2 * n : n;

    // While the recorder still appends, its headers lag behind: count only
    // what is on disk, and no further than the shorter half.
    const auto countOf = [&] (const ParsedWav& parsed)
    { return (takeEnded ? usableAudioBytes (parsed) : presentBytes (parsed)) / n; };
    const auto leftFrames = countOf (l);
    const auto rightFrames = stereo ? countOf (r) : 0;
    const auto wanted = ! stereo ? leftFrames : takeEnded ? std::max (leftFrames, rightFrames) : std::min (leftFrames, rightFrames);

    bool resume = false;
    std::uint64_t dataOffset = l.dataOffset;
    if (target.framesDone != 0 && fileExists (target.finalPath))
    {
        const auto existing = parseWav (target.finalPath);
        resume = existing.ok && existing.dataOffset == l.dataOffset && existing.channels == (stereo ? 2 : 1);
    }
    if (! resume)
    {
        std::vector<std::uint8_t> header;
        if (! readHeader (target.leftPath, l, header, error))
            return false;
        if (stereo && ! makeStereoFormat (header, l.sampleRate, (std::uint16_t) n))
        {
            error = "no fmt chunk";
            return false;
        }
        setDescription (header, target.name);

        std::error_code ec;
        std::filesystem::create_directories (target.finalPath.parent_path(), ec);
        File created (std::fopen (target.finalPath.c_str(), "wb"));
        const bool written = created != nullptr && writeAll (created.get(), header.data(), header.size())
                          && std::fclose (created.release()) == 0;
        if (! written)
        {
            error = "cannot write " + fileNameOf (target.finalPath);
            return false;
        }
        target.framesDone = 0;
    }

    if (wanted < target.framesDone)
    {
        error.clear();
        return true;
    }

    File leftFile (std::fopen (target.leftPath.c_str(), "rb"));
    File rightFile (stereo ? std::fopen (target.rightPath.c_str(), "rb") : nullptr);
    File outFile (std::fopen (target.finalPath.c_str(), "rb+"));
    if (leftFile == nullptr || (stereo && rightFile == nullptr) || outFile == nullptr)
    {
        error = "cannot open " + fileNameOf (target.finalPath);
        return false;
    }
    if (! seekTo (outFile.get(), dataOffset + (std::uint64_t) frameBytes * target.framesDone)
        || ! seekTo (leftFile.get(), l.dataOffset + (std::uint64_t) n * target.framesDone)
        || (stereo && ! seekTo (rightFile.get(), r.dataOffset + (std::uint64_t) n * target.framesDone)))
    {
        error = "cannot read the recording";
        return false;
    }

    std::vector<std::uint8_t> leftBlock ((std::size_t) (blockFrames * n));
    std::vector<std::uint8_t> rightBlock (stereo ? (std::size_t) (blockFrames * n) : 0);
    std::vector<std::uint8_t> outBlock (stereo ? (std::size_t) (blockFrames * 2 * n) : 0);
    while (target.framesDone < wanted && ! cancelled (cancel))
    {
        const auto done = target.framesDone;
        const auto frames = std::min (blockFrames, wanted - done);
        readBlock (leftFile.get(), leftBlock.data(), frames, leftFrames > done ? leftFrames - done : 0, n);
        const std::uint8_t* block = leftBlock.data();
        if (stereo)
        {
            readBlock (rightFile.get(), rightBlock.data(), frames, rightFrames > done ? rightFrames - done : 0, n);
            interleave (leftBlock.data(), rightBlock.data(), outBlock.data(), frames, n);
            block = outBlock.data();
        }
        if (! writeAll (outFile.get(), block, (std::size_t) (frames * frameBytes)))
        {
            error = "the disk is full or cannot be written";
            return false;
        }
        target.framesDone += frames;
    }

    const auto dataBytes = target.framesDone * frameBytes;
    if (! patchSizes (outFile.get(), dataOffset, dataBytes, frameBytes, true))
    {
        error = "cannot finish " + fileNameOf (target.finalPath);
        return false;
    }
    syncToDisk (outFile.get());
    leftFile.reset();
    rightFile.reset();
    outFile.reset();

    // Also drops the marker chunks an earlier update appended.
    std::error_code ec;
    std::filesystem::resize_file (target.finalPath, dataOffset + dataBytes + (dataBytes & 1), ec);
    if (! markers.empty())
    {
        std::string ignored;
        writeCueMarkers (target.finalPath, markers, ignored);
    }
    error.clear();
    return true;
}

void joinStereoRecording (const std::filesystem::path& folder, const std::vector<Marker>& markers,
                          std::string& error, std::atomic<bool>* cancel, std::atomic<double>* progress)
{
    namespace fs = std::filesystem;
    error.clear();
    auto map = readTrackMap (folder);
    std::error_code ec;

    for (const auto& entry : fs::directory_iterator (folder, ec))
    {
        std::error_code statError;
        if (entry.path().extension() == ".part" && (entry.is_regular_file (statError) || entry.is_symlink (statError)))
            removeQuietly (entry.path());
    }

    const auto parts = folder / ".parts";
    std::vector<std::string> failures;
    bool joinedAny = false;

    for (const auto& line : map.lines)
    {
        if (line.stereo != "stereo")
            continue;
        const auto stem = trimEnd (line.file, ".wav");
        auto left = parts / (stem + " L.wav");
        auto right = parts / (stem + " R.wav");
        if (! (fileExists (left) && fileExists (right)))
        {
            // Halves numbered apart ("03 Main L.wav", "04 Main R.wav").
            const auto base = stripLeadingNumber (stem);
            std::vector<fs::path> lefts, rights;
            for (const auto& entry : fs::directory_iterator (parts, ec))
            {
                if (entry.path().extension() != ".wav")
                    continue;
                const auto entryStem = stripLeadingNumber (entry.path().stem().string());
                if (entryStem == base + " L")
                    lefts.push_back (entry.path());
                else if (entryStem == base + " R")
                    rights.push_back (entry.path());
            }
            if (lefts.size() != 1 || rights.size() != 1)
                continue;
            left = lefts.front();
            right = rights.front();
        }
        if (cancelled (cancel))
            break;

        std::string joinError;
        if (joinStereo (left, right, folder / line.file, line.name, markers, joinError, cancel, nullptr))
        {
            removeQuietly (left);
            removeQuietly (right);
            joinedAny = true;
        }
        else if (joinError != "stopped")
        {
            failures.push_back (line.name + ": " + joinError);
        }
    }

    if (fs::is_directory (parts, ec) && fs::is_empty (parts, ec))
        fs::remove (parts, ec);

    const auto report = [&]
    {
        if (failures.empty())
            return;
        error = "Some stereo files could not be made, so their left and right files are kept:";
        for (const auto& failure : failures)
            error += "\n" + failure;
    };

    std::vector<std::size_t> pairs;
    std::uint64_t needed = 0;
    for (std::size_t i = 0; i + 1 < map.lines.size(); ++i)
    {
        if (map.lines[i].stereo == "L" && map.lines[i + 1].stereo == "R"
            && fileExists (folder / map.lines[i].file) && fileExists (folder / map.lines[i + 1].file))
        {
            pairs.push_back (i);
            needed += 2 * sizeOrZero (folder / map.lines[i].file);
            ++i;
        }
    }

    if (pairs.empty())
    {
        report();
        return;
    }

    const auto space = fs::space (folder, ec);
    if (! ec && space.available < needed + 67108864)
    {
        error = "Not enough free disk space to make the stereo files: the left and right files are kept as they are.";
        return;
    }

    std::uint64_t spaceDone = 0;
    std::vector<bool> dropped (map.lines.size(), false);
    for (const auto i : pairs)
    {
        if (cancelled (cancel))
            break;
        auto& leftLine = map.lines[i];
        const auto& rightLine = map.lines[i + 1];
        const auto stem = trimEnd (leftLine.file, ".wav");
        const auto trimmed = trimEnd (stem, " L");
        const auto stereoFile = (trimmed != stem ? trimmed : stem + " stereo") + ".wav";
        const auto trackName = trimEnd (leftLine.name, " L");
        const auto leftPath = folder / leftLine.file;
        const auto rightPath = folder / rightLine.file;
        const auto leftSize = sizeOrZero (leftPath);

        std::atomic<double> ownProgress { 0.0 };
        std::string joinError;
        const bool ok = joinStereo (leftPath, rightPath, folder / stereoFile, trackName, markers, joinError, cancel, &ownProgress);
        spaceDone += 2 * leftSize;
        if (progress != nullptr && needed != 0)
            progress->exchange ((double) spaceDone / (double) needed);

        if (ok)
        {
            removeQuietly (leftPath);
            removeQuietly (rightPath);
            leftLine = { stereoFile, leftLine.input + "," + rightLine.input, trackName, "stereo" };
            dropped[i + 1] = true;
            joinedAny = true;
        }
        else if (joinError != "stopped")
        {
            failures.push_back (stereoFile + ": " + joinError);
        }
    }

    if (joinedAny)
    {
        TrackMap kept;
        kept.headers = map.headers;
        for (std::size_t i = 0; i < map.lines.size(); ++i)
            if (! dropped[i])
                kept.lines.push_back (map.lines[i]);
        rewriteTrackMap (folder, kept);
    }
    report();
}
} // namespace halvo
