#pragma once

#include "recording/Marker.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/*  Broadcast WAV track files: a 4096-byte header (RIFF/WAVE, a 28-byte reserve
    that becomes "ds64" when the file outgrows 32-bit sizes, "bext", "fmt ",
    alignment padding, "data"), 24-bit audio from offset 4096, and markers as
    "cue " and "LIST"/"adtl" chunks after the audio once a take has ended.

    These tools hold no state; every failure comes back as a lower-case text
    that names the file only, never its folder. */
namespace halvo
{
/** What the header builder needs to describe one track. */
struct WavInfo
{
    std::uint32_t sampleRate = 0;
    std::string description;
    std::string originator;
    std::string originatorReference;
    std::string originationDate;  ///< "%Y-%m-%d"
    std::string originationTime;  ///< "%H:%M:%S"
    std::uint64_t timeReference = 0;
};

struct ParsedWav
{
    bool ok = false;
    std::string error;
    bool rf64 = false;
    bool hasReserve = false;  ///< the chunk at offset 12 is a 28-byte "JUNK" or "ds64"
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;  ///< as the header says; callers compare it with fileSize
    std::uint64_t fileSize = 0;
    std::uint64_t timeReference = 0;
    std::string description;
    std::string originator;
};

struct RepairResult
{
    bool ok = false;       ///< the file is usable
    bool changed = false;  ///< sizes were rewritten
    std::uint64_t oldDataBytes = 0;
    std::uint64_t newDataBytes = 0;
    double seconds = 0.0;
    std::string message;
};

constexpr std::uint64_t kWavHeaderBytes = 4096;

/** The 4096-byte header of a new mono 24-bit track file with no audio yet. */
std::vector<std::uint8_t> buildWavHeader (const WavInfo& info);

/** Rewrites the size fields of an open file for `dataBytes` of audio, switching
    between RIFF and RF64 form at 2^32 (only when allowRf64: the file must carry
    the reserve). Leaves the stream at the end of the file. Neither flushes nor
    syncs. False when a seek or write failed, or the file is too big for RIFF
    and RF64 is not allowed (then nothing is written). */
bool patchSizes (std::FILE* file, std::uint64_t dataOffset, std::uint64_t dataBytes,
                 std::uint32_t blockAlign, bool allowRf64);

/** Reads the chunk headers and the ds64, fmt and bext payloads, never the
    audio. Accepts only what the recorder can have written (16, 24 or 32 bits,
    one or two channels, a byte rate that fits 32 bits even in stereo, sizes
    that cannot wrap an offset), so callers may allocate and compute from it. */
ParsedWav parseWav (const std::filesystem::path& path);

/** The same parse over bytes in memory (`size` counts as the file's length):
    what a fuzz target drives. */
ParsedWav parseWavBuffer (const std::uint8_t* data, std::size_t size);

/** Offset just past the audio and its pad byte, as the header says. */
std::uint64_t audioEnd (const ParsedWav& parsed);

/** Whether the bytes from offset to the end of the file are a run of known
    chunks that ends exactly at the end of the file. */
bool trailingChunksValid (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize);

/** Replaces whatever follows the audio by cue and label chunks for the markers
    (an empty list removes them); markers past the end of the audio are left
    out, and when that leaves none of a list the error says so. On failure
    the file is unchanged or only trimmed back to its audio. */
void writeCueMarkers (const std::filesystem::path& path, const std::vector<Marker>& markers, std::string& error);

/** The number of cue points a file's "cue " chunk after the audio holds; 0
    without one. */
std::size_t cuePointCount (const std::filesystem::path& path);

/** Brings the size fields of a file whose take was cut short in line with the
    audio it holds. Never truncates and never moves audio. */
RepairResult repairWav (const std::filesystem::path& path);

// Library-internal helpers, shared by the joiner and the tests.

/** The size fields of a file as they stand on disk. */
struct SizeFields
{
    bool read = false;
    char id[4] = {};
    std::uint32_t riff = 0;
    char reserveId[4] = {};
    std::uint64_t ds64Riff = 0, ds64Data = 0, ds64Samples = 0;
    std::uint32_t data = 0;
};

/** What a repair looks at before it decides. */
struct RepairSeen
{
    ParsedWav parsed;
    bool markersFollow = false;       ///< known chunks (markers) follow the audio the header gives
    std::uint64_t wholeChunksEnd = 0; ///< with markers: where the last whole one ends
    SizeFields fields;
};

/** What a repair does: report `result` as it stands, or (`write`) cut the
    file to `keep` bytes and patch it for `newData` bytes of audio, adding the
    pad byte when it is missing; then `result` says "repaired". */
struct RepairPlan
{
    RepairResult result;
    bool write = false;
    std::uint64_t keep = 0, newData = 0, riff = 0;
    std::uint32_t frameBytes = 0;
    bool padMissing = false;
};

/** The repair's decision: markers after the audio mean the header's sizes
    hold and only a broken chunk goes; otherwise the file's length decides.
    A file past 4 GiB without the reserve cannot be mended. */
RepairPlan planRepair (const RepairSeen& seen);
/** Reads what planRepair needs; writes nothing. */
RepairSeen lookAtRepair (const std::filesystem::path& path);

/** Whether the bytes at offset begin a known trailing chunk (or, cut short,
    the start of one's id). */
bool trailingChunkAt (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize);
/** The end of the last whole known chunk of the run that starts at offset:
    where a damaged or unknown chunk begins, or fileSize. */
std::uint64_t wholeTrailingChunksEnd (const std::filesystem::path& path, std::uint64_t offset, std::uint64_t fileSize);
/** patchSizes for a file whose RIFF size also counts chunks after the audio. */
bool patchSizesTo (std::FILE* file, std::uint64_t dataOffset, std::uint64_t dataBytes,
                   std::uint32_t blockAlign, bool allowRf64, std::uint64_t riffBytes);
bool readHeader (const std::filesystem::path& path, const ParsedWav& parsed,
                 std::vector<std::uint8_t>& out, std::string& error);
std::size_t findChunk (const std::vector<std::uint8_t>& header, const char* id);
void putU16 (std::vector<std::uint8_t>& out, std::uint16_t value);
void putU32 (std::vector<std::uint8_t>& out, std::uint32_t value);
void putU64 (std::vector<std::uint8_t>& out, std::uint64_t value);
std::string fixedString (const std::uint8_t* bytes, std::size_t width);

/** The last component of a path: error texts never name folders. */
std::string fileNameOf (const std::filesystem::path& path);

/** Flushes the stream, then forces its descriptor to disk. */
bool syncToDisk (std::FILE* file);
} // namespace halvo
