// The body of POST "/api/action" as the remote server reads it, then the
// reply serialised the way the server sends a host's answer back.

#include "fuzz/FuzzSupport.h"

#include "reading/JsonText.h"
#include "remote/JsonShape.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto request = cindral::readActionBody (reinterpret_cast<const char*> (data), size);
    if (request.getDynamicObject() != nullptr || request.isArray())
    {
        // Whatever text came in, what goes back out must be JSON again.
        const auto written = cindral::reading::toJson (request);
        if (juce::JSON::parse (written).isVoid())
            __builtin_trap();
    }
    return 0;
}
