/*
 * Replaces the chunks after a track's audio by cue points and their labels, and counts the cue
 * points a file holds. writeCueMarkers parses the file and makes every check that can refuse the
 * job before it touches anything, then trims the file to its audio, appends the new chunks and
 * last corrects the sizes in the header. The data size keeps its value throughout, since markers
 * lie outside the data chunk; only the RIFF size grows with them.
 */
#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <cstring>
#include <unistd.h>

namespace halvo
{
using namespace wavbytes;

namespace
{
// Builds a cue chunk and a LIST chunk of labels, tied together by ids that count from 1. Both come
// out with an even length, so the caller can add their size to the RIFF size without padding. One
// marker named "Take" gives 36 + 30 = 66 bytes.
std::vector<std::uint8_t> markerChunks (const std::vector<Marker>& markers)
{
    std::vector<std::uint8_t> out;
    if (markers.empty())
        return out;

    const auto n = (std::uint32_t) markers.size();
    out.insert (out.end(), { 'c', 'u', 'e', ' ' });
    // Each cue point takes 24 bytes, after 4 bytes for the count.
    putU32 (out, 24 * n + 4);
    putU32 (out, n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const auto frame = markers[i].frame;
        // Cue positions are 32-bit fields, so a later frame is held at the largest value instead
        // of wrapping to an early one.
        const auto position = frame > 0xffffffffu ? 0xffffffffu : (std::uint32_t) frame;
        putU32 (out, i + 1);
        putU32 (out, position);
        out.insert (out.end(), { 'd', 'a', 't', 'a' });
        putU32 (out, 0);
        putU32 (out, 0);
        putU32 (out, position);
    }

    std::vector<std::uint8_t> labels;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const auto& name = markers[i].name;
        // Four bytes of id and a terminating zero go with the name. "Take" gives 9, which is odd,
        // so a pad byte follows that the size does not count.
        const auto size = (std::uint32_t) name.size() + 5;
        labels.insert (labels.end(), { 'l', 'a', 'b', 'l' });
        putU32 (labels, size);
        putU32 (labels, i + 1);
        labels.insert (labels.end(), name.begin(), name.end());
        labels.push_back (0);
        if (size & 1)
            labels.push_back (0);
    }
    out.insert (out.end(), { 'L', 'I', 'S', 'T' });
    putU32 (out, (std::uint32_t) (4 + labels.size()));
    out.insert (out.end(), { 'a', 'd', 't', 'l' });
    out.insert (out.end(), labels.begin(), labels.end());
    return out;
}
} // namespace

