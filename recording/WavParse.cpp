/*
 * Reads the structure of a WAV file without touching its audio. parseWav and parseWavBuffer wrap a
 * file or a block of memory in a ByteSource and share parseFrom, which walks the chunks up to
 * "data" and then judges what it found. The functions for trailing chunks start where audioEnd
 * points and walk the known chunks behind the audio, each opening the file for itself. readHeader
 * loads the bytes before the audio, and findChunk searches them. Sizes are added in 64 bits and
 * walks over a file stop after 64 chunks, so a damaged file cannot cause endless work.
 */
#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace halvo
{
using namespace wavbytes;

namespace
{
// unique_ptr does not call its deleter for a null pointer, so a failed fopen needs no special care
// here.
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

namespace
{
/** Where the parser reads from: a file or a buffer in memory. */
struct ByteSource
{
    virtual ~ByteSource() = default;
    // True only when all the bytes were read; after false the buffer's contents must not be used.
    virtual bool read (std::uint64_t offset, std::uint8_t* into, std::size_t bytes) = 0;
};

struct FileSource final : ByteSource
{
    // Borrows the stream; the File in parseWav owns it and has to outlive the source.
    explicit FileSource (std::FILE* f) : file (f) {}
    bool read (std::uint64_t offset, std::uint8_t* into, std::size_t bytes) override
    {
        return seekTo (file, offset) && readAll (file, into, bytes);
    }
    std::FILE* file;
};

struct BufferSource final : ByteSource
{
    BufferSource (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}
    bool read (std::uint64_t offset, std::uint8_t* into, std::size_t bytes) override
    {
        // Compares with the room left instead of adding offset and bytes, a sum that could wrap
        // and pass.
        if (offset > size || bytes > size - offset)
            return false;
        if (bytes > 0)
            std::memcpy (into, data + offset, bytes);
        return true;
    }
    const std::uint8_t* data;
    std::size_t size;
};

// No file of ours has more than a handful of chunks before its audio; a
// hostile one could hold millions of empty ones.
constexpr int chunksBeforeData = 64;
// Bigger than any disk: a size beyond this cannot describe a real file, and
// keeping below it lets every offset sum stay far from wrapping.
constexpr std::uint64_t largestFile = std::uint64_t (1) << 62;

/** What the recorder can have written: 16-, 24- or 32-bit samples, one or two
    channels, and a byte rate that fits its field even once joined to stereo. */
bool recorderFormat (const ParsedWav& parsed)
{
    const auto bits = parsed.bitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    if (parsed.channels < 1 || parsed.channels > 2)
        return false;
    // The factor 2 applies to mono too. For 32-bit samples the highest rate that passes is
    // 536870911, since 536870911 * 8 still fits 32 bits. The product is taken in 64 bits so that
    // it cannot wrap before the test.
    return (std::uint64_t) parsed.sampleRate * 2u * (bits / 8u) <= 0xffffffffu;
}

// Fields are filled in as their chunks turn up, so a result with ok false can be partly filled.
// Chunks may come in any order before "data", but the walk ends there: a fmt chunk behind the
// audio counts as absent.
ParsedWav parseFrom (ByteSource& source, std::uint64_t size)
{
    ParsedWav result;
    result.fileSize = size;

    std::uint8_t head[12];
    if (! source.read (0, head, sizeof head))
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
    int chunks = 0;
    // p is the offset of a chunk's payload, with its header in the 8 bytes before; the first
    // payload lies at 12 + 8 = 20. Using p <= size lets in a chunk whose header ends the file,
    // such as the empty data chunk of a track that has no audio yet.
    for (std::uint64_t p = 20; p <= size && chunks < chunksBeforeData; ++chunks)
    {
        std::uint8_t chunk[8];
        if (! source.read (p - 8, chunk, sizeof chunk))
            break;
        const auto chunkSize = getU32 (chunk + 4);
        // Only the chunk at offset 12 counts as the reserve, since that is where patchSizesTo
        // writes; the alignment JUNK further on does not.
        if (first && chunkSize == 28 && (idIs (chunk, "JUNK") || idIs (chunk, "ds64")))
            result.hasReserve = true;
        first = false;

        if (idIs (chunk, "ds64") && chunkSize >= 24)
        {
            std::uint8_t body[24];
            // The payload opens with the 64-bit RIFF size, so the data size follows at byte 8.
            if (source.read (p, body, sizeof body))
                ds64DataBytes = getU64 (body + 8);
        }
        else if (idIs (chunk, "fmt ") && chunkSize >= 16)
        {
            std::uint8_t body[16];
            if (source.read (p, body, sizeof body))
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
            // 346 bytes reach just past the time reference, which takes bytes 338 to 345; the rest
            // of the chunk is not needed.
            std::uint8_t body[346];
            if (source.read (p, body, sizeof body))
            {
                result.description = fixedString (body, 256);
                result.originator = fixedString (body + 256, 32);
                result.timeReference = getU64 (body + 338);
            }
        }
        else if (idIs (chunk, "data"))
        {
            result.dataOffset = p;
            // The 64-bit size replaces the field only when the field holds the RF64 marker value;
            // any other value stands as it is, and in a plain RIFF file 0xffffffff is an ordinary
            // size.
            result.dataBytes = (chunkSize == 0xffffffffu && result.rf64) ? ds64DataBytes : chunkSize;
            foundData = true;
            break;
        }
        // Steps over the payload, its pad byte if the size is odd, and the next chunk's header:
        // the 28-byte reserve at 20 leads to 20 + 28 + 8 = 56.
        p += (std::uint64_t) chunkSize + (chunkSize & 1) + 8;
    }

    if (! foundFmt)
        result.error = "no fmt chunk";
    else if (! foundData)
        result.error = "no data chunk";
    else if (result.channels == 0 || result.bitsPerSample < 8 || ! recorderFormat (result))
        result.error = "invalid format";
    else if (result.dataBytes > largestFile - result.dataOffset)
        result.error = "invalid data size";
    else
        result.ok = true;
    return result;
}
} // namespace

ParsedWav parseWav (const std::filesystem::path& path)
{
    ParsedWav result;
    std::error_code ec;
    // The error_code form reports a missing file through the result instead of throwing.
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
    FileSource source (file.get());
    return parseFrom (source, size);
}

ParsedWav parseWavBuffer (const std::uint8_t* data, std::size_t size)
{
    // A null pointer counts as an empty buffer and ends as "file too short".
    BufferSource source (data, data != nullptr ? size : 0);
    return parseFrom (source, data != nullptr ? size : 0);
}

std::uint64_t audioEnd (const ParsedWav& parsed)
{
    // parseWav keeps both below 2^62, so the sum cannot wrap.
    return parsed.dataOffset + parsed.dataBytes + (parsed.dataBytes & 1);
}

bool trailingChunksValid (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize)
{
    // An empty run is valid, while an offset past the end means the audio itself is cut short.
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
        // The last chunk must end on the file's last byte; one that claims more than is left makes
        // the run invalid.
        if (offset >= fileSize)
            return offset == fileSize;
    }
    return false;
}

bool trailingChunkAt (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize)
{
    if (offset >= fileSize)
        return false;
    File file (std::fopen (path.c_str(), "rb"));
    std::uint8_t id[4] = {};
    // With two bytes left, only those are read and compared, so "LI" passes as the start of
    // "LIST".
    const auto present = (std::size_t) std::min<std::uint64_t> (4, fileSize - offset);
    if (file == nullptr || ! seekTo (file.get(), offset) || ! readAll (file.get(), id, present))
        return false;
    // A cut inside the first id leaves only its start.
    static const char* const ids[] = { "cue ", "LIST", "iXML", "_PMX", "smpl", "inst", "JUNK", "PAD ", "id3 ", "ID3 " };
    for (auto* known : ids)
        if (std::memcmp (id, known, present) == 0)
            return true;
    return false;
}

// With a 28-byte cue chunk at 1000, the next chunk starts at 1036. If the file ends at 1050 and
// the LIST there claims 30 bytes, its end would be 1074, so 1036 is returned. A file that cannot
// be opened gives back the starting offset.
std::uint64_t wholeTrailingChunksEnd (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize)
{
    File file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
        return offset;
    for (int i = 0; i < 64 && offset < fileSize; ++i)
    {
        std::uint8_t chunk[8];
        if (fileSize - offset < 8 || ! seekTo (file.get(), offset) || ! readAll (file.get(), chunk, sizeof chunk)
            || ! knownTrailingId (chunk))
            return offset;
        const auto chunkSize = getU32 (chunk + 4);
        const auto next = offset + (std::uint64_t) chunkSize + (chunkSize & 1) + 8;
        if (next > fileSize)
            return offset;
        offset = next;
    }
    return offset;
}

// Fills out with everything before the audio, the data chunk's own header included. After false
// its contents are not to be relied on.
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

// Returns the offset of the payload, not of the chunk's id. Zero can mean "not found" because no
// payload starts before 20. For "data" the result can equal header.size(), and a chunk's claimed
// size is not checked against the header, so callers must check the range before reading.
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
