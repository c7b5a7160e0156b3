/*
 * Builds JSON replies and sends them over a socket within one deadline. writeHttpResponse turns
 * the body into bytes, formats the head from their count, then hands each in turn to sendAll,
 * which polls for room and sends without blocking.
 */
#include "remote/HttpResponse.h"

#include "reading/JsonText.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace cindral
{
const char* httpReasonPhrase (int status) noexcept
{
    switch (status)
    {
        case 200: return "OK";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        default:  return "Error";
    }
}

juce::String jsonErrorBody (const juce::String& message)
{
    // The var made below takes shared ownership of the object, so nothing deletes it here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", false);
    object->setProperty ("message", message);
    return reading::toJson (juce::var (object));
}

HttpResponse jsonError (int status, const juce::String& message)
{
    HttpResponse response;
    response.status = status;
    response.body = jsonErrorBody (message);
    return response;
}

std::string formatResponseHead (const HttpResponse& response, size_t bodyBytes)
{
    std::string head;
    head += "HTTP/1.1 " + std::to_string (response.status) + " " + httpReasonPhrase (response.status) + "\r\n";
    head += "Content-Type: " + response.contentType.toStdString() + "; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string (bodyBytes) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

bool sendAll (int socketHandle, const char* data, size_t size, juce::uint32 deadlineMs) noexcept
{
    while (size > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The signed difference survives the counter's wrap: deadline 5 with now at 0xfffffffb
        // still leaves 10 ms.
        if ((juce::int32) (deadlineMs - now) <= 0)
            return false;

        pollfd entry { socketHandle, POLLOUT, 0 };
        const int ready = poll (&entry, 1, (int) (deadlineMs - now));
        if (ready < 0 && errno != EINTR)
            return false;
        // A poll timeout or an interrupting signal goes back to the deadline check.
        if (ready <= 0)
            continue;
        if ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;

        // MSG_NOSIGNAL turns a broken pipe into an error return instead of SIGPIPE; MSG_DONTWAIT
        // keeps a full buffer from blocking past the deadline.
        const auto sent = ::send (socketHandle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
        {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }

        data += sent;
        size -= (size_t) sent;
    }
    return true;
}

bool writeHttpResponse (juce::StreamingSocket& socket, const HttpResponse& response, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    // Content-Length counts UTF-8 bytes, not characters: "é" is 2.
    const auto body = response.body.toStdString();
    const auto head = formatResponseHead (response, body.size());

    if (! socket.isConnected() || ! sendAll (socket.getRawSocketHandle(), head.data(), head.size(), deadline))
        return false;
    // The body gets only the time the head left: of 1000 ms, 700 after a head that took 300.
    return socket.isConnected() && sendAll (socket.getRawSocketHandle(), body.data(), body.size(), deadline);
}
} // namespace cindral
