/*
 * Stateless helpers that assemble integers byte by byte, so the result does not depend on the
 * host's byte order, and report stream trouble as a bool.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

// Little-endian reads and 64-bit stream positioning shared by the WAV tools.
namespace halvo::wavbytes
{
inline std::uint16_t getU16 (const std::uint8_t* p) noexcept
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}

inline std::uint32_t getU32 (const std::uint8_t* p) noexcept
{
    // Each byte is widened before its shift; p[3] << 24 as an int could run into the sign bit.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

inline std::uint64_t getU64 (const std::uint8_t* p) noexcept
{
    return (std::uint64_t) getU32 (p) | ((std::uint64_t) getU32 (p + 4) << 32);
}

inline bool seekTo (std::FILE* file, std::uint64_t offset) noexcept
{
    return fseeko (file, (off_t) offset, SEEK_SET) == 0;
}

inline bool writeAll (std::FILE* file, const void* data, std::size_t bytes) noexcept
{
    return bytes == 0 || std::fwrite (data, 1, bytes, file) == bytes;
}

inline bool readAll (std::FILE* file, void* data, std::size_t bytes) noexcept
{
    return bytes == 0 || std::fread (data, 1, bytes, file) == bytes;
}

// The first size a 32-bit field cannot hold.
constexpr std::uint64_t riffLimit = std::uint64_t (1) << 32;
} // namespace halvo::wavbytes
