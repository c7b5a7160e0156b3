#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace cindral
{
/** One HTTP request as the remote server understands it. */
struct HttpRequest
{
    juce::String method;                             ///< upper case
    juce::String path;                               ///< without the query
    std::map<juce::String, juce::String> headers;    ///< lower-case names, trimmed values; the last of a repeated name
    std::vector<char> body;                          ///< raw bytes, never decoded as a C string

    /** The value of a header by its lower-case name, or empty. */
    juce::String header (const juce::String& lowerCaseName) const;
};

/** How reading a request from a connection ended. */
enum class HttpReadOutcome
{
    nothing,       ///< no complete head arrived in time or within the size limit: close without reply
    badLength,     ///< the head's Content-Length is not a number or can never fit the limit
    request        ///< a head arrived; the body is complete or what arrived before the time-out
};

struct HttpReadLimits
{
    int timeoutMs = 3000;       ///< for the whole request, head and body
    size_t maxBytes = 65535;    ///< more buffered than this without a head ends reading
};

struct HttpReadResult
{
    HttpReadOutcome outcome = HttpReadOutcome::nothing;
    HttpRequest request;
};

/** Reads one request, bounded in time and size so that a slow or hostile
    client cannot hold a worker for long. */
HttpReadResult readHttpRequest (juce::StreamingSocket& socket, const HttpReadLimits& limits);

/** Parses the head (the bytes before the blank line): request line and headers. */
HttpRequest parseHttpHead (const char* head, size_t size);

/** The Content-Length a head asks for (0 when it names none), or -1 when the
    value is not a plain non-negative number. Values beyond 64 bits come back
    as INT64_MAX, which no limit admits. */
std::int64_t contentLengthOf (const char* head, size_t size);
} // namespace cindral
