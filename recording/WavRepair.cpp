#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <cstring>

namespace halvo
{
using namespace wavbytes;

namespace
{
/** The size fields as they stand in the file. */
struct SizeFields
{
    bool read = false;
    char id[4] = {};
    std::uint32_t riff = 0;
    char reserveId[4] = {};
    std::uint64_t ds64Riff = 0, ds64Data = 0, ds64Samples = 0;
    std::uint32_t data = 0;
};

SizeFields readSizeFields (const std::filesystem::path& path, const ParsedWav& parsed)
{
    SizeFields fields;
    std::FILE* file = std::fopen (path.c_str(), "rb");
    if (file == nullptr)
        return fields;
    std::uint8_t head[48] = {}, data[4] = {};
    fields.read = readAll (file, head, sizeof head) && seekTo (file, parsed.dataOffset - 4) && readAll (file, data, sizeof data);
    std::fclose (file);
    std::memcpy (fields.id, head, 4);
    fields.riff = getU32 (head + 4);
    std::memcpy (fields.reserveId, head + 12, 4);
    fields.ds64Riff = getU64 (head + 20);
    fields.ds64Data = getU64 (head + 28);
    fields.ds64Samples = getU64 (head + 36);
    fields.data = getU32 (data);
    return fields;
}

/** Whether every size field already says what the patch would write. */
bool sizesTrue (const SizeFields& f, const ParsedWav& parsed, std::uint64_t dataBytes, std::uint64_t riff,
                std::uint32_t blockAlign)
{
    const bool big = riff >= riffLimit;
    if (! f.read || std::memcmp (f.id, big ? "RF64" : "RIFF", 4) != 0)
        return false;
    if (! big)
        return f.riff == riff && f.data == dataBytes
            && (! parsed.hasReserve || std::memcmp (f.reserveId, "JUNK", 4) == 0);
    return f.riff == 0xffffffffu && f.data == 0xffffffffu && std::memcmp (f.reserveId, "ds64", 4) == 0
        && f.ds64Riff == riff && f.ds64Data == dataBytes && f.ds64Samples == dataBytes / blockAlign;
}
} // namespace

RepairResult repairWav (const std::filesystem::path& path)
{
    RepairResult result;
    const auto parsed = parseWav (path);
    if (! parsed.ok)
    {
        result.message = parsed.error;
        return result;
    }

    // parseWav accepts only 16- to 32-bit samples on one or two channels.
    const std::uint64_t frameBytes = (std::uint64_t) (parsed.bitsPerSample / 8) * parsed.channels;
    const auto secondsOf = [&] (std::uint64_t bytes)
    {
        if (parsed.sampleRate == 0)
            return 0.0;
        return (double) (bytes / frameBytes) / (double) parsed.sampleRate;
    };
    result.oldDataBytes = parsed.dataBytes;

    std::uint64_t newData = 0, riff = 0, keep = parsed.fileSize;
    bool padMissing = false;
    const auto end = audioEnd (parsed);
    if (parsed.dataBytes != 0 && end < parsed.fileSize && trailingChunkAt (path, end, parsed.fileSize))
    {
        // A finished file with markers after its audio: the data chunk says
        // where the audio ends and the markers begin. A cut inside the markers
        // drops the broken chunk; its bytes are never taken for audio.
        newData = parsed.dataBytes;
        keep = wholeTrailingChunksEnd (path, end, parsed.fileSize);
        riff = keep - 8;
    }
    else
    {
        // A take cut short: the sizes lag behind the audio, which runs to the
        // end of the file. A partial frame at the end stays outside the size.
        const auto available = parsed.fileSize > parsed.dataOffset ? parsed.fileSize - parsed.dataOffset : 0;
        newData = available / frameBytes * frameBytes;
        riff = parsed.dataOffset + newData + (newData & 1) - 8;
        padMissing = (newData & 1) != 0 && parsed.dataOffset + newData == parsed.fileSize;
    }
    result.newDataBytes = newData;
    result.seconds = secondsOf (newData);

    const bool big = riff >= riffLimit;
    const bool fixable = parsed.hasReserve || ! big;
    const bool alreadyTrue = fixable ? sizesTrue (readSizeFields (path, parsed), parsed, newData, riff, (std::uint32_t) frameBytes)
                                     : newData == parsed.dataBytes && parsed.rf64;  // no slot to check or mend
    if (alreadyTrue && keep == parsed.fileSize && ! padMissing)
    {
        result.ok = true;
        result.message = "already correct";
        return result;
    }
    if (! fixable)
    {
        result.message = "file is over 4 GB but has no RF64 slot";
        return result;
    }

    if (keep < parsed.fileSize)
    {
        std::error_code ec;
        std::filesystem::resize_file (path, keep, ec);
        if (ec)
        {
            result.message = "write failed";
            return result;
        }
    }

    std::FILE* file = std::fopen (path.c_str(), "rb+");
    if (file == nullptr)
    {
        result.message = "cannot open file for writing";
        return result;
    }
    bool ok = patchSizesTo (file, parsed.dataOffset, newData, (std::uint32_t) frameBytes, parsed.hasReserve, riff);
    if (ok && padMissing)
    {
        const std::uint8_t pad = 0;
        ok = writeAll (file, &pad, 1);
    }
    ok = syncToDisk (file) && ok;
    ok = std::fclose (file) == 0 && ok;

    if (ok)
    {
        result.ok = true;
        result.changed = true;
        result.message = "repaired";
    }
    else
    {
        result.message = "write failed";
    }
    return result;
}
} // namespace halvo
