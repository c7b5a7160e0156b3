// Damaged or forged WAV files: every tool refuses them with its clear error,
// leaves them byte for byte as they were and never asks for more memory than
// a real track file needs.

#include "recording/StereoJoin.h"
#include "tests/recording/AllocationProbe.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace recording_test;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Offsets in a track file as the recorder makes it.
constexpr std::size_t fmtChannels = 668, fmtRate = 670, fmtByteRate = 674, fmtBits = 680;
// The four bytes just before the samples, which start at 4096. With the 900 audio bytes of
// trackBytes the whole file is 4996 bytes long.
constexpr std::size_t dataSizeField = 4092;

// Writes the low byte first, as WAV fields are stored, so 3 becomes 03 00. No bounds check is made
// here or in the helpers below: the caller must pass an offset whose whole field lies inside b.
void setU16 (Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = (std::uint8_t) (v & 0xff);
    b[at + 1] = (std::uint8_t) (v >> 8);
}

void setU32 (Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (std::size_t) i] = (std::uint8_t) ((v >> (8 * i)) & 0xff);
}

void setU64 (Bytes& b, std::size_t at, std::uint64_t v)
{
    // Low half first keeps the eight bytes little-endian as a whole; the cast drops the upper 32
    // bits, which the next line stores.
    setU32 (b, at, (std::uint32_t) v);
    setU32 (b, at + 4, (std::uint32_t) (v >> 32));
}

// Copies exactly four characters and no terminator, so id must hold at least four.
void setId (Bytes& b, std::size_t at, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b[at + (std::size_t) i] = (std::uint8_t) id[i];
}

/** A closed 24-bit mono track of 300 frames, as the recorder leaves one. */
Bytes trackBytes (const fs::path& scratch)
{
    // 300 frames of 3 bytes give 900 audio bytes, a number the second test relies on when it
    // reshapes the same bytes into other formats.
    std::vector<std::int32_t> samples;
    for (int f = 0; f < 300; ++f)
        samples.push_back (markerValue ((std::uint64_t) f, 0));
    // The file stays on disk at scratch; the tests alter only the copy in memory and write that
    // under other names.
    makeTrackFile (scratch, samples);
    return readBytes (scratch);
}

enum class Tool
{
    parse,
    join,
    update,
    markers,
    repair
};

/** Runs the tool over the file (and, to join, over a second copy of it) and
    returns its error text, or "" when it succeeded. */
std::string run (Tool tool, const fs::path& left, const fs::path& right, const fs::path& out)
{
    std::string error;
    switch (tool)
    {
        case Tool::parse:
            return halvo::parseWav (left).error;
        // The return value is dropped because the error text alone tells success from refusal
        // here.
        case Tool::join:
            halvo::joinStereo (left, right, out, "Pair", {}, error, nullptr, nullptr);
            return error;
        case Tool::update:
        {
            halvo::SaveTarget target { out, left, right, "Pair", 0 };
            halvo::updateSaved (target, {}, true, error, nullptr);
            return error;
        }
        case Tool::markers:
            halvo::writeCueMarkers (left, { { 5, "Intro" } }, error);
            return error;
        case Tool::repair:
        {
            // The message can be filled for a file that needs nothing, such as "already correct",
            // so ok decides whether it counts as an error.
            const auto result = halvo::repairWav (left);
            return result.ok ? "" : result.message;
        }
    }
    // Reached only by a value outside the enumerators; the text matches no expected error, so such
    // a case would fail.
    return "unknown tool";
}
} // namespace

