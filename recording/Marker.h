#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace halvo
{
/** A named position in a take, in sample frames from the take's first sample;
    the same frame in every track file of the take. */
struct Marker
{
    std::uint64_t frame = 0;
    std::string name;
};

/** One finished file of a take: a mono track or a stereo pair joined from two
    halves. `framesDone` lets a later update continue where the last one ended. */
struct SaveTarget
{
    std::filesystem::path finalPath;  ///< the finished file (the recorded file itself for a mono track)
    std::filesystem::path leftPath;   ///< the mono source, or the left half in ".parts"
    std::filesystem::path rightPath;  ///< the right half in ".parts"; empty for a mono track
    std::string name;                 ///< written into the finished file's Description
    std::uint64_t framesDone = 0;
};
} // namespace halvo
