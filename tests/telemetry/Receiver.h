#pragma once

#include "platform/ChildProcess.h"

#include <juce_core/juce_core.h>

namespace telemetry_testing
{
/** One request as the receiver saw it. */
struct Request
{
    juce::String method, path, body;
    juce::StringArray headerLines;   ///< "Name: value", in the order sent
    juce::var json() const { return juce::JSON::parse (body); }
};

/** A real HTTP server on 127.0.0.1 in a python3 child process that answers
    as scripted: "200", "500", "never" or "gate" (see receiver.py). */
class Receiver
{
public:
    explicit Receiver (const juce::String& mode);
    ~Receiver();

    bool isReady() const { return port > 0; }

    /** The base address to configure: ends in "/api/index.php?r=". */
    juce::String baseAddress() const;

    std::vector<Request> requests() const;

    /** Waits until at least count requests arrived. */
    bool waitForRequests (int count, int timeoutMs) const;

    /** Lets a "gate" receiver answer. */
    void release();

private:
    juce::File folder, log;
    platform::ChildProcess child;
    int port = 0;
};

/** A base address on 127.0.0.1 where nothing listens, so connecting is refused. */
juce::String refusingAddress();
} // namespace telemetry_testing
