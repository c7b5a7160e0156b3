#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace cindral
{
/** One reply of the remote server. Every reply closes the connection. */
struct HttpResponse
{
    int status = 200;
    juce::String contentType { "application/json" };
    juce::String body;
};

/** "OK", "Unauthorized", "Not Found", "Too Many Requests", else "Error". */
const char* httpReasonPhrase (int status) noexcept;

/** {"ok": false, "message": ...} on one line. */
juce::String jsonErrorBody (const juce::String& message);

/** A response with the given status and a JSON error body. */
HttpResponse jsonError (int status, const juce::String& message);

/** The status line and headers, up to and including the blank line. */
std::string formatResponseHead (const HttpResponse& response, size_t bodyBytes);

/** Sends every byte, across partial sends, until deadlineMs (a
    Time::getMillisecondCounter value). A peer that has gone or stopped
    reading is a closed connection: false, never a signal. */
bool sendAll (int socketHandle, const char* data, size_t size, juce::uint32 deadlineMs) noexcept;

/** Writes the head and then the body, giving up after timeoutMs in all. */
bool writeHttpResponse (juce::StreamingSocket& socket, const HttpResponse& response, int timeoutMs);
} // namespace cindral
