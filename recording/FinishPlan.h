#pragma once

#include "recording/TrackNames.h"
#include "recording/WavFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/*  What the finishing of a take decides, apart from doing it: whether a
    finished file is resumed, rebuilt or left alone, which halves form a
    stereo file, whether a joined file checks out, which pairs a take folder
    still has to join and what to tell the user. Each decision is a pure
    function of what is on disk (as parsed) and what was asked, so a table of
    cases reaches every branch; StereoJoin.cpp gathers the inputs and carries
    the decisions out. */
namespace halvo
{
/** Bytes of audio a source file holds: the header's size when it is set and
    smaller than what the file holds, otherwise what the file holds. */
std::uint64_t usableAudioBytes (const ParsedWav& parsed);
/** Bytes after the data offset, whatever the header says. */
std::uint64_t presentAudioBytes (const ParsedWav& parsed);

//==============================================================================
// Updating one finished file

/** The sources and the finished file of an update as they are on disk. */
struct UpdateSeen
{
    ParsedWav left, right;        ///< right: only for a pair
    bool finishedExists = false;  ///< looked at only when `framesDone` is not 0
    ParsedWav finished;           ///< parsed when it exists
};

struct UpdatePlan
{
    enum class Action
    {
        markersOnly,  ///< a mono track that is its own finished file
        fail,         ///< `error` says why; nothing is touched
        upToDate,     ///< the finished file already holds more than the sources
        copy          ///< copy from `framesDone` (0 with a fresh header) to `wanted`
    };
    Action action = Action::fail;
    std::string error;
    bool writeMarkers = false;
    bool stereo = false;
    bool freshHeader = false;     ///< rebuild the finished file from frame 0
    std::uint32_t bytesPerSample = 0, frameBytes = 0;
    std::uint64_t leftFrames = 0, rightFrames = 0, wanted = 0;
};

/** Whether the target's finished file is the recorded file itself. */
bool isOwnFinishedFile (const SaveTarget& target);

/** A live copy (`takeEnded` false) counts only the bytes on disk, since the
    headers lag behind, and copies no further than the shorter half; after
    the take the longer half counts and the shorter is continued with
    silence. A finished file resumes only when it still has the layout the
    update would give it. */
UpdatePlan planUpdate (const SaveTarget& target, const UpdateSeen& seen, bool takeEnded, bool haveMarkers);

//==============================================================================
// Joining two halves

struct JoinPlan
{
    bool ok = false;
    std::string error;
    std::uint32_t bytesPerSample = 0;
    std::uint64_t leftFrames = 0, rightFrames = 0, total = 0;
};

/** Whether two parsed halves can be joined, and how long the stereo file is:
    the longer half, the shorter continued with silence. */
JoinPlan planJoin (const std::string& leftName, const std::string& rightName, const ParsedWav& left, const ParsedWav& right);

/** Whether the joined file as parsed back holds exactly `total` stereo frames. */
bool joinedFileChecksOut (const ParsedWav& joined, std::uint64_t total, std::uint32_t bytesPerSample);

//==============================================================================
// Finishing a take folder after the fact

struct HalfNames
{
    std::string left, right;
};

/** The ".parts" halves of an index line marked "stereo": "<stem> L.wav" and
    "<stem> R.wav" when both exist, else the one left and one right half whose
    names match once their leading numbers are stripped ("03 Main L.wav" with
    "04 Main R.wav" for "03 Main.wav"); none when that is not exactly one each.
    `partsWavNames` lists the ".wav" entries of ".parts"; it is only read when
    the direct names are not both there. */
std::optional<HalfNames> chooseHalves (const std::string& lineFile, bool directHalvesExist,
                                       const std::vector<std::string>& partsWavNames);

/** The index lines that start a pair listed as two lines ("L" directly
    followed by "R"), both of whose files are in the take folder. */
std::vector<std::size_t> listedPairs (const std::vector<MapLine>& lines, const std::vector<bool>& filePresent);

/** Space the stereo files of those pairs need: twice each left file. */
std::uint64_t spaceForPairs (const std::vector<std::size_t>& pairs, const std::vector<std::uint64_t>& fileSizes);

/** Whether the volume can take them with 64 MiB to spare; an unknown answer
    does not hold the joins back. */
bool roomForPairs (bool spaceKnown, std::uint64_t available, std::uint64_t needed);

/** The stereo file and track name a listed pair becomes ("05 Gtr L.wav" gives
    "05 Gtr.wav", "05 Gtr.wav" gives "05 Gtr stereo.wav"); halves listed in
    ".parts" give a file in the take folder. */
MapLine joinedLine (const MapLine& left, const MapLine& right);

/** "Some stereo files could not be made, ..." with a line per failure; empty
    without failures. */
std::string joinFailureReport (const std::vector<std::string>& failures);

/** The index without the lines marked dropped. */
TrackMap withoutLines (const TrackMap& map, const std::vector<bool>& dropped);
} // namespace halvo
