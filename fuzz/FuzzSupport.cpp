/*
 * Gives fuzz targets a temporary folder per process, files in it, checked text and a message
 * manager. Folder and manager are made on first use and kept in function statics. The environment
 * variable is set when scratch first runs, so that call must come before code that reads it.
 */
#include "fuzz/FuzzSupport.h"

#include "reading/Utf8.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace fuzz_support
{
juce::File scratch()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("pondera-fuzz-" + juce::String ((int) getpid()));
        f.createDirectory();
        setenv ("HALVO_AUDIO_SUPPORT_DIR", f.getFullPathName().toRawUTF8(), 1);
        // atexit takes a plain function pointer, so the lambda cannot capture f and builds the
        // path again.
        std::atexit ([] { juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("pondera-fuzz-" + juce::String ((int) getpid()))
                              .deleteRecursively(); });
        return f;
    }();
    return folder;
}

juce::File writeScratch (const juce::String& name, const std::uint8_t* data, size_t size)
{
    auto file = scratch().getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

bool asText (const std::uint8_t* data, size_t size, juce::String& text)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    // Refused bytes leave text as it was.
    if (! cindral::reading::isCleanUtf8 (chars, size))
        return false;
    text = juce::String::fromUTF8 (chars, (int) size);
    return true;
}

void needMessageManager()
{
    static auto* manager = juce::MessageManager::getInstance();
    (void) manager;
}
} // namespace fuzz_support
