// "privacy.json" in the maker's support folder, shared with every product
// of the maker: read as each start-up and sender tick reads it, and
// rewritten as an answer in the privacy card rewrites it.

#include "fuzz/FuzzSupport.h"

#include "telemetry/Consent.h"
#include "telemetry/Paths.h"

#include <mutex>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::scratch();   // points the support folder at the scratch folder
    const auto file = halvo::telemetry::consentFile();
    file.replaceWithData (data, size);

    const auto consent = halvo::telemetry::readConsent();
    {
        const std::lock_guard<std::mutex> guard (halvo::telemetry::detail::fileLock());
        halvo::telemetry::detail::writeFile (consent.usage, consent.crash, consent.answered, false);
    }
    (void) halvo::telemetry::readConsent();
    return 0;
}
