#include "recording/WavFile.h"
#include "recording/WavBytes.h"

namespace halvo
{
using namespace wavbytes;

RepairResult repairWav (const std::filesystem::path& path)
{
    RepairResult result;
    const auto parsed = parseWav (path);
    if (! parsed.ok)
    {
        result.message = parsed.error;
        return result;
    }

    const std::uint64_t frameBytes = (std::uint64_t) (parsed.bitsPerSample / 8) * parsed.channels;
    const auto secondsOf = [&] (std::uint64_t bytes)
    {
        if (parsed.sampleRate == 0 || frameBytes == 0)
            return 0.0;
        return (double) (bytes / frameBytes) / (double) parsed.sampleRate;
    };

    result.oldDataBytes = parsed.dataBytes;
    const auto end = parsed.dataOffset + parsed.dataBytes + (parsed.dataBytes & 1);
    if (parsed.dataBytes != 0 && end < parsed.fileSize && trailingChunksValid (path, end, parsed.fileSize))
    {
        result.ok = true;
        result.newDataBytes = parsed.dataBytes;
        result.seconds = secondsOf (parsed.dataBytes);
        result.message = "already correct";
        return result;
    }

    const auto available = parsed.fileSize > parsed.dataOffset ? parsed.fileSize - parsed.dataOffset : 0;
    const auto newData = frameBytes == 0 ? available : available / frameBytes * frameBytes;
    const auto riff = parsed.dataOffset + newData + (newData & 1) - 8;
    result.newDataBytes = newData;
    result.seconds = secondsOf (newData);

    if (newData == parsed.dataBytes && parsed.rf64 == (riff >= riffLimit))
    {
        result.ok = true;
        result.message = "already correct";
        return result;
    }

    std::FILE* file = std::fopen (path.c_str(), "rb+");
    if (file == nullptr)
    {
        result.message = "cannot open file for writing";
        return result;
    }

    bool ok = patchSizes (file, parsed.dataOffset, newData, (std::uint32_t) frameBytes, parsed.hasReserve);
    if (ok && (newData & 1) && parsed.dataOffset + newData == parsed.fileSize)
    {
        const std::uint8_t pad = 0;
        ok = writeAll (file, &pad, 1);
    }
    ok = std::fclose (file) == 0 && ok;

    if (ok)
    {
        result.ok = true;
        result.changed = true;
        result.message = "repaired";
    }
    else
    {
        result.message = (parsed.hasReserve || riff < riffLimit) ? "write failed" : "file is over 4 GB but has no RF64 slot";
    }
    return result;
}
} // namespace halvo
