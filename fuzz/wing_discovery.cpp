// A reply to the WING discovery broadcast, from anyone on the network: a
// reply that is taken names a desk in well-formed text only, since its name
// and serial go to the panel, the settings and the desk memory's keys.

#include "fuzz/FuzzSupport.h"

#include "desk/WingDiscovery.h"
#include "reading/Utf8.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    cindral::wing::Console console;
    if (! cindral::wing::parseDiscoveryReply (reinterpret_cast<const char*> (data), (int) size, "127.0.0.1", console))
        return 0;

    for (const auto* text : { &console.ip, &console.name, &console.model, &console.serial, &console.firmware, &console.reportedIp })
        if (! cindral::reading::isCleanUtf8 (*text))
            std::abort();
    if (console.ip != "127.0.0.1")
        std::abort();   // the desk is always reached where the reply came from
    return 0;
}
