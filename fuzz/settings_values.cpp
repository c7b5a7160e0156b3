// The user settings while the application runs: keys and values from
// outside (a session's file name from another system, a desk's name, a
// plug-in's name) set as the raw bytes they arrive as, then saved. The file
// this run wrote must read at the next start with every value it saved.
// Input: key, value, key, value... separated by zero bytes. Keys are built
// by the code from text already checked where it came in (a desk's serial,
// say): JUCE's own setValue copies a key by counting its characters, which
// raw bytes overflow before any guard of ours could see them.

#include "fuzz/FuzzSupport.h"

#include "app/core/Settings.h"
#include "reading/Utf8.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::needMessageManager();
    const auto file = fuzz_support::scratch().getChildFile ("Values.settings");
    file.deleteFile();

    std::vector<juce::String> parts;
    const auto* text = reinterpret_cast<const char*> (data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || text[i] == 0)
        {
            parts.push_back (juce::String::fromUTF8 (text + start, (int) (i - start)));
            start = i + 1;
        }

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;

    int saved = 0;
    {
        cindral::shell::GuardedPropertiesFile settings (file, options);
        settings.setValue ("skin", 3);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            if (const auto key = cindral::reading::cleanText (parts[i]); key.isNotEmpty())
                settings.setValue (key, parts[i + 1]);

        // Whatever came in, what the settings hold is well formed.
        const auto& all = settings.getAllProperties();
        for (int i = 0; i < all.size(); ++i)
            if (! cindral::reading::isCleanUtf8 (all.getAllKeys()[i]) || ! cindral::reading::isCleanUtf8 (all.getAllValues()[i]))
                std::abort();
        saved = all.size();
        if (! settings.save())
            return 0;
    }

    if (! cindral::shell::settingsFileReadable (file))
        std::abort();   // the next start would throw the whole file away
    juce::File kept;
    if (! cindral::shell::prepareSettingsFile (file, &kept) || kept != juce::File())
        std::abort();   // the next start would find something to repair in what this run wrote
    cindral::shell::GuardedPropertiesFile again (file, options);
    again.dropUnsafeValues();
    if (again.getAllProperties().size() != saved || again.getIntValue ("skin") != 3)
        std::abort();   // a value saved was lost on the way back
    return 0;
}
