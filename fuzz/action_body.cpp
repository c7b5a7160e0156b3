// The body of POST "/api/action" as the remote server reads it, then the
// reply serialised the way the server sends a host's answer back.

#include "fuzz/FuzzSupport.h"

#include "reading/JsonText.h"
#include "reading/Reading.h"
#include "remote/JsonShape.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (size > cindral::reading::limits::actionBody.maxBytes
        || ! cindral::jsonNestingWithin (text, size, cindral::reading::limits::actionBody.maxDepth))
        return 0;

    const auto request = cindral::reading::jsonFromBytes (text, size, cindral::reading::limits::actionBody).value;
    if (request.getDynamicObject() != nullptr || request.isArray())
    {
        // Whatever text came in, what goes back out must be JSON again.
        const auto written = cindral::reading::toJson (request);
        if (juce::JSON::parse (written).isVoid())
            __builtin_trap();
    }
    return 0;
}
