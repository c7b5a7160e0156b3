// The user settings file as the application opens it at start: repaired
// where damaged and checked by the guarded reader value by value, then opened by JUCE's properties
// reader and saved again, which hands every value to JUCE's XML parser. What
// this run saves must pass the check at the next start.

#include "fuzz/FuzzSupport.h"

#include "app/core/Settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::needMessageManager();
    const auto file = fuzz_support::writeScratch ("Fuzz.settings", data, size);
    // As at start: values that do not read are left out and the rest is
    // written back; only a file that does not parse at all goes no further.
    juce::File kept;
    const bool prepared = cindral::shell::prepareSettingsFile (file, &kept);
    kept.deleteFile();   // the file as it was, kept beside a repaired one
    if (! prepared)
        return 0;
    if (! cindral::shell::settingsFileReadable (file))
        std::abort();   // what reaches JUCE's reader must have passed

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
