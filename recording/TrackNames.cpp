/*
 * Turns the sources of a take into file names, a plan of the files to make, a tab-separated index
 * of them, and a CSV of markers. The plan names files by position and tag, and its index lines use
 * the same text cleaning as the index writer. Reading the index drops lines whose file name would
 * lead out of the take folder. Rewriting it goes through a temporary file first and over the old
 * text only when that fails. Markers are written with both a readable time and an exact frame, and
 * only the frame is read back.
 */
#include "recording/TrackNames.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace halvo
{
namespace
{
// In UTF-8 each byte after the first of a character has the top bits 10, so a cut in front of such
// a byte would split a character.
bool isContinuationByte (unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// Inputs count from 0 in the code and from 1 in the index: input 2 gives "3". A negative input, or
// one at or beyond mainMixSlot, gives "0".
std::string inputText (int input, int mainMixSlot)
{
    return input >= 0 && input < mainMixSlot ? std::to_string (input + 1) : std::string ("0");
}

std::string stemOf (const std::string& fileName)
{
    return trimEnd (fileName, ".wav");
}

// "01 Keys L.wav" becomes "01 Keys.wav". A stem without " L" at its end, for instance because the
// length limit cut it off, gets " stereo" added, so the joined file still has a name different
// from its left half.
std::string pairFileName (const std::string& leftFile)
{
    const auto stem = stemOf (leftFile);
    const auto trimmed = trimEnd (stem, " L");
    return (trimmed != stem ? trimmed : stem + " stereo") + ".wav";
}

// Drops the last two bytes without looking at them, so it expects a name ending in a space and a
// side letter. Names under three bytes are kept whole, as nothing would be left of them.
std::string pairName (const std::string& leftName)
{
    return leftName.size() >= 3 ? leftName.substr (0, leftName.size() - 2) : leftName;
}
} // namespace

std::string trackFileName (int number, int trackCount, const std::string& name)
{
    std::string cleaned;
    for (const char ch : name)
    {
        const auto c = (unsigned char) ch;
        // Skipping control characters first also keeps a zero byte from strchr, which would match
        // it against the end of the list.
        if (c < 32)
            continue;
        cleaned += std::strchr ("\"*/:<>?\\|", ch) != nullptr ? '-' : ch;
    }
    // Both ends are trimmed before the length is measured, so a name of only dots and spaces ends
    // up empty and gets the "Track" name below.
    while (! cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' '))
        cleaned.pop_back();
    const auto start = cleaned.find_first_not_of (' ');
    cleaned.erase (0, start == std::string::npos ? cleaned.size() : start);

    if (cleaned.size() > 80)
    {
        // Never split a UTF-8 character: back off to the start of the one
        // that the 80th byte falls into.
        std::size_t cut = 80;
        // If a two-byte character sits at indexes 79 and 80, cut moves from 80 to 79 and the whole
        // character is dropped.
        while (cut > 0 && isContinuationByte ((unsigned char) cleaned[cut]))
            --cut;
        cleaned.resize (cut);
    }
    if (cleaned.empty())
        cleaned = "Track " + std::to_string (number);

    char digits[32];
    // Zero padding keeps files in track order when sorted by name: track 7 is "07" among 12 tracks
    // and "007" among 120.
    std::snprintf (digits, sizeof digits, "%0*d", trackCount >= 100 ? 3 : 2, number);
    return std::string (digits) + " " + cleaned + ".wav";
}

// The text must be longer than the suffix, so a name that is nothing but the suffix comes back
// unchanged instead of empty.
std::string trimEnd (const std::string& text, const std::string& suffix)
{
    if (text.size() > suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0)
        return text.substr (0, text.size() - suffix.size());
    return text;
}

// Returns a reference to one shared string, so assigning to it changes which index file later
// reads and rewrites use.
std::string& trackMapFileName()
{
    static std::string name = "Ostrelle Tracks.txt";
    return name;
}

const char* trackMapHeader()
{
    return "# Pondera recording: file<TAB>input (1-based, 0 = Main mix; \"3,4\" a stereo file)<TAB>name<TAB>stereo";
}

// A tab or line break inside a field would split an index line, so each control byte becomes a
// space. Bytes above 127 stay, which leaves UTF-8 text intact.
std::string withoutControlCharacters (const std::string& text)
{
    std::string out = text;
    for (auto& ch : out)
        if ((unsigned char) ch < 32 || ch == 127)
            ch = ' ';
    return out;
}

// Accepts a bare file name, or one directly inside ".parts/". The prefix is taken off once, so
// ".parts/../x.wav" still holds a slash and is refused, as is ".parts/..".
bool isPlainTakeFileName (const std::string& file)
{
    std::string name = file;
    if (name.rfind (".parts/", 0) == 0)
        name.erase (0, 7);
    return ! name.empty() && name != "." && name != ".."
        && name.find ('/') == std::string::npos
        && name.find ('\0') == std::string::npos;
}

// A missing index gives an empty map. Lines starting with '#' are kept as headers so that a
// rewrite carries them over, but they all move above the file lines.
TrackMap readTrackMap (const std::filesystem::path& folder)
{
    TrackMap map;
    std::ifstream in (folder / trackMapFileName(), std::ios::binary);
    std::string line;
    while (in && std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] == '#')
        {
            map.headers.push_back (line);
            continue;
        }

        const auto tab1 = line.find ('\t');
        // A line needs a file and something after the first tab; name and stereo may be absent and
        // then stay empty.
        if (tab1 == std::string::npos || tab1 + 1 >= line.size())
            continue;
        MapLine entry;
        entry.file = line.substr (0, tab1);
        const auto tab2 = line.find ('\t', tab1 + 1);
        entry.input = line.substr (tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
        if (tab2 != std::string::npos)
        {
            const auto tab3 = line.find ('\t', tab2 + 1);
            entry.name = line.substr (tab2 + 1, tab3 == std::string::npos ? std::string::npos : tab3 - tab2 - 1);
            // Everything after the third tab goes into stereo, including further tabs.
            if (tab3 != std::string::npos)
                entry.stereo = line.substr (tab3 + 1);
        }
        if (isPlainTakeFileName (entry.file))
            map.lines.push_back (std::move (entry));
    }
    return map;
}

