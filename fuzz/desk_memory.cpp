// A desk's original routing as the settings hold it: read back by the desk
// memory (the panel, the quick switch, the remote and the volunteer view
// ask it), then handed to both desk families' planners the way the panel
// and the quick switch use it.

#include "fuzz/FuzzSupport.h"

#include "desk/DeskMemory.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Any bytes, kept as they came (as a settings file damaged or written
    // by anyone hands them over): the reader must refuse what is not clean
    // before JUCE's string functions walk it.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (juce::File(), options);

    for (const auto* family : { "WING", "X32" })
    {
        const auto driver = cindral::remote::make (family);
        const auto prefix = driver->settingsPrefix();
        settings.setValue ("remote.family", family);
        settings.setValue (prefix + ".serial", "S1");
        settings.setValue (cindral::deskmemory::originalKey (prefix, "S1"), text);

        const auto saved = cindral::deskmemory::loadOriginal (settings, prefix, "S1");
        (void) cindral::deskmemory::isSetUp (settings);
        if (! saved.tree.isValid())
            continue;

        const auto& original = saved.tree;
        juce::StringArray notes;
        (void) driver->isSwitchedThrough (original);
        (void) driver->suggestedLast (original);
        (void) driver->strips (original, notes);
        (void) driver->names (original);
        (void) driver->planSwitch (original, driver->numChannels(), true);
        (void) driver->planRestore (original, original);
        (void) driver->planRestore (original, juce::ValueTree ("Nothing"));
        (void) driver->planThrough (original, driver->numChannels());
        (void) cindral::deskmemory::listensToComputer (*driver, original);
    }
    return 0;
}
