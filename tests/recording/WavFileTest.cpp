/*
 * Checks the bytes of track files through their whole life: header building, size patching,
 * parsing, repair, and cue markers written after the audio. Most tests write a file, run one
 * operation, then compare both raw offsets and what parseWav reports, and several ask sndfile-info
 * as a second reader. The sizes have to agree throughout: the data size counts audio without its
 * pad byte, and the RIFF size counts everything after its first eight bytes. Files beyond 4 GB are
 * made by extending a header with zeros, so no real audio is written. Repair is run twice in
 * places, because a second run must find nothing to do.
 */
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recording_test;

namespace
{
// The time reference is above 32 bits so that its two halves differ: the low word is 2 and the
// high word is 1, which shows up a swapped order.
halvo::WavInfo sundayInfo()
{
    halvo::WavInfo info;
    info.sampleRate = 48000;
    info.description = "Vox";
    info.originator = "Pondera";
    info.originatorReference = "Sunday";
    info.originationDate = "2024-03-10";
    info.originationTime = "09:30:05";
    info.timeReference = 0x100000002ull;
    return info;
}

// Checks the half-open range from `from` up to but not including `to`. There is no bounds check,
// so `to` must not exceed the vector's size; an empty range counts as zero.
bool allZero (const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to)
{
    for (auto i = from; i < to; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

/** Patches a scratch file's sizes and returns its bytes. */
std::vector<std::uint8_t> patched (const fs::path& path, std::uint64_t dataOffset, std::uint64_t dataBytes, bool allowRf64, bool* result = nullptr)
{
    // "rb+" changes the file in place, where a "w" mode would empty it first.
    std::FILE* file = std::fopen (path.c_str(), "rb+");
    const bool ok = halvo::patchSizes (file, dataOffset, dataBytes, 3, allowRf64);
    // Closing flushes the buffered writes, so it has to come before the bytes are read back.
    std::fclose (file);
    if (result != nullptr)
        *result = ok;
    return readBytes (path);
}

/** A sparse track file with `dataBytes` of silent audio after the header. */
fs::path sparseTrack (const fs::path& folder, const std::string& name, std::uint64_t dataBytes, bool patchHeader)
{
    const auto path = folder / name;
    writeBytes (path, halvo::buildWavHeader (sundayInfo()));
    // Growing the file fills it with zeros, which file systems with sparse files store without
    // using gigabytes of disk.
    fs::resize_file (path, halvo::kWavHeaderBytes + dataBytes);
    // Without the patch the header still says zero data bytes, like a recording that stopped
    // before its sizes were written.
    if (patchHeader)
    {
        std::FILE* file = std::fopen (path.c_str(), "rb+");
        halvo::patchSizes (file, halvo::kWavHeaderBytes, dataBytes, 3, true);
        std::fclose (file);
    }
    return path;
}
} // namespace

TEST (TrackFiles, HeaderHasTheBroadcastLayoutByteForByte)
{
    const auto h = halvo::buildWavHeader (sundayInfo());
    // The chunks add up to exactly 4096 bytes: 12 for the RIFF head, 36 for the first JUNK, 610
    // for bext, 24 for fmt, 3406 for the second JUNK and 8 for the data header. A changed chunk
    // size must be made up in the second JUNK, or the audio no longer starts at 4096.
    ASSERT_EQ (h.size(), 4096u);
    EXPECT_EQ (textAt (h, 0, 4), "RIFF");
    EXPECT_EQ (u32At (h, 4), 4088u);
    EXPECT_EQ (textAt (h, 8, 4), "WAVE");
    EXPECT_EQ (textAt (h, 12, 4), "JUNK");
    // This reserve has the size of a ds64 chunk without a table (three 64-bit sizes and a 32-bit
    // count), so a file that outgrows RIFF can be switched to RF64 without moving anything.
    EXPECT_EQ (u32At (h, 16), 28u);
    EXPECT_TRUE (allZero (h, 20, 48));
    EXPECT_EQ (textAt (h, 48, 4), "bext");
    EXPECT_EQ (u32At (h, 52), 602u);
    EXPECT_EQ (textAt (h, 56, 3), "Vox");
    EXPECT_TRUE (allZero (h, 59, 312));
    EXPECT_EQ (textAt (h, 312, 7), "Pondera");
    EXPECT_TRUE (allZero (h, 319, 344));
    EXPECT_EQ (textAt (h, 344, 6), "Sunday");
    EXPECT_EQ (textAt (h, 376, 10), "2024-03-10");
    EXPECT_EQ (textAt (h, 386, 8), "09:30:05");
    EXPECT_EQ (u32At (h, 394), 2u);
    EXPECT_EQ (u32At (h, 398), 1u);
    EXPECT_EQ (u16At (h, 402), 1u);
    EXPECT_TRUE (allZero (h, 404, 658));
    EXPECT_EQ (textAt (h, 658, 4), "fmt ");
    EXPECT_EQ (u32At (h, 662), 16u);
    EXPECT_EQ (u16At (h, 666), 1u);
    EXPECT_EQ (u16At (h, 668), 1u);
    EXPECT_EQ (u32At (h, 670), 48000u);
    // Bytes per second: 48000 frames of one 3-byte sample.
    EXPECT_EQ (u32At (h, 674), 144000u);
    EXPECT_EQ (u16At (h, 678), 3u);
    EXPECT_EQ (u16At (h, 680), 24u);
    EXPECT_EQ (textAt (h, 682, 4), "JUNK");
    EXPECT_EQ (u32At (h, 686), 3398u);
    EXPECT_TRUE (allZero (h, 690, 4088));
    EXPECT_EQ (textAt (h, 4088, 4), "data");
    EXPECT_EQ (u32At (h, 4092), 0u);

    // An empty take parses, needs no repair, and an independent reader agrees.
    const auto path = freshFolder ("header") / "empty.wav";
    writeBytes (path, h);
    const auto parsed = halvo::parseWav (path);
    ASSERT_TRUE (parsed.ok) << parsed.error;
    EXPECT_EQ (parsed.dataOffset, 4096u);
    EXPECT_EQ (parsed.dataBytes, 0u);
    EXPECT_TRUE (parsed.hasReserve);
    EXPECT_EQ (parsed.description, "Vox");
    EXPECT_EQ (parsed.originator, "Pondera");
    EXPECT_EQ (parsed.timeReference, 0x100000002ull);
    // Zero data bytes is a valid state when no audio follows, so repair must not report a change.
    EXPECT_EQ (halvo::repairWav (path).message, "already correct");
    const auto info = runCommand ("sndfile-info " + quoted (path));
    EXPECT_NE (info.find ("Frames      : 0"), std::string::npos) << info;
    EXPECT_NE (info.find ("Bit Width     : 24"), std::string::npos) << info;
}

TEST (TrackFiles, DescriptionAsLongAsItsFieldHasNoTerminatingZero)
{
    auto info = sundayInfo();
    info.description = std::string (300, 'x');
    const auto path = freshFolder ("description") / "long.wav";
    writeBytes (path, halvo::buildWavHeader (info));
    const auto h = readBytes (path);
    // The field is 256 bytes, so 300 characters are cut and no room is left for a zero. The
    // originator must still start at 312, and the parser has to stop at the field's length instead
    // of looking for a terminator.
    EXPECT_EQ (textAt (h, 56, 256), std::string (256, 'x'));
    EXPECT_EQ (textAt (h, 312, 7), "Pondera");
    EXPECT_EQ (halvo::parseWav (path).description, std::string (256, 'x'));
}

TEST (TrackFiles, OddAudioGetsAPadByteThatTheRiffSizeCounts)
{
    const auto path = freshFolder ("pad") / "odd.wav";
    makeTrackFile (path, { 100, -100, 8388607 });  // 9 bytes
    auto b = readBytes (path);
    ASSERT_EQ (b.size(), 4096u + 9 + 1);
    EXPECT_EQ (b.back(), 0);
    // The two sizes treat the pad byte differently: the RIFF size counts it (4096 + 10 - 8 =
    // 4098), while the data size stays at the 9 real bytes.
    EXPECT_EQ (u32At (b, 4), 4096u + 10 - 8);
    EXPECT_EQ (u32At (b, 4092), 9u);

    std::string error;
    halvo::writeCueMarkers (path, { { 1, "A" } }, error);
    ASSERT_EQ (error, "");
    b = readBytes (path);
    EXPECT_EQ (textAt (b, 4106, 4), "cue ") << "markers start after the pad byte";
    // The last sample sits right before the pad byte, so it would be the first damaged by markers
    // placed too early.
    EXPECT_EQ (sampleAt (b, 4096, 1, 2, 0), 8388607);
}

TEST (TrackFiles, SizesSwitchToRf64AtTwoToTheThirtyTwoAndBack)
{
    const auto path = freshFolder ("boundary") / "scratch.wav";
    writeBytes (path, halvo::buildWavHeader (sundayInfo()));

    struct Case
    {
        std::uint64_t dataOffset, dataBytes, riff;
        bool rf64;
    };
    // The RIFF size is offset + data + pad - 8. With the real offset of 4096 it comes out even, so
    // the offset 4097 is used to reach the odd limit itself: 4097 + 4294963206 - 8 = 4294967295.
    // For the odd data size, 4096 + 4294963207 + 1 - 8 is exactly 2^32.
    const Case cases[] = {
        { 4097, 4294963206ull, 0xffffffffull, false },  // 2^32 - 1: the largest RIFF size
        { 4096, 4294963206ull, 0xfffffffeull, false },
        { 4096, 4294963208ull, 0x100000000ull, true },  // 2^32: RF64
        { 4096, 4294963207ull, 0x100000000ull, true },  // odd: the pad byte tips it over
        { 4096, 6000000000ull, 4096 + 6000000000ull - 8, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dataBytes);
        bool ok = false;
        const auto b = patched (path, c.dataOffset, c.dataBytes, true, &ok);
        ASSERT_TRUE (ok);
        EXPECT_EQ (textAt (b, 0, 4), c.rf64 ? "RF64" : "RIFF");
        // In the first case 0xffffffff is a real RIFF size, while in RF64 it only points to the
        // ds64 chunk. The ID in the first four bytes is what tells them apart.
        EXPECT_EQ (u32At (b, 4), c.rf64 ? 0xffffffffu : (std::uint32_t) c.riff);
        EXPECT_EQ (u32At (b, c.dataOffset - 4), c.rf64 ? 0xffffffffu : (std::uint32_t) c.dataBytes);
        EXPECT_EQ (textAt (b, 12, 4), c.rf64 ? "ds64" : "JUNK");
        EXPECT_EQ (u32At (b, 16), 28u);
        if (c.rf64)
        {
            EXPECT_EQ (u64At (b, 20), c.riff);
            EXPECT_EQ (u64At (b, 28), c.dataBytes);
            // The third 64-bit field is the frame count, taken from the block size of 3 that is
            // passed to patchSizes.
            EXPECT_EQ (u64At (b, 36), c.dataBytes / 3);
            EXPECT_EQ (u32At (b, 44), 0u);
        }
        else
        {
            EXPECT_TRUE (allZero (b, 20, 48)) << "the reserve goes back to zeroed JUNK";
        }
    }

    // An RF64 file parses with the ds64 size; a RIFF file keeps the raw field.
    patched (path, 4096, 6000000000ull, true);
    EXPECT_EQ (halvo::parseWav (path).dataBytes, 6000000000ull);
    EXPECT_TRUE (halvo::parseWav (path).rf64);
    auto riff = readBytes (path);
    // Only the ID changes here; the ds64 chunk with the real size is still in the file. The parser
    // must go by the ID and ignore it.
    std::copy_n ("RIFF", 4, riff.begin());
    writeBytes (path, riff);
    EXPECT_EQ (halvo::parseWav (path).dataBytes, 0xffffffffull);

    // Without RF64 allowed a big size writes nothing and leaves the stream alone.
    patched (path, 4096, 1000, true);
    const auto before = readBytes (path);
    std::FILE* file = std::fopen (path.c_str(), "rb+");
    // Position 100 is neither the start nor a place where sizes are written, so a seek made before
    // the refusal would show in ftell.
    std::fseek (file, 100, SEEK_SET);
    EXPECT_FALSE (halvo::patchSizes (file, 4096, 4294963208ull, 3, false));
    EXPECT_EQ (std::ftell (file), 100);
    std::fclose (file);
    EXPECT_EQ (readBytes (path), before);
}

TEST (TrackFiles, ParseReportsWhatIsWrongWithAFile)
{
    const auto folder = freshFolder ("parse");
    // Builds one chunk. The size field holds the body's length without the pad byte that follows
    // an odd body, as the RIFF rules ask.
    const auto chunk = [] (const std::string& id, std::vector<std::uint8_t> body)
    {
        std::vector<std::uint8_t> out (id.begin(), id.end());
        halvo::putU32 (out, (std::uint32_t) body.size());
        out.insert (out.end(), body.begin(), body.end());
        if (body.size() & 1)
            out.push_back (0);
        return out;
    };
    // The byte rate of 0 and block size of 3 are fixed whatever the channels and bits. The "good"
    // case with two 16-bit channels still parses, so the parser does not reject a file over them.
    const auto fmt = [] (std::uint16_t channels, std::uint16_t bits)
    {
        std::vector<std::uint8_t> body;
        halvo::putU16 (body, 1);
        halvo::putU16 (body, channels);
        halvo::putU32 (body, 48000);
        halvo::putU32 (body, 0);
        halvo::putU16 (body, 3);
        halvo::putU16 (body, bits);
        return body;
    };
    const auto riff = [] (const std::string& form, std::vector<std::vector<std::uint8_t>> chunks)
    {
        // The four zero bytes are made with a counted string, since a plain literal would end at
        // its first zero. They leave the RIFF size at 0, which the "good" case shows is no reason
        // to refuse a file.
        const auto head = std::string ("RIFF") + std::string (4, '\0') + form;
        std::vector<std::uint8_t> out (head.begin(), head.end());
        for (auto& c : chunks)
            out.insert (out.end(), c.begin(), c.end());
        return out;
    };

    struct Case
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // Each case breaks one thing, and the order of checks decides the message: "nofmt" has audio,
    // but the missing fmt chunk is reported. In "oversized" the JUNK chunk claims far more bytes
    // than the file has, so the search for data ends there. The good case must stay last, because
    // the locked file below takes its bytes from it.
    const std::vector<Case> cases = {
        { "short", { 'R', 'I', 'F', 'F', 0 }, "file too short" },
        { "rifx", { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0 }, "not a RIFF/RF64 file" },
        { "avi", riff ("AVI ", { chunk ("fmt ", fmt (1, 24)) }), "not a WAVE file" },
        { "under20", { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0 }, "no fmt chunk" },
        { "nofmt", riff ("WAVE", { chunk ("data", { 1, 2, 3 }) }), "no fmt chunk" },
        { "nodata", riff ("WAVE", { chunk ("fmt ", fmt (1, 24)) }), "no data chunk" },
        { "oversized", riff ("WAVE", { chunk ("fmt ", fmt (1, 24)), { 'J', 'U', 'N', 'K', 0xff, 0xff, 0xff, 0x7f } }), "no data chunk" },
        { "nochannels", riff ("WAVE", { chunk ("fmt ", fmt (0, 24)), chunk ("data", {}) }), "invalid format" },
        { "fourbits", riff ("WAVE", { chunk ("fmt ", fmt (1, 4)), chunk ("data", {}) }), "invalid format" },
        { "good", riff ("WAVE", { chunk ("fmt ", fmt (2, 16)), chunk ("data", { 1, 2, 3, 4 }) }), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder / (c.name + ".wav");
        writeBytes (path, c.bytes);
        const auto parsed = halvo::parseWav (path);
        EXPECT_EQ (parsed.error, c.error);
        EXPECT_EQ (parsed.ok, c.error.empty());
    }
    // The size is asked for before the file is opened, so a missing file gives this message and
    // not "cannot open file".
    EXPECT_EQ (halvo::parseWav (folder / "missing.wav").error, "cannot read file size");

    // Root may open a file whatever its permission bits say, so the open would not fail there. For
    // other users the size can still be read, and only the open is refused.
    if (geteuid() != 0)
    {
        const auto locked = folder / "locked.wav";
        writeBytes (locked, cases.back().bytes);
        fs::permissions (locked, fs::perms::none);
        EXPECT_EQ (halvo::parseWav (locked).error, "cannot open file");
    }
}

TEST (TrackFiles, RepairBringsSizesInLineWithTheAudioAndThenLeavesThemAlone)
{
    const auto folder = freshFolder ("repair");
    const auto header = halvo::buildWavHeader (sundayInfo());
    const std::vector<std::uint8_t> audio (3003, 0x11);  // 1001 frames: odd byte count

    struct Case
    {
        std::string name;
        std::uint32_t headerDataSize;
        std::size_t audioBytes;
        std::uint64_t expectedData;
        std::uint64_t expectedFileSize;
    };
    // Each case ends with the same 3003 bytes of audio and one pad byte. In the last one 3004
    // bytes are 1001 frames and one stray byte; the stray byte is not counted as audio, and the
    // file keeps its length of 7100 with the pad in that place.
    const Case cases[] = {
        { "cut before the first patch", 0, 3003, 3003, 4096 + 3004 },
        { "stale size", 300, 3003, 3003, 4096 + 3004 },
        { "header larger than the file", 30000, 3003, 3003, 4096 + 3004 },
        { "partial frame at the end", 0, 3004, 3003, 4096 + 3004 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder / "take.wav";
        auto bytes = header;
        // The largest size used is 30000, which fits in two bytes; the upper two are already zero
        // in a fresh header.
        bytes[4092] = (std::uint8_t) (c.headerDataSize & 0xff);
        bytes[4093] = (std::uint8_t) ((c.headerDataSize >> 8) & 0xff);
        bytes.insert (bytes.end(), audio.begin(), audio.begin() + (std::ptrdiff_t) std::min (c.audioBytes, audio.size()));
        // The one case that asks for more than the 3003 prepared bytes gets a single byte with
        // another value, the start of a frame that was not finished.
        if (c.audioBytes > audio.size())
            bytes.push_back (0x22);
        writeBytes (path, bytes);

        const auto first = halvo::repairWav (path);
        EXPECT_TRUE (first.ok);
        EXPECT_TRUE (first.changed);
        EXPECT_EQ (first.message, "repaired");
        EXPECT_EQ (first.oldDataBytes, c.headerDataSize);
        EXPECT_EQ (first.newDataBytes, c.expectedData);
        EXPECT_NEAR (first.seconds, 1001.0 / 48000.0, 1e-9);
        EXPECT_EQ (fs::file_size (path), c.expectedFileSize);
        const auto b = readBytes (path);
        EXPECT_EQ (u32At (b, 4092), c.expectedData);
        EXPECT_EQ (u32At (b, 4), 4096 + 3004 - 8);

        const auto second = halvo::repairWav (path);
        EXPECT_TRUE (second.ok);
        EXPECT_FALSE (second.changed);
        EXPECT_EQ (second.message, "already correct");
        const auto info = runCommand ("sndfile-info " + quoted (path));
        EXPECT_NE (info.find ("Frames      : 1001"), std::string::npos) << info;
    }

    // Markers already written count as a file whose sizes are right.
    std::string error;
    // The marker chunks make the file longer than its data size explains, so repair has to
    // recognise them and not count them as audio.
    halvo::writeCueMarkers (folder / "take.wav", { { 5, "Intro" } }, error);
    EXPECT_EQ (halvo::repairWav (folder / "take.wav").message, "already correct");
}

TEST (TrackFiles, RepairPastFourGigabytesNeedsTheReserve)
{
    const auto folder = freshFolder ("repairbig");
    // Taking off the remainder gives 4299999999 bytes, a whole number of 3-byte frames, so repair
    // has no partial frame to cut and must keep the full size. It is more than a 32-bit size field
    // can hold.
    const std::uint64_t big = 4300000000ull - 4300000000ull % 3;

    const auto withReserve = sparseTrack (folder, "reserve.wav", big, false);
    const auto repaired = halvo::repairWav (withReserve);
    EXPECT_EQ (repaired.message, "repaired");
    const auto parsed = halvo::parseWav (withReserve);
    EXPECT_TRUE (parsed.rf64);
    EXPECT_EQ (parsed.dataBytes, big);
    EXPECT_EQ (halvo::repairWav (withReserve).message, "already correct");
    const auto info = runCommand ("sndfile-info " + quoted (withReserve));
    EXPECT_NE (info.find ("Frames      : " + std::to_string (big / 3)), std::string::npos) << info;

    // The same file whose first chunk is no 28-byte reserve cannot say its size.
    const auto noReserve = sparseTrack (folder, "noreserve.wav", big, false);
    std::FILE* file = std::fopen (noReserve.c_str(), "rb+");
    std::fseek (file, 16, SEEK_SET);
    const std::uint8_t size[4] = { 20, 0, 0, 0 };  // JUNK of 20 followed by an 8-byte filler chunk
    std::fwrite (size, 1, 4, file);
    // The shortened JUNK body runs from 20 to 40. An empty chunk header fills the remaining 8
    // bytes, so the bext chunk is still found at 48 and the file stays readable apart from the
    // lost reserve.
    std::fseek (file, 40, SEEK_SET);
    const std::uint8_t filler[8] = { 'J', 'U', 'N', 'K', 0, 0, 0, 0 };
    std::fwrite (filler, 1, 8, file);
    std::fclose (file);
    ASSERT_FALSE (halvo::parseWav (noReserve).hasReserve);
    const auto refused = halvo::repairWav (noReserve);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.message, "file is over 4 GB but has no RF64 slot");
}

TEST (TrackFiles, MarkersAreReplacedNotAddedAndRemovedByAnEmptyList)
{
    const auto path = freshFolder ("markers") / "vox.wav";
    makeTrackFile (path, std::vector<std::int32_t> (1000, 7));  // 3000 bytes, even
    const std::uint64_t end = 4096 + 3000;

    std::string error;
    // A marker past the audio's end points at nothing and is left out; one
    // right at the end still marks it.
    halvo::writeCueMarkers (path, { { 10, "Intro" }, { 1000, "Go" }, { 5000000000ull, "Past" } }, error);
    ASSERT_EQ (error, "");
    auto b = readBytes (path);
    EXPECT_EQ (textAt (b, end, 4), "cue ");
    // A cue chunk holds a 4-byte count and 24 bytes per point, here 52 in all. Point IDs count
    // from 1, and the labels refer to them.
    EXPECT_EQ (u32At (b, end + 4), 24u * 2 + 4);
    EXPECT_EQ (u32At (b, end + 8), 2u);
    EXPECT_EQ (u32At (b, end + 12), 1u);
    EXPECT_EQ (u32At (b, end + 16), 10u);
    EXPECT_EQ (textAt (b, end + 20, 4), "data");
    EXPECT_EQ (u32At (b, end + 32), 10u);
    EXPECT_EQ (u32At (b, end + 36), 2u);
    EXPECT_EQ (u32At (b, end + 40), 1000u);
    const auto list = end + 8 + 52;
    EXPECT_EQ (textAt (b, list, 4), "LIST");
    EXPECT_EQ (textAt (b, list + 8, 4), "adtl");
    EXPECT_EQ (textAt (b, list + 12, 4), "labl");
    // A label's size is 4 bytes of ID, the name and its closing zero: "Intro" gives 4 + 5 + 1 =
    // 10.
    EXPECT_EQ (u32At (b, list + 16), 10u) << "odd-length name: even size, no pad";
    EXPECT_EQ (textAt (b, list + 24, 6), std::string ("Intro\0", 6));
    EXPECT_EQ (textAt (b, list + 30, 4), "labl");
    EXPECT_EQ (u32At (b, list + 34), 7u) << "even-length name: odd size and a pad byte";
    // The list size counts each label with its header and pad byte: 8 + 10 = 18 for "Intro", 8 + 7
    // + 1 = 16 for "Go", plus 4 for "adtl".
    EXPECT_EQ (u32At (b, list + 4), 4u + 18 + 16);
    EXPECT_EQ (b.size(), list + 8 + 4 + 18 + 16);
    EXPECT_EQ (u32At (b, 4), b.size() - 8);

    const auto info = runCommand ("sndfile-info " + quoted (path));
    EXPECT_NE (info.find ("Cue ID :  1  Pos :    10"), std::string::npos) << info;
    EXPECT_NE (info.find ("labl : 1 : Intro"), std::string::npos) << info;
    EXPECT_NE (info.find ("labl : 2 : Go"), std::string::npos) << info;
    EXPECT_EQ (info.find ("Past"), std::string::npos) << info;
    EXPECT_EQ (halvo::cuePointCount (path), 2u);

    // The audio has 1000 frames, so this sole marker is left out. The call reports that, yet the
    // old markers are gone as well: the new list replaces them even when nothing of it can be
    // written.
    halvo::writeCueMarkers (path, { { 1001, "After the end" } }, error);
    EXPECT_EQ (error, "its audio ends before the first marker");
    EXPECT_EQ (halvo::cuePointCount (path), 0u);
    EXPECT_EQ (fs::file_size (path), end) << "nothing after the audio";

    halvo::writeCueMarkers (path, { { 20, "Verse" } }, error);
    b = readBytes (path);
    // One marker gives a cue chunk of 8 + 28 bytes and a list of 8 + 4, holding a label of 8 + 4 +
    // 6 for "Verse" and its zero.
    EXPECT_EQ (b.size(), end + 8 + 28 + 8 + 4 + 8 + 4 + 6);
    EXPECT_EQ (u32At (b, end + 8), 1u);

    halvo::writeCueMarkers (path, {}, error);
    // The message from the earlier call was not cleared by the test, so an empty string here shows
    // that success resets it.
    EXPECT_EQ (error, "");
    b = readBytes (path);
    EXPECT_EQ (b.size(), end);
    EXPECT_EQ (u32At (b, 4), end - 8);
}

TEST (TrackFiles, MarkersOnADriveThatFillsLeaveTheFileAsItWas)
{
    // The drive fills inside the cue chunk, or inside the labels after it:
    // a half-written chunk after the audio would make the file unreadable to
    // some players, so the file goes back to its audio, markers left out.
    const std::uint64_t end = 4096 + 3000;
    // The cue chunk for two markers takes 8 + 4 + 48 = 60 bytes. Room for 20 stops the write
    // inside it, and room for 70 stops it 10 bytes into the label list.
    for (const std::uint64_t room : { std::uint64_t (20), std::uint64_t (70) })
    {
        SCOPED_TRACE ("room for " + std::to_string (room) + " bytes after the audio");
        const auto path = freshFolder ("markersfull") / "vox.wav";
        makeTrackFile (path, std::vector<std::int32_t> (1000, 7));
        // A lowered file size limit holds for the whole process, so it is set in a child and the
        // other tests keep theirs.
        const pid_t pid = fork();
        if (pid == 0)
        {
            // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
            // ignored, the write fails with an error, as it would on a full drive.
            std::signal (SIGXFSZ, SIG_IGN);
            rlimit limit { (rlim_t) (end + room), (rlim_t) (end + room) };
            setrlimit (RLIMIT_FSIZE, &limit);
            std::string error;
            halvo::writeCueMarkers (path, { { 10, "Intro" }, { 20, "Verse" } }, error);
            // _exit leaves without running the exit handlers or flushing the buffers copied from
            // the test program. The exit code is the child's only report, so the message is
            // compared here.
            _exit (error == "write failed" ? 0 : 1);
        }
        int status = 0;
        waitpid (pid, &status, 0);
        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0) << "the failed write is told";

        const auto b = readBytes (path);
        EXPECT_EQ (b.size(), end);
        EXPECT_EQ (u32At (b, 4), end - 8);
        const auto parsed = halvo::parseWav (path);
        ASSERT_TRUE (parsed.ok);
        // The audio's end is the file's end, so no piece of a chunk is left behind.
        EXPECT_EQ (halvo::audioEnd (parsed), parsed.fileSize);
    }
}

TEST (TrackFiles, MarkersRefuseFilesTheyCouldDamage)
{
    const auto folder = freshFolder ("markerfail");
    const auto shortFile = folder / "short.wav";
    makeTrackFile (shortFile, std::vector<std::int32_t> (100, 1));
    std::FILE* file = std::fopen (shortFile.c_str(), "rb+");
    // The file holds 300 bytes of audio but the header now claims 900. Markers added at the file's
    // end would lie inside the range that readers take for audio, so the call must refuse and
    // change nothing.
    halvo::patchSizes (file, 4096, 900, 3, true);
    std::fclose (file);
    const auto before = readBytes (shortFile);
    std::string error;
    halvo::writeCueMarkers (shortFile, { { 1, "A" } }, error);
    EXPECT_EQ (error, "file is shorter than its header says (run Recover first)");
    EXPECT_EQ (readBytes (shortFile), before);

    const auto junk = folder / "junk.wav";
    makeTrackFile (junk, std::vector<std::int32_t> (100, 1));
    auto bytes = readBytes (junk);
    // These 8 bytes have the form of an empty chunk with an unknown ID. Writing markers replaces
    // what follows the audio, so content that is not recognised has to stop it.
    bytes.insert (bytes.end(), { 'x', 'y', 'z', 'w', 0, 0, 0, 0 });
    writeBytes (junk, bytes);
    error.clear();
    halvo::writeCueMarkers (junk, { { 1, "A" } }, error);
    EXPECT_EQ (error, "unexpected data after the audio");
    EXPECT_EQ (readBytes (junk), bytes);
}

TEST (TrackFiles, TrailingChunksMustBeKnownAndEndWithTheFile)
{
    const auto path = freshFolder ("trailing") / "t.wav";
    // Builds 100 zero bytes in place of header and audio, then `chunks` JUNK chunks with 2-byte
    // bodies. Only the size field of the last one follows lastSize, so a large value claims bytes
    // that are not there.
    const auto run = [&] (int chunks, std::uint32_t lastSize)
    {
        std::vector<std::uint8_t> bytes (100, 0);
        for (int i = 0; i < chunks; ++i)
        {
            bytes.insert (bytes.end(), { 'J', 'U', 'N', 'K' });
            const auto size = i + 1 == chunks ? lastSize : 2u;
            halvo::putU32 (bytes, size);
            bytes.insert (bytes.end(), 2, 0);
        }
        writeBytes (path, bytes);
        return halvo::trailingChunksValid (path, 100, bytes.size());
    };
    EXPECT_TRUE (run (64, 2));
    // The walk accepts at most 64 chunks; the 65th makes the result false even though each chunk
    // is well formed.
    EXPECT_FALSE (run (65, 2));
    EXPECT_FALSE (run (3, 1000)) << "a chunk running past the end";
    // Equal start and end mean that nothing follows the audio, which is valid; a start beyond the
    // end is not.
    EXPECT_TRUE (halvo::trailingChunksValid (path, 10, 10));
    EXPECT_FALSE (halvo::trailingChunksValid (path, 11, 10));
}

TEST (TrackFiles, MarkersThatPushARiffFilePastFourGigabytesSwitchItToRf64)
{
    const auto folder = freshFolder ("markersbig");
    // The audio ends a few bytes short of the RIFF limit; the marker chunks do not fit.
    const std::uint64_t data = 4294963200ull - 30;
    const auto path = sparseTrack (folder, "near.wav", data, true);
    ASSERT_FALSE (halvo::parseWav (path).rf64);

    std::string error;
    halvo::writeCueMarkers (path, { { 48000, "Sermon" } }, error);
    ASSERT_EQ (error, "");
    const auto parsed = halvo::parseWav (path);
    ASSERT_TRUE (parsed.ok);
    EXPECT_TRUE (parsed.rf64);
    EXPECT_EQ (parsed.dataBytes, data);

    // Reading just the first 48 bytes covers the ds64 chunk and avoids loading a file of 4 GB.
    std::FILE* file = std::fopen (path.c_str(), "rb");
    std::uint8_t head[48];
    ASSERT_EQ (std::fread (head, 1, sizeof head, file), sizeof head);
    std::fclose (file);
    const std::vector<std::uint8_t> h (head, head + 48);
    EXPECT_EQ (u64At (h, 20), fs::file_size (path) - 8);
    const auto info = runCommand ("sndfile-info " + quoted (path));
    EXPECT_NE (info.find ("Frames      : " + std::to_string (data / 3)), std::string::npos) << info;
    EXPECT_NE (info.find ("Sermon"), std::string::npos) << info;
}

TEST (TrackFiles, RepairOfAFinishedTakeNeverTakesItsMarkersForAudio)
{
    const auto folder = freshFolder ("repairmarkers");
    std::vector<std::int32_t> samples;
    for (int f = 0; f < 301; ++f)  // 903 bytes: a pad byte before the markers
        samples.push_back (markerValue ((std::uint64_t) f, 0));
    const auto finished = folder / "finished.wav";
    makeTrackFile (finished, samples);
    std::string error;
    halvo::writeCueMarkers (finished, { { 0, "Start" }, { 100, "Sermon" }, { 250, "Hymn" } }, error);
    ASSERT_EQ (error, "");
    const auto whole = readBytes (finished);
    // The audio with its pad byte ends at 5000, and the cue chunk with three points ends at 5084.
    // The cuts below are placed around these two offsets.
    const std::size_t audioEnd = 4096 + 904, cueEnd = audioEnd + 8 + 4 + 24 * 3;
    ASSERT_EQ (textAt (whole, cueEnd, 4), "LIST");

    struct Case
    {
        std::string name;
        std::size_t cutAt;       ///< the file's length after the cut
        bool staleTotal;         ///< the RIFF size still counts only the audio
        std::size_t expectedSize;
        std::string message;
    };
    // A chunk survives only if it is complete. A cut in the label list keeps the cue chunk and
    // drops the list, and a cut in the cue chunk, even within its ID, goes back to the end of the
    // audio. In the last two cases the chunks present are whole, so the length stays and only the
    // RIFF size is corrected.
    const Case cases[] = {
        { "intact", whole.size(), false, whole.size(), "already correct" },
        { "cut inside the label list", cueEnd + 30, false, cueEnd, "repaired" },
        { "cut inside the cue chunk", audioEnd + 50, false, audioEnd, "repaired" },
        { "cut inside the cue chunk's id", audioEnd + 2, false, audioEnd, "repaired" },
        { "cut right after the cue chunk", cueEnd, false, cueEnd, "repaired" },
        { "markers written, total not yet updated", whole.size(), true, whole.size(), "repaired" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder / "take.wav";
        auto bytes = std::vector<std::uint8_t> (whole.begin(), whole.begin() + (std::ptrdiff_t) c.cutAt);
        if (c.staleTotal)
        {
            // Writes the RIFF size the file had before its markers, 5000 - 8 = 4992, lowest byte
            // first.
            const std::uint32_t audioOnly = (std::uint32_t) (audioEnd - 8);
            for (int i = 0; i < 4; ++i)
                bytes[4 + (std::size_t) i] = (std::uint8_t) (audioOnly >> (8 * i));
        }
        writeBytes (path, bytes);

        const auto repaired = halvo::repairWav (path);
        EXPECT_TRUE (repaired.ok);
        EXPECT_EQ (repaired.message, c.message);
        EXPECT_EQ (repaired.changed, c.message == "repaired");
        // The data size stays 903 however many bytes follow; counting the markers as audio would
        // give a larger number here and a longer duration.
        EXPECT_EQ (repaired.newDataBytes, 903u);
        EXPECT_NEAR (repaired.seconds, 301.0 / 48000.0, 1e-9);

        const auto after = readBytes (path);
        ASSERT_EQ (after.size(), c.expectedSize);
        EXPECT_EQ (u32At (after, 4092), 903u);
        EXPECT_EQ (u32At (after, 4), after.size() - 8) << "the total tells the truth";
        EXPECT_TRUE (std::equal (after.begin() + 4096, after.begin() + (std::ptrdiff_t) audioEnd, whole.begin() + 4096));
        EXPECT_EQ (halvo::repairWav (path).message, "already correct");
        EXPECT_TRUE (halvo::trailingChunksValid (path, audioEnd, after.size()));

        const auto info = runCommand ("sndfile-info " + quoted (path));
        // The line end belongs to the search text, since without it a count such as 3010 would
        // match too.
        EXPECT_NE (info.find ("Frames      : 301\n"), std::string::npos) << info;
    }
}