namespace
{
std::string trackMapText (const TrackMap& map)
{
    std::string text;
    for (const auto& header : map.headers)
        text += header + '\n';
    for (const auto& line : map.lines)
    {
        text += withoutControlCharacters (line.file) + '\t' + withoutControlCharacters (line.input)
              + '\t' + withoutControlCharacters (line.name);
        if (! line.stereo.empty())
            text += '\t' + withoutControlCharacters (line.stereo);
        text += '\n';
    }
    return text;
}

/** Writes `text` over the start of an open file and cuts it there. */
bool overwrite (std::FILE* file, const std::string& text)
{
    return std::fseek (file, 0, SEEK_SET) == 0
        && (text.empty() || std::fwrite (text.data(), 1, text.size(), file) == text.size())
        && std::fflush (file) == 0
        && ::ftruncate (::fileno (file), (off_t) text.size()) == 0
        && ::fsync (::fileno (file)) == 0;
}

/** Rewrites an index where it lies, in the room it already takes on the
    drive; when that fails, puts its old text back. */
void rewriteInPlace (const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return;
    // The old text is held in memory before the file is opened for writing, as it is the only copy
    // to go back to.
    const std::string old ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    in.close();
    // "rb+" opens the file without emptying it; "wb" would discard the old text and give up its
    // room at once.
    std::FILE* file = std::fopen (path.c_str(), "rb+");
    if (file == nullptr)
        return;
    if (! overwrite (file, text))
        overwrite (file, old);
    std::fclose (file);
}
} // namespace

bool writeTrackMapFile (const std::filesystem::path& path, const TrackMap& map)
{
    const auto text = trackMapText (map);
    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = text.empty() || std::fwrite (text.data(), 1, text.size(), file) == text.size();
    // The flush and the close stand before "&& ok" so that they run even after a failed write; the
    // file is closed on every path, and a late write error still gives false.
    ok = std::fflush (file) == 0 && ok;
    return std::fclose (file) == 0 && ok;
}

// The new index is complete before the rename puts it in the old one's place, so a failed write
// leaves the old index whole. Nothing is returned, so a caller does not learn whether either way
// worked.
void rewriteTrackMap (const std::filesystem::path& folder, const TrackMap& map)
{
    const auto target = folder / trackMapFileName();
    auto temporary = target;
    temporary += ".part";
    std::error_code ec;
    if (writeTrackMapFile (temporary, map))
    {
        std::filesystem::rename (temporary, target, ec);
        if (! ec)
            return;
    }
    std::filesystem::remove (temporary, ec);
    // A full drive has no room for a second copy; the index must not be
    // left naming files that are not there.
    rewriteInPlace (target, trackMapText (map));
}

// Tenths are cut off, not rounded. Frame 158760 at 44100 is 3 seconds with 26460 frames over, and
// 264600 / 44100 gives 6, so the text is "0:00:03.6".
std::string markerTimeText (std::uint64_t frame, double sampleRate)
{
    const auto rate = (std::uint64_t) std::llround (sampleRate);
    if (sampleRate <= 0 || rate == 0)
        return "0:00:00.0";

    // Whole numbers throughout: a double position can land a hair below a
    // whole tenth and print the tenth before it.
    const auto seconds = frame / rate;
    const auto tenths = (frame % rate) * 10 / rate;
    char text[64];
    std::snprintf (text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%" PRIu64,
                   seconds / 3600, seconds / 60 % 60, seconds % 60, tenths);
    return text;
}

