/*
 * Runs a python3 script as a local HTTP server and lets tests see what it received. The two sides
 * talk through files in a temporary folder: the script writes its port to one and a line of JSON
 * for each request to another, and release creates a third. The constructor waits for the port
 * file, so isReady is worth checking before the address is used.
 */
#include "Receiver.h"

#include "tests/common/TestSupport.h"

namespace telemetry_testing
{
Receiver::Receiver (const juce::String& mode)
{
    folder = testing_support::makeTempFolder ("receiver");
    log = folder.getChildFile ("requests.jsonl");
    const auto ready = folder.getChildFile ("port");
    const auto script = juce::File (PONDERA_SOURCE_DIR).getChildFile ("tests/telemetry/receiver.py");

    // Leaving here keeps port at 0, which isReady reports as not ready.
    if (! child.start ({ "/usr/bin/python3", script.getFullPathName(), mode,
                         ready.getFullPathName(), log.getFullPathName() }))
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // Waits up to ten seconds, but gives up early if the script has ended.
    while (! ready.existsAsFile() && juce::Time::getMillisecondCounter() < deadline && child.isRunning())
        juce::Thread::sleep (5);

    port = ready.loadFileAsString().trim().getIntValue();
}

Receiver::~Receiver()
{
    child.kill();
}

juce::String Receiver::baseAddress() const
{
    return "http://127.0.0.1:" + juce::String (port) + "/api/index.php?r=";
}

std::vector<Request> Receiver::requests() const
{
    std::vector<Request> result;
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());

    for (const auto& line : lines)
    {
        const auto record = juce::JSON::parse (line);
        // A line caught half-written does not parse to an object; it is skipped now and read whole
        // by a later call.
        if (! record.isObject())
            continue;

        Request request;
        request.method = record["method"].toString();
        request.path = record["path"].toString();
        request.body = record["body"].toString();
        // Headers come as pairs in a list, which keeps their order and any repeats.
        if (auto* headers = record["headers"].getArray())
            for (const auto& header : *headers)
                request.headerLines.add (header[0].toString() + ": " + header[1].toString());
        result.push_back (request);
    }

    return result;
}

bool Receiver::waitForRequests (int count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while ((int) requests().size() < count)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void Receiver::release()
{
    log.getSiblingFile (log.getFileName() + ".release").create();
}

juce::String refusingAddress()
{
    // Take a free port from the system and give it back: nothing listens there.
    juce::StreamingSocket socket;
    // Port 0 lets the system choose a free one.
    socket.createListener (0, "127.0.0.1");
    const int port = socket.getBoundPort();
    socket.close();
    return "http://127.0.0.1:" + juce::String (port) + "/api/index.php?r=";
}
} // namespace telemetry_testing
