/*
 * Builds the header of a new track in memory and rewrites its size fields in place once the amount
 * of audio is known. Both jobs rely on the same fixed positions: the RIFF size at offset 4, the
 * reserve chunk at 12 and the data size in the four bytes before the audio. patchSizes works out
 * the RIFF size and hands over to patchSizesTo, which picks the RIFF or RF64 form.
 */
#include "recording/WavFile.h"
#include "recording/WavBytes.h"

#include <cstring>
#include <unistd.h>

namespace halvo
{
using namespace wavbytes;

void putU16 (std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back ((std::uint8_t) (value & 0xff));
    out.push_back ((std::uint8_t) (value >> 8));
}

void putU32 (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) ((value >> (8 * i)) & 0xff));
}

void putU64 (std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back ((std::uint8_t) ((value >> (8 * i)) & 0xff));
}

// Stops at the first zero or at width, so a field filled to its last byte, which has no
// terminator, is not read past its end.
std::string fixedString (const std::uint8_t* bytes, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && bytes[length] != 0)
        ++length;
    return std::string (reinterpret_cast<const char*> (bytes), length);
}

std::string fileNameOf (const std::filesystem::path& path)
{
    return path.filename().string();
}

bool syncToDisk (std::FILE* file)
{
    // fflush only hands the stream's buffer to the system; fsync then has the system write it out,
    // so the order matters.
    if (file == nullptr || std::fflush (file) != 0)
        return false;
    return fsync (fileno (file)) == 0;
}

namespace
{
void putId (std::vector<std::uint8_t>& out, const char* id)
{
    out.insert (out.end(), id, id + 4);
}

void putFixed (std::vector<std::uint8_t>& out, const std::string& text, std::size_t width)
{
    // A text as long as the field fills it with no terminating zero.
    const auto used = std::min (text.size(), width);
    out.insert (out.end(), text.begin(), text.begin() + (std::ptrdiff_t) used);
    out.insert (out.end(), width - used, 0);
}

void putZeros (std::vector<std::uint8_t>& out, std::size_t count)
{
    out.insert (out.end(), count, 0);
}

void setU32 (std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + (std::size_t) i] = (std::uint8_t) ((value >> (8 * i)) & 0xff);
}
} // namespace

std::vector<std::uint8_t> buildWavHeader (const WavInfo& info)
{
    constexpr std::uint16_t bitsPerSample = 24;
    constexpr std::uint16_t blockAlign = 3;

    std::vector<std::uint8_t> header;
    header.reserve (kWavHeaderBytes);
    putId (header, "RIFF");
    putU32 (header, 0);
    putId (header, "WAVE");

    // The reserve that becomes "ds64" once the file passes 4 GiB.
    putId (header, "JUNK");
    putU32 (header, 28);
    putZeros (header, 28);

    putId (header, "bext");
    putU32 (header, 602);
    putFixed (header, info.description, 256);
    putFixed (header, info.originator, 32);
    putFixed (header, info.originatorReference, 32);
    putFixed (header, info.originationDate, 10);
    putFixed (header, info.originationTime, 8);
    putU32 (header, (std::uint32_t) (info.timeReference & 0xffffffffu));
    putU32 (header, (std::uint32_t) (info.timeReference >> 32));
    putU16 (header, 1);
    // The payload holds 348 bytes by now, and these 254 zeros bring it to the 602 declared above.
    putZeros (header, 64 + 10 + 180);

    putId (header, "fmt ");
    putU32 (header, 16);
    putU16 (header, 1);
    putU16 (header, 1);
    putU32 (header, info.sampleRate);
    putU32 (header, info.sampleRate * blockAlign);
    putU16 (header, blockAlign);
    putU16 (header, bitsPerSample);

    // Pad so that the audio starts on a 4096-byte boundary.
    const auto padding = (std::uint32_t) ((4080 + 4096 - header.size()) % 4096);
    putId (header, "JUNK");
    putU32 (header, padding);
    putZeros (header, padding);

    putId (header, "data");
    putU32 (header, 0);

    setU32 (header, 4, (std::uint32_t) (header.size() - 8));
    return header;
}

namespace
{
std::uint8_t* storeId (std::uint8_t* p, const char* id)
{
    std::memcpy (p, id, 4);
    return p + 4;
}

std::uint8_t* storeU32 (std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        *p++ = (std::uint8_t) ((value >> (8 * i)) & 0xff);
    return p;
}

std::uint8_t* storeU64 (std::uint8_t* p, std::uint64_t value)
{
    return storeU32 (storeU32 (p, (std::uint32_t) (value & 0xffffffffu)), (std::uint32_t) (value >> 32));
}
} // namespace

bool patchSizes (std::FILE* file, std::uint64_t dataOffset, std::uint64_t dataBytes,
                 std::uint32_t blockAlign, bool allowRf64)
{
    // Sizes no file can have would wrap the sum; the header is never written from them.
    constexpr std::uint64_t largestFile = std::uint64_t (1) << 62;
    if (dataOffset < 12 || dataOffset > largestFile || dataBytes > largestFile)
        return false;
    // Odd audio is followed by a pad byte that the RIFF size counts and the data size does not: 3
    // bytes from offset 4096 give 4096 + 3 + 1 - 8 = 4092.
    return patchSizesTo (file, dataOffset, dataBytes, blockAlign, allowRf64, dataOffset + dataBytes + (dataBytes & 1) - 8);
}

bool patchSizesTo (std::FILE* file, std::uint64_t dataOffset, std::uint64_t dataBytes,
                   std::uint32_t blockAlign, bool allowRf64, std::uint64_t riff)
{
    // The whole RIFF size decides, not the audio alone, so audio slightly under 4 GiB can already
    // need RF64.
    const bool big = riff >= riffLimit;
    if (big && ! allowRf64)
        return false;

    std::uint8_t head[8];
    storeU32 (storeId (head, big ? "RF64" : "RIFF"), big ? 0xffffffffu : (std::uint32_t) riff);
    bool ok = seekTo (file, 0) && writeAll (file, head, sizeof head);

    if (allowRf64 && ok)
    {
        // Written in both forms: ds64 takes exactly the place of JUNK, 8 + 28 = 36 bytes, and a
        // file back under the limit loses its old 64-bit sizes.
        std::uint8_t reserve[36] = {};
        if (big)
        {
            auto* p = storeU32 (storeId (reserve, "ds64"), 28);
            p = storeU64 (p, riff);
            p = storeU64 (p, dataBytes);
            storeU64 (p, blockAlign == 0 ? 0 : dataBytes / blockAlign);
        }
        else
        {
            storeU32 (storeId (reserve, "JUNK"), 28);
        }
        ok = seekTo (file, 12) && writeAll (file, reserve, sizeof reserve);
    }

    if (ok)
    {
        std::uint8_t size[4];
        storeU32 (size, big ? 0xffffffffu : (std::uint32_t) dataBytes);
        ok = dataOffset >= 4 && seekTo (file, dataOffset - 4) && writeAll (file, size, sizeof size);
    }

    // Done even after a failed write, because the patches leave the position inside the header,
    // where a following write would land.
    const bool atEnd = fseeko (file, 0, SEEK_END) == 0;
    return ok && atEnd;
}
} // namespace halvo