void writeCueMarkers (const std::filesystem::path& path, const std::vector<Marker>& markers, std::string& error)
{
    error.clear();
    const auto parsed = parseWav (path);
    if (! parsed.ok)
    {
        error = parsed.error;
        return;
    }

    // The end includes the pad byte of odd audio, so the new chunks start at an even distance from
    // the start of the audio.
    const auto end = audioEnd (parsed);
    if (parsed.fileSize < end)
    {
        error = "file is shorter than its header says (run Recover first)";
        return;
    }
    if (end < parsed.fileSize && ! trailingChunksValid (path, end, parsed.fileSize))
    {
        error = "unexpected data after the audio";
        return;
    }

    // A cue point past the last frame points at nothing (a take cut short
    // by a full drive holds less than the time its markers were taken at).
    const std::uint64_t frameBytes = (std::uint64_t) parsed.channels * (parsed.bitsPerSample / 8u);
    const auto frames = frameBytes == 0 ? 0 : parsed.dataBytes / frameBytes;
    std::vector<Marker> within;
    // A marker exactly at the end of the audio is kept: with 300 data bytes of mono 24-bit audio,
    // frame 100 passes and frame 101 does not.
    for (const auto& marker : markers)
        if (marker.frame <= frames)
            within.push_back (marker);

    const auto chunks = markerChunks (within);
    const auto riff = end + chunks.size() - 8;

    // Markers that push a RIFF file past what its 32-bit size can say turn it
    // into RF64 first; wrapping the size would make the whole file unreadable.
    const bool toRf64 = ! parsed.rf64 && riff >= riffLimit;
    if (toRf64 && ! parsed.hasReserve)
    {
        error = "file is over 4 GB but has no RF64 slot";
        return;
    }

    std::error_code ec;
    std::filesystem::resize_file (path, end, ec);
    if (ec)
    {
        error = "cannot trim file: " + ec.message();
        return;
    }

    std::FILE* file = std::fopen (path.c_str(), "rb+");
    if (file == nullptr)
    {
        error = "cannot open file for writing";
        return;
    }

    bool ok = fseeko (file, 0, SEEK_END) == 0 && writeAll (file, chunks.data(), chunks.size());
    if (ok)
    {
        std::vector<std::uint8_t> field;
        if (parsed.rf64 || toRf64)
        {
            if (toRf64)
            {
                const std::uint32_t blockAlign = (std::uint32_t) parsed.channels * (parsed.bitsPerSample / 8u);
                std::vector<std::uint8_t> head { 'R', 'F', '6', '4' };
                putU32 (head, 0xffffffffu);
                std::vector<std::uint8_t> ds64 { 'd', 's', '6', '4' };
                putU32 (ds64, 28);
                putU64 (ds64, riff);
                putU64 (ds64, parsed.dataBytes);
                putU64 (ds64, blockAlign == 0 ? 0 : parsed.dataBytes / blockAlign);
                putU32 (ds64, 0);
                std::vector<std::uint8_t> dataSize;
                putU32 (dataSize, 0xffffffffu);
                // The RF64 id goes last, after the ds64 and data sizes, because it tells a reader
                // to take the sizes from ds64.
                ok = seekTo (file, 12) && writeAll (file, ds64.data(), ds64.size())
                  && seekTo (file, parsed.dataOffset - 4) && writeAll (file, dataSize.data(), dataSize.size())
                  && seekTo (file, 0) && writeAll (file, head.data(), head.size());
            }
            else
            {
                putU64 (field, riff);
                // In a file that is RF64 already, the 64-bit RIFF size is the first field of the
                // ds64 payload, at offset 20.
                ok = seekTo (file, 20) && writeAll (file, field.data(), field.size());
            }
        }
        else
        {
            // The cast loses nothing: a size of 2^32 or more has gone the RF64 way.
            putU32 (field, (std::uint32_t) riff);
            ok = seekTo (file, 4) && writeAll (file, field.data(), field.size());
        }
    }

    // The call stands before "&& ok" so that the stream is flushed and closed after a failed write
    // too.
    ok = syncToDisk (file) && ok;
    ok = std::fclose (file) == 0 && ok;
    if (! ok)
    {
        // A drive that fills while the markers go on leaves part of a chunk
        // after the audio, which readers stumble over: the file goes back to
        // its audio alone, as the trim above left it.
        if (! toRf64)
            std::filesystem::resize_file (path, end, ec);
        error = "write failed";
        return;
    }
    if (within.empty() && ! markers.empty())
        error = "its audio ends before the first marker";
}

std::size_t cuePointCount (const std::filesystem::path& path)
{
    const auto parsed = parseWav (path);
    if (! parsed.ok)
        return 0;
    std::FILE* file = std::fopen (path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    std::size_t count = 0;
    auto offset = audioEnd (parsed);
    // Needs 12 bytes, the chunk header and the count behind it; the limit of 64 chunks keeps a
    // long run of tiny ones from holding up the walk.
    for (int i = 0; i < 64 && offset + 12 <= parsed.fileSize; ++i)
    {
        std::uint8_t chunk[12];
        if (! seekTo (file, offset) || ! readAll (file, chunk, sizeof chunk))
            break;
        const auto size = getU32 (chunk + 4);
        if (std::memcmp (chunk, "cue ", 4) == 0 && size >= 4)
        {
            count = getU32 (chunk + 8);
            break;
        }
        offset += (std::uint64_t) size + (size & 1) + 8;
    }
    std::fclose (file);
    return count;
}
} // namespace halvo
