#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <cstring>
#include <memory>

namespace halvo
{
using namespace wavbytes;

namespace
{
struct FileCloser
{
    void operator() (std::FILE* f) const noexcept { std::fclose (f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool idIs (const std::uint8_t* p, const char* id)
{
    return std::memcmp (p, id, 4) == 0;
}

bool knownTrailingId (const std::uint8_t* p)
{
    static const char* const ids[] = { "cue ", "LIST", "iXML", "_PMX", "smpl", "inst", "JUNK", "PAD ", "id3 ", "ID3 " };
    for (auto* id : ids)
        if (idIs (p, id))
            return true;
    return false;
}
} // namespace

ParsedWav parseWav (const std::filesystem::path& path)
{
    ParsedWav result;
    std::error_code ec;
    const auto size = std::filesystem::file_size (path, ec);
    if (ec)
    {
        result.error = "cannot read file size";
        return result;
    }
    result.fileSize = size;

    File file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
    {
        result.error = "cannot open file";
        return result;
    }

    std::uint8_t head[12];
    if (! seekTo (file.get(), 0) || ! readAll (file.get(), head, sizeof head))
    {
        result.error = "file too short";
        return result;
    }
    result.rf64 = idIs (head, "RF64");
    if (! result.rf64 && ! idIs (head, "RIFF"))
    {
        result.error = "not a RIFF/RF64 file";
        return result;
    }
    if (! idIs (head + 8, "WAVE"))
    {
        result.error = "not a WAVE file";
        return result;
    }
    if (size < 20)
    {
        result.error = "no fmt chunk";
        return result;
    }

    bool foundFmt = false, foundData = false, first = true;
    std::uint64_t ds64DataBytes = 0;
    for (std::uint64_t p = 20; p <= size;)
    {
        std::uint8_t chunk[8];
        if (! seekTo (file.get(), p - 8) || ! readAll (file.get(), chunk, sizeof chunk))
            break;
        const auto chunkSize = getU32 (chunk + 4);
        if (first && chunkSize == 28 && (idIs (chunk, "JUNK") || idIs (chunk, "ds64")))
            result.hasReserve = true;
        first = false;

        if (idIs (chunk, "ds64") && chunkSize >= 24)
        {
            std::uint8_t body[24];
            if (readAll (file.get(), body, sizeof body))
                ds64DataBytes = getU64 (body + 8);
        }
        else if (idIs (chunk, "fmt ") && chunkSize >= 16)
        {
            std::uint8_t body[16];
            if (readAll (file.get(), body, sizeof body))
            {
                result.formatTag = getU16 (body);
                result.channels = getU16 (body + 2);
                result.sampleRate = getU32 (body + 4);
                result.bitsPerSample = getU16 (body + 14);
            }
            foundFmt = true;
        }
        else if (idIs (chunk, "bext") && chunkSize >= 346)
        {
            std::uint8_t body[346];
            if (readAll (file.get(), body, sizeof body))
            {
                result.description = fixedString (body, 256);
                result.originator = fixedString (body + 256, 32);
                result.timeReference = getU64 (body + 338);
            }
        }
        else if (idIs (chunk, "data"))
        {
            result.dataOffset = p;
            result.dataBytes = (chunkSize == 0xffffffffu && result.rf64) ? ds64DataBytes : chunkSize;
            foundData = true;
            break;
        }
        p += (std::uint64_t) chunkSize + (chunkSize & 1) + 8;
    }
    file.reset();

    if (! foundFmt)
        result.error = "no fmt chunk";
    else if (! foundData)
        result.error = "no data chunk";
    else if (result.channels == 0 || result.bitsPerSample < 8)
        result.error = "invalid format";
    else
        result.ok = true;
    return result;
}

bool trailingChunksValid (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize)
{
    if (offset >= fileSize)
        return offset == fileSize;

    File file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
        return false;

    for (int i = 0; i < 64; ++i)
    {
        std::uint8_t chunk[8];
        if (! seekTo (file.get(), offset) || ! readAll (file.get(), chunk, sizeof chunk))
            return false;
        if (! knownTrailingId (chunk))
            return false;
        const auto chunkSize = getU32 (chunk + 4);
        offset += (std::uint64_t) chunkSize + (chunkSize & 1) + 8;
        if (offset >= fileSize)
            return offset == fileSize;
    }
    return false;
}

bool readHeader (const std::filesystem::path& path, const ParsedWav& parsed,
                 std::vector<std::uint8_t>& out, std::string& error)
{
    // A damaged file can claim its audio starts gigabytes in; no header of
    // ours comes near this, and reading it whole would exhaust memory.
    constexpr std::uint64_t largestHeader = 1 << 20;
    out.clear();
    if (parsed.dataOffset <= largestHeader)
    {
        out.assign ((std::size_t) parsed.dataOffset, 0);
        File file (std::fopen (path.c_str(), "rb"));
        if (file != nullptr && readAll (file.get(), out.data(), out.size()))
            return true;
    }
    error = "cannot read " + fileNameOf (path);
    return false;
}

std::size_t findChunk (const std::vector<std::uint8_t>& header, const char* id)
{
    std::size_t offset = 12;
    while (offset + 8 <= header.size())
    {
        const auto chunkSize = getU32 (header.data() + offset + 4);
        if (idIs (header.data() + offset, id))
            return offset + 8;
        offset += (std::size_t) chunkSize + (chunkSize & 1) + 8;
    }
    return 0;
}
} // namespace halvo
