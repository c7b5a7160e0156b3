/*
 * Turns a path shown with U+FFFD back into the bytes on disk. It walks from the root one part at a
 * time: a part without U+FFFD is taken as it stands, any other is matched against a listing of the
 * folder resolved so far. A part without exactly one match ends the walk with an empty result.
 */
#include "reading/OutsideNames.h"

#include "reading/Utf8.h"

#include <dirent.h>
#include <sys/stat.h>

namespace cindral::reading
{
namespace
{
    constexpr const char* shownAsReplaced = "\xef\xbf\xbd";

    /** The one entry of `folder` (bytes) whose repaired name is `shown`; empty when none or several. */
    std::string entryShownAs (const std::string& folder, const std::string& shown)
    {
        std::string found;
        DIR* dir = ::opendir (folder.empty() ? "/" : folder.c_str());
        if (dir == nullptr)
            return {};
        int matches = 0;
        while (const auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);
            // Clean names are passed over, even one equal to `shown`: only a name the repair
            // changes can match.
            if (! isCleanUtf8 (name.data(), name.size()) && cleanUtf8 (name.data(), name.size()) == shown)
            {
                found = name;
                ++matches;
            }
        }
        ::closedir (dir);
        return matches == 1 ? found : std::string();
    }
} // namespace

std::string outsidePathOf (const juce::File& file)
{
    const auto shown = file.getFullPathName().toStdString();
    if (shown.find (shownAsReplaced) == std::string::npos || file.exists())
        return {};

    std::string path;
    size_t start = 1;   // past the leading "/": the path is absolute
    while (start <= shown.size())
    {
        // The last part has no '/' after it, so min ends it at the end of the text.
        const auto end = std::min (shown.find ('/', start), shown.size());
        auto part = shown.substr (start, end - start);
        if (part.find (shownAsReplaced) != std::string::npos)
        {
            part = entryShownAs (path, part);
            if (part.empty())
                return {};
        }
        path += "/" + part;
        start = end + 1;
    }

    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 ? path : std::string();
}
} // namespace cindral::reading
