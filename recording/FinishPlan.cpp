/*
 * Decides, from parsed headers, names and sizes alone, how recorded halves become finished files.
 * planUpdate serves a file that grows with the take, planJoin and joinedFileChecksOut the moments
 * before and after a join; these count audio through the same byte helpers. For a take folder,
 * chooseHalves or listedPairs finds the halves, the space functions weigh the volume, and
 * joinedLine and withoutLines shape the new index. Problems come back as error text or an empty
 * result.
 */
#include "recording/FinishPlan.h"

#include <algorithm>
#include <filesystem>

namespace halvo
{
namespace
{
// Strips the digits only when a space follows them: "03 Main" gives "Main", while "808" and "2nd
// Gtr" come back unchanged.
std::string leadingNumberStripped (const std::string& stem)
{
    std::size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
        ++digits;
    if (digits > 0 && digits < stem.size() && stem[digits] == ' ')
        return stem.substr (digits + 1);
    return stem;
}

std::string fileStem (const std::string& fileName)
{
    return std::filesystem::path (fileName).stem().string();
}

UpdatePlan failed (std::string error)
{
    UpdatePlan plan;
    plan.action = UpdatePlan::Action::fail;
    plan.error = std::move (error);
    return plan;
}
} // namespace

// The comparison comes first because both sizes are unsigned: a file that ends before its data
// offset would otherwise wrap to a huge count.
std::uint64_t presentAudioBytes (const ParsedWav& parsed)
{
    return parsed.fileSize > parsed.dataOffset ? parsed.fileSize - parsed.dataOffset : 0;
}

// A header size of 0 counts as not set. With 1000 bytes present, a header of 600 gives 600, while
// 0 or 5000 gives 1000.
std::uint64_t usableAudioBytes (const ParsedWav& parsed)
{
    const auto present = presentAudioBytes (parsed);
    return parsed.dataBytes != 0 && parsed.dataBytes < present ? parsed.dataBytes : present;
}

bool isOwnFinishedFile (const SaveTarget& target)
{
    return target.rightPath.empty() && target.finalPath == target.leftPath;
}

UpdatePlan planUpdate (const SaveTarget& target, const UpdateSeen& seen, bool takeEnded, bool haveMarkers)
{
    // Settled before `seen` is looked at, so such a track needs no parsed files. Its markers wait
    // until the take has ended.
    if (isOwnFinishedFile (target))
    {
        UpdatePlan plan;
        plan.action = UpdatePlan::Action::markersOnly;
        plan.writeMarkers = takeEnded && haveMarkers;
        return plan;
    }

    const bool stereo = ! target.rightPath.empty();
    const auto& l = seen.left;
    const auto& r = seen.right;
    if (! l.ok)
        return failed ("cannot read " + fileNameOf (target.leftPath));
    if (stereo && ! r.ok)
        return failed ("cannot read " + fileNameOf (target.rightPath));
    // At least 8 bits are required because bytesPerSample is bits / 8 and serves as a divisor
    // below.
    if (l.bitsPerSample < 8 || l.channels != 1
        || (stereo && (r.channels != 1 || r.bitsPerSample != l.bitsPerSample || r.sampleRate != l.sampleRate)))
        return failed (target.name + ": the recorded files do not match");

    UpdatePlan plan;
    plan.action = UpdatePlan::Action::copy;
    plan.writeMarkers = haveMarkers;
    plan.stereo = stereo;
    plan.bytesPerSample = l.bitsPerSample / 8u;
    plan.frameBytes = stereo ? 2 * plan.bytesPerSample : plan.bytesPerSample;

    // The division drops a sample that is only partly on disk: 3001 bytes at 3 bytes per sample
    // count as 1000.
    const auto countOf = [&] (const ParsedWav& parsed)
    { return (takeEnded ? usableAudioBytes (parsed) : presentAudioBytes (parsed)) / plan.bytesPerSample; };
    plan.leftFrames = countOf (l);
    plan.rightFrames = stereo ? countOf (r) : 0;
    plan.wanted = ! stereo ? plan.leftFrames
                : takeEnded ? std::max (plan.leftFrames, plan.rightFrames)
                            : std::min (plan.leftFrames, plan.rightFrames);

    const auto& f = seen.finished;
    const bool resume = target.framesDone != 0 && seen.finishedExists
                     && f.ok && f.dataOffset == l.dataOffset && f.channels == (stereo ? 2 : 1);
    plan.freshHeader = ! resume;
    // Equal counts stay a copy, from framesDone to the same frame; only a finished file that is
    // ahead gives upToDate.
    if (resume && plan.wanted < target.framesDone)
        plan.action = UpdatePlan::Action::upToDate;
    return plan;
}

JoinPlan planJoin (const std::string& leftName, const std::string& rightName, const ParsedWav& l, const ParsedWav& r)
{
    JoinPlan plan;
    if (! l.ok)
        plan.error = "cannot read " + leftName;
    else if (! r.ok)
        plan.error = "cannot read " + rightName;
    else if (l.channels != 1 || r.channels != 1 || l.sampleRate != r.sampleRate || l.bitsPerSample != r.bitsPerSample
             || l.formatTag != r.formatTag || ! l.hasReserve)
        plan.error = leftName + " and " + rightName + " do not match";
    if (! plan.error.empty())
        return plan;

    plan.ok = true;
    plan.bytesPerSample = l.bitsPerSample / 8u;
    plan.leftFrames = usableAudioBytes (l) / plan.bytesPerSample;
    plan.rightFrames = usableAudioBytes (r) / plan.bytesPerSample;
    plan.total = std::max (plan.leftFrames, plan.rightFrames);
    return plan;
}

bool joinedFileChecksOut (const ParsedWav& joined, std::uint64_t total, std::uint32_t n)
{
    // Rounds down to whole stereo frames. With n = 3 and total = 100, 600 to 605 bytes pass and
    // 606 does not.
    return joined.ok && joined.channels == 2 && usableAudioBytes (joined) / (2 * n) * (2 * n) == total * 2 * n;
}

std::optional<HalfNames> chooseHalves (const std::string& lineFile, bool directHalvesExist,
                                       const std::vector<std::string>& partsWavNames)
{
    const auto stem = trimEnd (lineFile, ".wav");
    if (directHalvesExist)
        return HalfNames { stem + " L.wav", stem + " R.wav" };

    const auto base = leadingNumberStripped (stem);
    std::vector<std::string> lefts, rights;
    for (const auto& name : partsWavNames)
    {
        // The index name and the entries both lose their number before the comparison, since each
        // half may carry its own. Two lefts such as "03 Main L" and "05 Main L" leave no single
        // choice and give none.
        const auto entryStem = leadingNumberStripped (fileStem (name));
        if (entryStem == base + " L")
            lefts.push_back (name);
        else if (entryStem == base + " R")
            rights.push_back (name);
    }
    if (lefts.size() != 1 || rights.size() != 1)
        return std::nullopt;
    return HalfNames { lefts.front(), rights.front() };
}

std::vector<std::size_t> listedPairs (const std::vector<MapLine>& lines, const std::vector<bool>& filePresent)
{
    std::vector<std::size_t> pairs;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    {
        // Both vectors are indexed by line. A match also skips the R line; for L, L, R the pair
        // starts at index 1, as the first L has no R directly after it.
        if (lines[i].stereo == "L" && lines[i + 1].stereo == "R" && filePresent[i] && filePresent[i + 1])
        {
            pairs.push_back (i);
            ++i;
        }
    }
    return pairs;
}

std::uint64_t spaceForPairs (const std::vector<std::size_t>& pairs, const std::vector<std::uint64_t>& fileSizes)
{
    std::uint64_t needed = 0;
    // fileSizes is indexed by index line, not by position within `pairs`.
    for (const auto i : pairs)
        needed += 2 * fileSizes[i];
    return needed;
}

bool roomForPairs (bool spaceKnown, std::uint64_t available, std::uint64_t needed)
{
    return ! spaceKnown || available >= needed + 67108864;
}

MapLine joinedLine (const MapLine& left, const MapLine& right)
{
    // Halves listed where they are kept, in ".parts", make a stereo file
    // that belongs in the take folder with the others.
    const auto file = left.file.rfind (".parts/", 0) == 0 ? left.file.substr (7) : left.file;
    const auto stem = trimEnd (file, ".wav");
    const auto trimmed = trimEnd (stem, " L");
    // Without an " L" to cut, the added " stereo" keeps the result from taking the left half's own
    // name.
    const auto stereoFile = (trimmed != stem ? trimmed : stem + " stereo") + ".wav";
    return { stereoFile, left.input + "," + right.input, trimEnd (left.name, " L"), "stereo" };
}

std::string joinFailureReport (const std::vector<std::string>& failures)
{
    if (failures.empty())
        return {};
    std::string report = "Some stereo files could not be made, so their left and right files are kept:";
    for (const auto& failure : failures)
        report += "\n" + failure;
    return report;
}

TrackMap withoutLines (const TrackMap& map, const std::vector<bool>& dropped)
{
    // `dropped` needs an entry for each line of the map; the kept lines stay in their order.
    TrackMap kept;
    kept.headers = map.headers;
    for (std::size_t i = 0; i < map.lines.size(); ++i)
        if (! dropped[i])
            kept.lines.push_back (map.lines[i]);
    return kept;
}
} // namespace halvo
