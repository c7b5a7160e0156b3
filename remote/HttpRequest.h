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

struct HttpReadResult
{
    HttpReadOutcome outcome = HttpReadOutcome::nothing;
    HttpRequest request;
};

/** Gathers one request from the bytes of a connection as they arrive, so that
    the server can wait for many slow clients at once without giving any of
    them a thread. Bounded in size: more than maxBytes without a head, or a
    Content-Length that can never fit, ends reading. */
class HttpRequestReader
{
public:
    explicit HttpRequestReader (size_t maxBytes = 65535) : limit (maxBytes) {}

    enum class Progress
    {
        more,       ///< keep reading
        complete    ///< nothing more is wanted: take the result
    };

    /** Adds bytes just read. */
    Progress add (const char* data, size_t size);

    /** The request as far as it arrived. Called when add says complete, or
        when reading gives up (time-out, the client closed): a head without
        all of its body is a request with the body that came. */
    HttpReadResult result() const;

    bool hasHead() const noexcept { return headEnd != notFound; }

private:
    static constexpr size_t notFound = (size_t) -1;

    size_t limit;
    std::vector<char> buffer;
    size_t headEnd = notFound;
    size_t expected = notFound;
    bool badLength = false;
};

/** Parses the head (the bytes before the blank line): request line and headers. */
HttpRequest parseHttpHead (const char* head, size_t size);

/** The Content-Length a head asks for (0 when it names none), or -1 when the
    value is not a plain non-negative number or the head names it twice. Values beyond 64 bits come back
    as INT64_MAX, which no limit admits. */
std::int64_t contentLengthOf (const char* head, size_t size);
} // namespace cindral
