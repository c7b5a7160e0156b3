/*
 * Makes, reads back and inspects the real files the recording tests work on. makeTrackFile builds
 * a mono WAV in memory from header and samples, writes it with writeBytes, then reopens it to
 * patch in the final sizes. On the read side, readBytes loads a whole file and the little-endian
 * helpers pick fields and samples out of that vector. runCommand and quoted let outside programs
 * judge the same files.
 */
#include "tests/recording/RecordingTestSupport.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace recording_test
{
fs::path freshFolder (const std::string& prefix)
{
    static std::atomic<int> counter { 0 };
    const char* home = std::getenv ("HOME");
    // The counter is shared by all prefixes, so two calls in one process get different folders. It
    // restarts at 0 with the next run, which is why leftovers are removed first.
    auto folder = fs::path (home != nullptr ? home : "/tmp") / (prefix + "-" + std::to_string (counter++));
    fs::remove_all (folder);
    fs::create_directories (folder);
    return folder;
}

std::vector<std::uint8_t> readBytes (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::vector<std::uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

void writeBytes (const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

std::uint16_t u16At (const std::vector<std::uint8_t>& b, std::size_t o)
{
    return (std::uint16_t) (b.at (o) | (b.at (o + 1) << 8));
}

std::uint32_t u32At (const std::vector<std::uint8_t>& b, std::size_t o)
{
    return (std::uint32_t) u16At (b, o) | ((std::uint32_t) u16At (b, o + 2) << 16);
}

std::uint64_t u64At (const std::vector<std::uint8_t>& b, std::size_t o)
{
    return (std::uint64_t) u32At (b, o) | ((std::uint64_t) u32At (b, o + 4) << 32);
}

std::string textAt (const std::vector<std::uint8_t>& b, std::size_t o, std::size_t length)
{
    return std::string (b.begin() + (std::ptrdiff_t) o, b.begin() + (std::ptrdiff_t) (o + length));
}

std::int32_t sampleAt (const std::vector<std::uint8_t>& b, std::uint64_t dataOffset, int channels, std::uint64_t frame, int channel)
{
    const auto o = (std::size_t) (dataOffset + (frame * (std::uint64_t) channels + (std::uint64_t) channel) * 3);
    std::int32_t v = b.at (o) | (b.at (o + 1) << 8) | (b.at (o + 2) << 16);
    // Bit 23 is the sign: bytes FF FF FF give 0xFFFFFF, and taking off 0x1000000 leaves -1.
    if (v & 0x800000)
        v -= 0x1000000;
    return v;
}

void makeTrackFile (const fs::path& path, const std::vector<std::int32_t>& samples,
                    const std::string& description, std::uint32_t sampleRate)
{
    halvo::WavInfo info;
    info.sampleRate = sampleRate;
    info.description = description;
    info.originator = "Pondera";
    auto bytes = halvo::buildWavHeader (info);
    for (const auto v : samples)
    {
        bytes.push_back ((std::uint8_t) (v & 0xff));
        bytes.push_back ((std::uint8_t) ((v >> 8) & 0xff));
        bytes.push_back ((std::uint8_t) ((v >> 16) & 0xff));
    }
    const auto data = (std::uint64_t) samples.size() * 3;
    // RIFF chunks are padded to an even length. One sample is 3 bytes and gets a pad byte, which
    // the size in data leaves out.
    if (data & 1)
        bytes.push_back (0);
    writeBytes (path, bytes);
    std::FILE* file = std::fopen (path.c_str(), "rb+");
    halvo::patchSizes (file, halvo::kWavHeaderBytes, data, 3, true);
    std::fclose (file);
}

std::string runCommand (const std::string& command, int* exitCode)
{
    std::string output;
    std::FILE* pipe = popen ((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk {};
    // Drains the pipe before pclose, since a child blocked on a full pipe would never exit.
    while (const auto n = std::fread (chunk.data(), 1, chunk.size(), pipe))
        output.append (chunk.data(), n);
    const int status = pclose (pipe);
    // A command ended by a signal has no exit code and reports -1.
    if (exitCode != nullptr)
        *exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return output;
}

std::string quoted (const fs::path& path)
{
    std::string text = "'";
    // A single quote can't appear inside single quotes, so it's becomes 'it'\''s'.
    for (const char c : path.string())
        text += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return text + "'";
}
} // namespace recording_test
