#include "telemetry/Upload.h"

#include <mutex>

namespace halvo::telemetry::detail
{
namespace
{
    struct InFlight
    {
        std::mutex lock;
        juce::WebInputStream* stream = nullptr;
    };

    InFlight& inFlight()
    {
        static InFlight instance;
        return instance;
    }

    /** Makes a stream reachable by cancelUpload() for as long as it exists. */
    class Registration
    {
    public:
        explicit Registration (juce::WebInputStream& stream)
        {
            const std::lock_guard<std::mutex> guard (inFlight().lock);
            // Checked under the lock that cancelUpload() takes, so a stop that
            // comes just before this point is never missed.
            if (juce::Thread::currentThreadShouldExit())
                return;

            inFlight().stream = &stream;
            registered = true;
        }

        ~Registration()
        {
            const std::lock_guard<std::mutex> guard (inFlight().lock);
            if (registered)
                inFlight().stream = nullptr;
        }

        bool isRegistered() const noexcept { return registered; }

    private:
        bool registered = false;
    };
} // namespace

int postJson (const juce::String& address, const juce::String& body, int timeoutMs)
{
    // Parsing would re-encode the query ("r=telemetry/batch"); the address is
    // sent exactly as configured.
    const auto url = juce::URL::createWithoutParsing (address).withPOSTData (body);

    juce::WebInputStream stream (url, true);
    stream.withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json")
          .withConnectionTimeout (timeoutMs);

    const Registration registration (stream);
    if (! registration.isRegistered())
        return 0;

    if (! stream.connect (nullptr))
        return 0;

    const int status = stream.getStatusCode();

    char discard[4096];
    while (! stream.isExhausted())
        if (stream.read (discard, (int) sizeof (discard)) <= 0)
            break;

    return juce::jmax (0, status);
}

void cancelUpload()
{
    const std::lock_guard<std::mutex> guard (inFlight().lock);
    if (inFlight().stream != nullptr)
        inFlight().stream->cancel();
}
} // namespace halvo::telemetry::detail

