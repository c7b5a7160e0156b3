#pragma once

#include "recording/WavFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace recording_test
{
namespace fs = std::filesystem;

/** A fresh, empty folder inside the test process's own HOME. */
fs::path freshFolder (const std::string& prefix);

std::vector<std::uint8_t> readBytes (const fs::path& path);
void writeBytes (const fs::path& path, const std::vector<std::uint8_t>& bytes);

std::uint16_t u16At (const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint32_t u32At (const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint64_t u64At (const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::string textAt (const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t length);

/** The 24-bit sample value of frame f, channel c of a file's audio. */
std::int32_t sampleAt (const std::vector<std::uint8_t>& bytes, std::uint64_t dataOffset,
                       int channels, std::uint64_t frame, int channel);

/** A closed mono track file made the way the recorder makes one, holding the
    given 24-bit sample values. */
void makeTrackFile (const fs::path& path, const std::vector<std::int32_t>& samples,
                    const std::string& description = "Track", std::uint32_t sampleRate = 48000);

/** Runs a shell command and returns what it printed on stdout and stderr. */
std::string runCommand (const std::string& command, int* exitCode = nullptr);

/** The path quoted for the shell. */
std::string quoted (const fs::path& path);

/** A value easy to recognise in frame f of track t: fits 24 bits exactly. */
inline std::int32_t markerValue (std::uint64_t frame, int track)
{
    return (std::int32_t) ((frame % 100000) * 16 + (std::uint64_t) track + 1);
}
} // namespace recording_test
