/*
 * Checks JSON documents by writing each to its own file in a temporary folder and running one
 * Python process over them. The script prints one line per file in argument order, and check
 * returns those lines, so results match documents by index. Callers must compare the sizes first,
 * since the list stays empty when Python does not start.
 */
#include "tests/reading/StrictJson.h"

#include <sstream>

namespace strict_json
{
namespace
{
    // Line breaks in an error message become spaces, because a second line would shift the results
    // after it.
    const char* const script = R"PY(
import json, sys

def refuse(word):
    raise ValueError('bare word ' + word)

def strings(value, out):
    if isinstance(value, str):
        out.append(' '.join('%x' % ord(c) for c in value))
    elif isinstance(value, list):
        for item in value:
            strings(item, out)
    elif isinstance(value, dict):
        for key, item in value.items():
            strings(key, out)
            strings(item, out)

for path in sys.argv[1:]:
    try:
        text = open(path, 'rb').read().decode('utf-8', 'strict')
        found = []
        strings(json.loads(text, strict=True, parse_constant=refuse), found)
        print('ok ' + ' | '.join(found))
    except Exception as error:
        print('bad ' + str(error).replace('\n', ' '))
)PY";
}

std::string codePoints (const juce::String& text)
{
    std::ostringstream out;
    bool first = true;
    // Walks characters, not bytes: "a" followed by U+FFFD gives "61 fffd".
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        out << (first ? "" : " ") << std::hex << (unsigned) p.getAndAdvance();
        first = false;
    }
    return out.str();
}

std::vector<std::string> check (const std::vector<juce::String>& documents)
{
    // An unused name, so the recursive delete at the end takes nothing that was there before.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("strict-json", "", false);
    folder.createDirectory();

    juce::StringArray command { "/usr/bin/python3", "-c", script };
    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto file = folder.getChildFile (juce::String ((int) i) + ".json");
        file.replaceWithData (documents[i].toRawUTF8(), documents[i].getNumBytesAsUTF8());
        command.add (file.getFullPathName());
    }

    juce::ChildProcess python;
    std::vector<std::string> results;
    if (python.start (command))
    {
        // Read before waiting: a full pipe would block Python.
        const auto output = python.readAllProcessOutput();
        python.waitForProcessToFinish (60000);
        for (const auto& line : juce::StringArray::fromLines (output.trimEnd()))
            results.push_back (line.toStdString());
    }
    folder.deleteRecursively();
    return results;
}
} // namespace strict_json