void writeMarkersCsv (const std::filesystem::path& folder, const std::vector<Marker>& markers, double sampleRate)
{
    std::ofstream out (folder / "Markers.csv", std::ios::binary | std::ios::trunc);
    out << "Marker,Time,Samples\n";
    for (const auto& marker : markers)
    {
        std::string quoted;
        // Line breaks become spaces because the reader takes one line per marker, and quotes are
        // doubled so that it can tell them from the closing one.
        for (const char ch : withoutControlCharacters (marker.name))
        {
            quoted += ch;
            if (ch == '"')
                quoted += '"';
        }
        out << '"' << quoted << "\"," << markerTimeText (marker.frame, sampleRate) << ',' << marker.frame << '\n';
    }
}

// Returns the markers that can be read and skips damaged lines. The first line is dropped as the
// heading whatever it holds.
std::vector<Marker> readMarkersCsv (const std::filesystem::path& file)
{
    std::vector<Marker> markers;
    std::ifstream in (file, std::ios::binary);
    std::string line;
    bool first = true;
    while (in && std::getline (in, line))
    {
        if (first)
        {
            first = false;
            continue;
        }
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() <= 2 || line[0] != '"')
            continue;

        std::string name;
        std::size_t i = 1;
        for (; i < line.size(); ++i)
        {
            if (line[i] == '"')
            {
                // Two quotes in a row stand for one in the name; a single one ends it.
                if (i + 1 < line.size() && line[i + 1] == '"')
                {
                    name += '"';
                    ++i;
                    continue;
                }
                break;
            }
            name += line[i];
        }
        const auto closing = i;
        // The frame is the last field, so searching from the end passes over the time. If the last
        // comma lies inside the name, or no closing quote was found, it comes before closing and
        // the line is skipped.
        const auto comma = line.rfind (',');
        if (comma == std::string::npos || comma < closing)
            continue;

        const auto digits = line.substr (comma + 1);
        // strtoull would also take leading spaces and a sign, so only plain digits get through.
        if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string::npos)
            continue;
        // strtoull reports a number that is too large through errno and does not clear it on
        // success, so it is reset first.
        errno = 0;
        const auto frame = std::strtoull (digits.c_str(), nullptr, 10);
        if (errno != 0)
            continue;
        markers.push_back ({ (std::uint64_t) frame, name });
    }
    return markers;
}

// Sources "Keys L", "Keys R" and "Vox", tagged L, R and untagged, record to ".parts/01 Keys
// L.wav", ".parts/02 Keys R.wav" and "03 Vox.wav". The targets are "01 Keys.wav" and "03 Vox.wav".
// inputs, trackNames and fileNames have one entry per source; targets and lines have one per
// finished file.
TakePlan planTake (const std::filesystem::path& folder, const std::vector<TakeSource>& sources, int mainMixSlot)
{
    TakePlan plan;
    const int count = (int) sources.size();
    std::vector<std::string> ownFiles;
    // All names are settled before pairing, since a left half needs the file of the source after
    // it.
    for (int k = 0; k < count; ++k)
    {
        const auto& source = sources[(std::size_t) k];
        const bool half = source.tag == "L" || source.tag == "R";
        const auto file = (half ? std::string (".parts/") : std::string()) + trackFileName (k + 1, count, source.name);
        ownFiles.push_back (file);
        plan.inputs.push_back (source.input);
        plan.trackNames.push_back (source.name);
        plan.fileNames.push_back (file);
    }

    for (int k = 0; k < count; ++k)
    {
        const auto& source = sources[(std::size_t) k];
        const auto index = (std::size_t) k;
        // Only neighbours pair up, left first. With tags L, L, R the first L stays alone and the
        // other two are joined.
        const bool pairsWithNext = source.tag == "L" && k + 1 < count && sources[index + 1].tag == "R";
        const bool rightOfPair = source.tag == "R" && k > 0 && sources[index - 1].tag == "L";
        if (rightOfPair)
            continue;

        if (pairsWithNext)
        {
            const auto& right = sources[index + 1];
            const auto fileName = pairFileName (trackFileName (k + 1, count, source.name));
            const auto name = pairName (source.name);
            SaveTarget target;
            target.finalPath = folder / fileName;
            target.leftPath = folder / ownFiles[index];
            target.rightPath = folder / ownFiles[index + 1];
            target.name = name;
            plan.targets.push_back (target);
            plan.lines.push_back ({ fileName,
                                    inputText (source.input, mainMixSlot) + "," + inputText (right.input, mainMixSlot),
                                    withoutControlCharacters (name), "stereo" });
            continue;
        }

        // A mono track; a half left without its partner is kept as one too.
        SaveTarget target;
        // The recorded file is itself the finished one, so both paths are equal and rightPath is
        // not set. A lone half therefore stays in ".parts/", and its index line says so.
        target.finalPath = folder / ownFiles[index];
        target.leftPath = target.finalPath;
        target.name = source.name;
        plan.targets.push_back (target);
        plan.lines.push_back ({ ownFiles[index], inputText (source.input, mainMixSlot),
                                withoutControlCharacters (source.name), {} });
    }
    return plan;
}
} // namespace halvo