TEST (HostileWav, ForgedHeadersAreRefusedUntouchedAndWithinBoundedMemory)
{
    const auto folder = freshFolder ("hostile");
    const auto valid = trackBytes (folder / "valid.wav");

    // The bytes are built on demand by make, so a large file exists only while its own case runs,
    // and error is the exact text the tool must return.
    struct Case
    {
        std::string name;
        std::function<Bytes()> make;
        Tool tool;
        std::string error;
    };
    const auto damaged = [&] (std::function<void (Bytes&)> damage)
    {
        // Captures by value because damage is a parameter that is gone by the time make is called.
        // Each call alters a fresh copy, so no case sees another's damage.
        return [=]
        {
            auto b = valid;
            damage (b);
            return b;
        };
    };
    // RF64 form whose ds64 data size wraps the data offset: its audio "ends"
    // at the data offset, where the forged audio looks like one JUNK chunk
    // running to the end of the file, so writing markers used to cut the
    // file back to its header.
    const auto wrappingRf64 = damaged ([] (Bytes& b)
    {
        setId (b, 0, "RF64");
        setU32 (b, 4, 0xffffffffu);
        // The ds64 fields overwrite the chunk the recorder left at offset 12; its size at 16 stays
        // as it was.
        setId (b, 12, "ds64");
        setU64 (b, 20, b.size() - 8);
        // 4096 + (2^64 - 1) wraps to 4095, and the pad byte that follows an odd-sized RIFF chunk
        // brings the end to 4096, the data offset itself.
        setU64 (b, 28, ~std::uint64_t (0));
        setU64 (b, 36, 300);
        // In RF64 this value means that the real size is the 64-bit one in ds64, which makes the
        // wrapping number count.
        setU32 (b, dataSizeField, 0xffffffffu);
        setId (b, 4096, "JUNK");
        // 4996 - 4096 - 8 = 892, so the chunk ends exactly at the end of the file and looks well
        // formed.
        setU32 (b, 4100, (std::uint32_t) (b.size() - 4096 - 8));
    });
    const auto bits65535 = damaged ([] (Bytes& b) { setU16 (b, fmtBits, 65535); });
    // A mono rate whose byte rate still fits 32 bits, but not once joined to stereo.
    const auto stereoRateOverflow = damaged ([] (Bytes& b)
    {
        // At 3 bytes a frame the byte rate is 0xc0000000, which fits; at the 6 bytes of a stereo
        // frame it would be 0x180000000, which needs 33 bits.
        setU32 (b, fmtRate, 0x40000000u);
        setU32 (b, fmtByteRate, 0xc0000000u);
    });

    // Offset 686 is the size field of the chunk right after the format, whose last field ends at
    // 682. The LIST chunk states 0x3e8 = 1000 bytes but only the four of "adtl" follow. The
    // million empty chunks put 8,000,000 bytes between the 12-byte file header and the format,
    // which is still there, yet the parser must give up with an error.
    const std::vector<Case> cases = {
        { "65535 bits per sample, joined", bits65535, Tool::join, "cannot read L.wav" },
        { "65535 bits per sample, saved", bits65535, Tool::update, "cannot read L.wav" },
        { "65535 bits per sample, repaired", bits65535, Tool::repair, "invalid format" },
        { "RF64 size wrapping the data offset, markers", wrappingRf64, Tool::markers, "invalid data size" },
        { "RF64 size wrapping the data offset, repaired", wrappingRf64, Tool::repair, "invalid data size" },
        { "stereo byte rate past 32 bits, joined", stereoRateOverflow, Tool::join, "cannot read L.wav" },
        { "mono byte rate past 32 bits", damaged ([] (Bytes& b) { setU32 (b, fmtRate, 0xffffffffu); }), Tool::parse, "invalid format" },
        { "8 bits per sample", damaged ([] (Bytes& b) { setU16 (b, fmtBits, 8); }), Tool::parse, "invalid format" },
        { "three channels", damaged ([] (Bytes& b) { setU16 (b, fmtChannels, 3); }), Tool::repair, "invalid format" },
        { "a padding chunk claiming a gigabyte", damaged ([] (Bytes& b) { setU32 (b, 686, 0x40000000u); }), Tool::parse, "no data chunk" },
        { "a million empty chunks before the format",
          [&]
          {
              Bytes b (valid.begin(), valid.begin() + 12);
              for (int i = 0; i < 1000000; ++i)
                  b.insert (b.end(), { 'J', 'U', 'N', 'K', 0, 0, 0, 0 });
              b.insert (b.end(), valid.begin() + 12, valid.end());
              return b;
          },
          Tool::parse, "no fmt chunk" },
        { "a marker chunk running past the end",
          damaged ([] (Bytes& b) { b.insert (b.end(), { 'L', 'I', 'S', 'T', 0xe8, 0x03, 0, 0, 'a', 'd', 't', 'l' }); }),
          Tool::markers, "unexpected data after the audio" },
        { "a data size far past the file",
          damaged ([] (Bytes& b) { setU32 (b, dataSizeField, 0xfffffff0u); }),
          Tool::markers, "file is shorter than its header says (run Recover first)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        const auto left = folder / "L.wav", right = folder / "R.wav", out = folder / "out.wav";
        writeBytes (left, bytes);
        writeBytes (right, bytes);
        // All cases share the folder, so an output left by an earlier one would spoil the check
        // that a refusal creates none.
        fs::remove (out);

        // The buffer parse (a fuzz target's entry) agrees with the file parse.
        EXPECT_EQ (halvo::parseWavBuffer (bytes.data(), bytes.size()).error, halvo::parseWav (left).error);

        // Reset only after the bytes are built, written and parsed once, so that the limit below
        // measures the tool and not the test's own buffers.
        largestAllocation = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ (run (c.tool, left, right, out), c.error);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));
        // 8 MiB is 8,388,608 bytes: a tool that allocated the gigabyte claimed by the padding
        // chunk would go far past it.
        EXPECT_LT (largestAllocation.load(), (std::size_t) 8 << 20) << "bytes in one allocation";

        EXPECT_TRUE (readBytes (left) == bytes) << "the file is left as it was";
        EXPECT_TRUE (readBytes (right) == bytes);
        EXPECT_FALSE (fs::exists (out));
        // A refusal must not leave a partial output behind either.
        EXPECT_FALSE (fs::exists (folder / "out.wav.part"));
    }
}

