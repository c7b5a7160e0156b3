#include "remote/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace cindral
{
namespace
{
    /** The head's bytes as text, one character per byte: header bytes are not
        necessarily UTF-8 and must never fail to decode. */
    juce::String latin1 (const char* data, size_t size)
    {
        std::vector<juce::juce_wchar> chars (size + 1, 0);
        for (size_t i = 0; i < size; ++i)
            chars[i] = (juce::juce_wchar) (unsigned char) data[i];
        return juce::String (juce::CharPointer_UTF32 (chars.data()), size);
    }

    /** Calls visit (begin, end) for every non-empty line of the head, in one
        pass: a line ends at any CR or LF, and runs of them give no lines. A
        head of nothing but line ends costs what its size costs. */
    template <typename Visit>
    void forEachHeadLine (const char* head, size_t size, Visit&& visit)
    {
        size_t lineStart = 0;
        for (size_t i = 0; i <= size; ++i)
        {
            if (i < size && head[i] != '\r' && head[i] != '\n')
                continue;
            if (i > lineStart)
                visit (head + lineStart, head + i);
            lineStart = i + 1;
        }
    }

    /** The second space-separated token of the request line ("" when there is
        none; two spaces in a row make an empty token). */
    juce::String requestTarget (const char* begin, const char* end)
    {
        const auto firstSpace = std::find (begin, end, ' ');
        if (firstSpace == end)
            return {};
        const auto targetStart = firstSpace + 1;
        return latin1 (targetStart, (size_t) (std::find (targetStart, end, ' ') - targetStart));
    }

    std::int64_t parseLength (const juce::String& text)
    {
        const auto value = text.trim();
        if (value.isEmpty() || ! value.containsOnly ("0123456789"))
            return -1;

        std::int64_t result = 0;
        for (auto c : value)
        {
            const auto digit = (std::int64_t) (c - '0');
            if (result > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return std::numeric_limits<std::int64_t>::max();
            result = result * 10 + digit;
        }
        return result;
    }

    size_t findHeadEnd (const std::vector<char>& buffer, size_t searchFrom)
    {
        static const char marker[] = { '\r', '\n', '\r', '\n' };
        const auto begin = buffer.begin() + (std::ptrdiff_t) searchFrom;
        const auto found = std::search (begin, buffer.end(), std::begin (marker), std::end (marker));
        return found == buffer.end() ? std::string::npos : (size_t) (found - buffer.begin());
    }
}

juce::String HttpRequest::header (const juce::String& lowerCaseName) const
{
    const auto found = headers.find (lowerCaseName);
    return found == headers.end() ? juce::String() : found->second;
}

std::int64_t contentLengthOf (const char* head, size_t size)
{
    static const char prefix[] = "content-length:";
    constexpr size_t prefixLength = sizeof (prefix) - 1;

    std::int64_t length = 0;
    int seen = 0;
    forEachHeadLine (head, size, [&] (const char* begin, const char* end)
    {
        if ((size_t) (end - begin) < prefixLength)
            return;
        for (size_t i = 0; i < prefixLength; ++i)
            if (std::tolower ((unsigned char) begin[i]) != prefix[i])
                return;
        ++seen;
        length = parseLength (latin1 (begin + prefixLength, (size_t) (end - begin) - prefixLength));
    });
    // Two lengths leave it open where this request ends and the next begins:
    // no honest client sends them, even when they agree.
    return seen > 1 ? -1 : length;
}

HttpRequest parseHttpHead (const char* head, size_t size)
{
    HttpRequest request;
    bool firstLine = true;

    forEachHeadLine (head, size, [&] (const char* begin, const char* end)
    {
        if (firstLine)
        {
            firstLine = false;
            request.method = latin1 (begin, (size_t) (std::find (begin, end, ' ') - begin)).toUpperCase();
            request.path = requestTarget (begin, end).upToFirstOccurrenceOf ("?", false, false);
            return;
        }

        const auto colon = std::find (begin, end, ':');
        if (colon == end)
            return;

        const auto name = latin1 (begin, (size_t) (colon - begin)).trim().toLowerCase();
        request.headers[name] = latin1 (colon + 1, (size_t) (end - colon - 1)).trim();
    });
    return request;
}

HttpRequestReader::Progress HttpRequestReader::add (const char* data, size_t size)
{
    if (badLength || (headEnd != notFound && buffer.size() >= expected))
        return Progress::complete;

    const auto searchFrom = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.insert (buffer.end(), data, data + size);

    if (headEnd == notFound)
    {
        headEnd = findHeadEnd (buffer, searchFrom);
        if (headEnd == notFound)
            return buffer.size() > limit ? Progress::complete : Progress::more;

        // A length that can never arrive within the limit is refused at once
        // instead of waiting for the time-out.
        const auto length = contentLengthOf (buffer.data(), headEnd);
        const auto room = (std::int64_t) limit - (std::int64_t) (headEnd + 4);
        if (length < 0 || length > room)
        {
            badLength = true;
            return Progress::complete;
        }
        expected = headEnd + 4 + (size_t) length;
    }

    return buffer.size() >= expected ? Progress::complete : Progress::more;
}

HttpReadResult HttpRequestReader::result() const
{
    if (headEnd == notFound)
        return {};

    if (badLength)
        return { HttpReadOutcome::badLength, parseHttpHead (buffer.data(), headEnd) };

    HttpReadResult read { HttpReadOutcome::request, parseHttpHead (buffer.data(), headEnd) };
    const auto bodyEnd = std::min (buffer.size(), expected);
    read.request.body.assign (buffer.begin() + (std::ptrdiff_t) (headEnd + 4),
                              buffer.begin() + (std::ptrdiff_t) bodyEnd);
    return read;
}
} // namespace cindral
