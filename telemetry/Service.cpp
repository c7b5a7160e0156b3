/*
 * Process-wide upload settings, kept so that one thread can change them while another reads them.
 * The address is a string and needs the mutex; the time-out is a single atomic number.
 */
#include "telemetry/Service.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace halvo::telemetry
{
namespace
{
    struct Settings
    {
        std::mutex lock;
        juce::String address { defaultServiceAddress };
        std::atomic<int> timeoutMs { defaultUploadTimeoutMs };
    };

    Settings& settings()
    {
        static Settings instance;
        return instance;
    }
} // namespace

juce::String serviceAddress()
{
    // The environment wins over setServiceAddress(), even when that is called later.
    if (const char* value = std::getenv ("HALVO_CONNECT_SERVER"); value != nullptr && *value != 0)
        return juce::String::fromUTF8 (value);

    const std::lock_guard<std::mutex> guard (settings().lock);
    return settings().address;
}

void setServiceAddress (const juce::String& baseAddress)
{
    const std::lock_guard<std::mutex> guard (settings().lock);
    settings().address = baseAddress.isEmpty() ? juce::String (defaultServiceAddress) : baseAddress;
}

int uploadTimeoutMs()                      { return settings().timeoutMs.load(); }
// Zero and negative values become 1, so uploadTimeoutMs() stays positive.
void setUploadTimeoutMs (int milliseconds) { settings().timeoutMs.store (juce::jmax (1, milliseconds)); }
} // namespace halvo::telemetry