TEST (HostileWav, EveryFormatTheRecorderCanWriteIsStillAccepted)
{
    const auto folder = freshFolder ("accepted");
    const auto valid = trackBytes (folder / "valid.wav");
    struct Case
    {
        std::string name;
        std::uint16_t channels, bits;
        std::uint32_t rate;
    };
    // The last rate is 715,827,882; times 6 bytes a frame it gives 4,294,967,292, just under the
    // 32-bit limit, and a rate one higher would overflow.
    const Case cases[] = {
        { "24-bit mono at 48 kHz", 1, 24, 48000 },
        { "16-bit stereo at 44.1 kHz", 2, 16, 44100 },
        { "32-bit mono at 192 kHz", 1, 32, 192000 },
        { "24-bit stereo at the highest rate a stereo file can state", 2, 24, 0xffffffffu / 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto b = valid;
        // Bytes per frame, for example 2 * 24 / 8 = 6. The byte rate, data size and file length
        // below all follow from it, so the header agrees with itself.
        const std::uint16_t align = (std::uint16_t) (c.channels * c.bits / 8);
        setU16 (b, fmtChannels, c.channels);
        setU32 (b, fmtRate, c.rate);
        setU32 (b, fmtByteRate, c.rate * align);
        setU16 (b, 678, align);
        setU16 (b, fmtBits, c.bits);
        // Rounds down to whole frames. The alignments 3, 4 and 6 all divide 900, so nothing is
        // lost here, but a case with 8 bytes a frame would keep 896.
        setU32 (b, dataSizeField, 900 / align * align);
        // The RIFF size leaves out its own 8-byte header: 4096 + 900 - 8 = 4988. If it disagreed
        // with the file length, repair would have no reason to report "already correct".
        setU32 (b, 4, (std::uint32_t) (4096 + 900 / align * align - 8));
        b.resize (4096 + 900 / align * align);
        const auto path = folder / "ok.wav";
        writeBytes (path, b);

        const auto parsed = halvo::parseWav (path);
        EXPECT_TRUE (parsed.ok) << parsed.error;
        EXPECT_EQ (parsed.channels, c.channels);
        EXPECT_EQ (parsed.bitsPerSample, c.bits);
        EXPECT_TRUE (halvo::parseWavBuffer (b.data(), b.size()).ok);
        // Checked before the markers are written, while the file still has exactly the bytes built
        // above.
        EXPECT_EQ (halvo::repairWav (path).message, "already correct");
        std::string error;
        halvo::writeCueMarkers (path, { { 1, "Here" } }, error);
        EXPECT_EQ (error, "");
    }

    // Mono halves of the recorder's own make still join.
    makeTrackFile (folder / "L.wav", { 1, 2, 3 });
    // One sample shorter than the left side: halves of unequal length must join too.
    makeTrackFile (folder / "R.wav", { 4, 5 });
    std::string error;
    EXPECT_TRUE (halvo::joinStereo (folder / "L.wav", folder / "R.wav", folder / "LR.wav", "LR", {}, error, nullptr, nullptr)) << error;
    // An empty buffer with a null pointer gets an ordinary error, so the size has to be checked
    // before any byte is read.
    EXPECT_EQ (halvo::parseWavBuffer (nullptr, 0).error, "file too short");
}
