// A stored plug-in state or other base64 attribute, as sessions, scenes,
// presets and the sandbox's replies carry it. A decoded state never claims
// more than its text carries, and a state that decodes re-encodes the same.

#include "fuzz/FuzzSupport.h"

#include "reading/StateText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::String text;
    if (! fuzz_support::asText (data, size, text))
        return 0;

    const auto decoded = cindral::reading::decodeState (text);
    if (decoded.damaged && ! decoded.bytes.isEmpty())
        std::abort();
    if (decoded.bytes.getSize() > (size_t) text.length())
        std::abort();

    if (! decoded.bytes.isEmpty())
    {
        const auto again = cindral::reading::decodeState (decoded.bytes.toBase64Encoding());
        if (again.damaged || again.bytes != decoded.bytes)
            std::abort();
    }
    return 0;
}
