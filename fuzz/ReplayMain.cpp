// Replays stored inputs through a fuzz target in an ordinary build, so that
// every test run (not only the clang fuzzing builds) feeds the readers the
// hostile files that once broke them. Each argument is a file; a crash or an
// endless loop fails the test through CTest's own timeout.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        ++replayed;
    }
    std::printf ("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 2;
}
