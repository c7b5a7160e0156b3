// A track file as the recorder finds it after a crash or on a USB stick:
// its header parsed.

#include "fuzz/FuzzSupport.h"

#include "recording/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = fuzz_support::writeScratch ("take.wav", data, size);
    const std::filesystem::path path (file.getFullPathName().toStdString());
    (void) halvo::parseWav (path);
    return 0;
}
