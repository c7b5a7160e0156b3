// A ".halvochain" file in the shared preset folder: read as the preset list
// reads it, then its plug-in entries with their states as loading reads them.

#include "fuzz/FuzzSupport.h"

#include "model/ChainPresets.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = fuzz_support::writeScratch ("Fuzz.halvochain", data, size);

    std::unique_ptr<juce::XmlElement> root;
    if (cindral::chainpresets::read (file, &root).has_value() && root != nullptr)
        (void) cindral::chainpresets::entriesOf (*root);
    return 0;
}
