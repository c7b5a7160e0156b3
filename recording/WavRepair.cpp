#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <cstring>

namespace halvo
{
using namespace wavbytes;

namespace
{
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

/** Cuts a broken chunk off, then writes the sizes (and the pad byte) the
    plan gives. Empty when done, else what went wrong. */
std::string carryOut (const std::filesystem::path& path, const RepairPlan& plan, const ParsedWav& parsed)
{
    if (plan.keep < parsed.fileSize)
    {
        std::error_code ec;
        std::filesystem::resize_file (path, plan.keep, ec);
        if (ec)
            return "write failed";
    }
    std::FILE* file = std::fopen (path.c_str(), "rb+");
    if (file == nullptr)
        return "cannot open file for writing";
    bool ok = patchSizesTo (file, parsed.dataOffset, plan.newData, plan.frameBytes, parsed.hasReserve, plan.riff);
    if (ok && plan.padMissing)
    {
        const std::uint8_t pad = 0;
        ok = writeAll (file, &pad, 1);
    }
    ok = syncToDisk (file) && ok;
    ok = std::fclose (file) == 0 && ok;
    return ok ? std::string() : "write failed";
}
} // namespace

RepairSeen lookAtRepair (const std::filesystem::path& path)
{
    RepairSeen seen;
    seen.parsed = parseWav (path);
    const auto& parsed = seen.parsed;
    if (! parsed.ok)
        return seen;
    const auto end = audioEnd (parsed);
    seen.markersFollow = parsed.dataBytes != 0 && end < parsed.fileSize && trailingChunkAt (path, end, parsed.fileSize);
    if (seen.markersFollow)
        seen.wholeChunksEnd = wholeTrailingChunksEnd (path, end, parsed.fileSize);
    seen.fields = readSizeFields (path, parsed);
    return seen;
}

RepairPlan planRepair (const RepairSeen& seen)
{
    RepairPlan plan;
    auto& result = plan.result;
    const auto& parsed = seen.parsed;
    if (! parsed.ok)
    {
        result.message = parsed.error;
        return plan;
    }

    // parseWav accepts only 16- to 32-bit samples on one or two channels.
    plan.frameBytes = (std::uint32_t) (parsed.bitsPerSample / 8) * parsed.channels;
    result.oldDataBytes = parsed.dataBytes;
    plan.keep = parsed.fileSize;
    if (seen.markersFollow)
    {
        // A finished file with markers after its audio: the data chunk says
        // where the audio ends and the markers begin. A cut inside the markers
        // drops the broken chunk; its bytes are never taken for audio.
        plan.newData = parsed.dataBytes;
        plan.keep = seen.wholeChunksEnd;
        plan.riff = plan.keep - 8;
    }
    else
    {
        // A take cut short: the sizes lag behind the audio, which runs to the
        // end of the file. A partial frame at the end stays outside the size.
        const auto available = parsed.fileSize > parsed.dataOffset ? parsed.fileSize - parsed.dataOffset : 0;
        plan.newData = available / plan.frameBytes * plan.frameBytes;
        plan.riff = parsed.dataOffset + plan.newData + (plan.newData & 1) - 8;
        plan.padMissing = (plan.newData & 1) != 0 && parsed.dataOffset + plan.newData == parsed.fileSize;
    }
    result.newDataBytes = plan.newData;
    result.seconds = parsed.sampleRate == 0 ? 0.0 : (double) (plan.newData / plan.frameBytes) / (double) parsed.sampleRate;

    const bool fixable = parsed.hasReserve || plan.riff < riffLimit;
    const bool alreadyTrue = fixable ? sizesTrue (seen.fields, parsed, plan.newData, plan.riff, plan.frameBytes)
                                     : plan.newData == parsed.dataBytes && parsed.rf64;  // no slot to check or mend
    if (alreadyTrue && plan.keep == parsed.fileSize && ! plan.padMissing)
    {
        result.ok = true;
        result.message = "already correct";
    }
    else if (! fixable)
    {
        result.message = "file is over 4 GB but has no RF64 slot";
    }
    else
    {
        plan.write = true;
    }
    return plan;
}

RepairResult repairWav (const std::filesystem::path& path)
{
    const auto seen = lookAtRepair (path);
    auto plan = planRepair (seen);
    if (! plan.write)
        return plan.result;
    auto& result = plan.result;
    result.message = carryOut (path, plan, seen.parsed);
    result.ok = result.changed = result.message.empty();
    if (result.ok)
        result.message = "repaired";
    return result;
}
} // namespace halvo
