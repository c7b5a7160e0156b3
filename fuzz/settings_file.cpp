// The user settings file as the application opens it at start: checked by
// the guarded reader, then (when it passes) opened by JUCE's properties
// reader and saved again, which hands every value to JUCE's XML parser. What
// this run saves must pass the check at the next start.

#include "fuzz/FuzzSupport.h"

#include "app/core/Settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::needMessageManager();
    const auto file = fuzz_support::writeScratch ("Fuzz.settings", data, size);
    if (! cindral::shell::settingsFileReadable (file))
        return 0;

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    cindral::shell::GuardedPropertiesFile settings (file, options);
    settings.dropUnsafeValues();
    (void) settings.getXmlValue ("pluginList");
    (void) settings.getXmlValue ("audioDevice");

    settings.setNeedsToBeSaved (true);
    if (settings.save() && ! cindral::shell::settingsFileReadable (file))
        std::abort();  // a file this run wrote would be thrown aside at the next start
    return 0;
}
