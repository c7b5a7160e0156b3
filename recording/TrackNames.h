#pragma once

#include "recording/Marker.h"

#include <filesystem>
#include <string>
#include <vector>

/*  How the files of a take are named, the tracks index that lists them and
    the markers list. Both lists are plain text meant for people as well as
    for the joiner that finishes a take. */
namespace halvo
{
/** The file name of track `number` (from 1) in a take of `trackCount` tracks. */
std::string trackFileName (int number, int trackCount, const std::string& name);

/** The text without `suffix` when it ends with it and is longer than it. */
std::string trimEnd (const std::string& text, const std::string& suffix);

/** The name under which the joiner looks for a take's tracks index. The
    application sets it once at start-up, before any take is finished. */
std::string& trackMapFileName();

/** The header line of the tracks index, without its line feed. */
const char* trackMapHeader();

/** One line of the tracks index. */
struct MapLine
{
    std::string file;    ///< relative to the take folder; ".parts/" only for a half listed alone
    std::string input;   ///< 1-based device input, "0" for the main mix, "a,b" for a pair
    std::string name;
    std::string stereo;  ///< "stereo" for a pair; "L"/"R" for halves listed apart; empty for mono
};

struct TrackMap
{
    std::vector<std::string> headers;  ///< lines starting with "#", kept in order
    std::vector<MapLine> lines;
};

/** Reads the index named trackMapFileName() in a take folder. Lines whose
    file is not a plain name inside the take folder are ignored, so an index
    cannot lead the joiner to files anywhere else. */
TrackMap readTrackMap (const std::filesystem::path& folder);

/** Writes lines in the index format (header lines first) into `path`; false
    when they could not all be written. */
bool writeTrackMapFile (const std::filesystem::path& path, const TrackMap& map);

/** Rewrites the folder's index through a ".part" file renamed over it; on a
    drive without room for that, over itself in the room it takes. */
void rewriteTrackMap (const std::filesystem::path& folder, const TrackMap& map);

/** Whether a file field of the index names a file inside the take folder:
    a plain file name, or one behind the ".parts/" prefix. */
bool isPlainTakeFileName (const std::string& file);

/** The text with every control character (tab, carriage return, line feed
    and the rest below 32) turned into a space, so that a name from the
    network cannot break a line-based list. */
std::string withoutControlCharacters (const std::string& text);

/** Writes "Markers.csv" into the folder, replacing any earlier file. */
void writeMarkersCsv (const std::filesystem::path& folder, const std::vector<Marker>& markers, double sampleRate);

/** The time field of the markers list for a frame: "h:mm:ss.t". */
std::string markerTimeText (std::uint64_t frame, double sampleRate);

/** Reads a markers list written by writeMarkersCsv; a missing file gives none. */
std::vector<Marker> readMarkersCsv (const std::filesystem::path& file);

/** One source of a take as the recording control lists it. */
struct TakeSource
{
    int input = 0;     ///< record source slot
    std::string name;
    std::string tag;   ///< "L", "R" or empty
};

/** Everything a take's sources turn into: the recorder's tracks, the finished
    files and the index lines, all in source order. */
struct TakePlan
{
    std::vector<int> inputs;
    std::vector<std::string> trackNames;
    std::vector<std::string> fileNames;  ///< relative to the take folder
    std::vector<SaveTarget> targets;
    std::vector<MapLine> lines;
};

TakePlan planTake (const std::filesystem::path& folder, const std::vector<TakeSource>& sources, int mainMixSlot);
} // namespace halvo
