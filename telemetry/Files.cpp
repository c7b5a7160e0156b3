/*
 * Helpers for putting telemetry text on disk and reading it back: one-step file replacement, UTC
 * times, line splitting and single-line JSON. They share no state and take no lock, so a caller
 * that reads a file and then rewrites it has to hold a lock of its own around both steps.
 */
#include "telemetry/Files.h"

#include "reading/JsonText.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace halvo::telemetry::detail
{
bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    // juce::File::moveFileTo deletes the target before moving, which leaves a
    // moment with no file at all; rename() replaces it in one step.
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + "."
                                                  + juce::String::toHexString (juce::Random().nextInt64())
                                                  + ".tmp");
    bool written = false;
    {
        // The inner scope closes the stream before the rename, so the content is complete under
        // the temporary name first.
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            const auto* utf8 = text.toRawUTF8();
            written = out.write (utf8, text.getNumBytesAsUTF8());
            out.flush();
            // The stream buffers, so a full disk may show up as late as flush(); the status is
            // therefore read after it.
            written = written && out.getStatus().wasOk();
        }
    }

    const bool replaced = written
        && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! replaced)
        temporary.deleteFile();

    return replaced;
}

juce::String utcText (juce::int64 unixSeconds)
{
    const auto seconds = (std::time_t) unixSeconds;
    std::tm parts {};
    if (gmtime_r (&seconds, &parts) == nullptr)
        return {};

    // Second 0 gives "1970-01-01T00:00:00Z", 20 characters, well inside the buffer.
    char buffer[64] {};
    const auto length = std::strftime (buffer, sizeof (buffer), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return juce::String (buffer, length);
}

juce::int64 nowSeconds()
{
    return juce::Time::currentTimeMillis() / 1000;
}

juce::StringArray nonBlankLines (const juce::String& text)
{
    // Works on the UTF-8 bytes: juce::String indexes by walking characters,
    // which would make splitting a full queue quadratic.
    const std::string bytes = text.toStdString();
    juce::StringArray lines;
    std::size_t start = 0;

    while (start < bytes.size())
    {
        auto end = bytes.find ('\n', start);
        // The last line may lack its LF. For "a\r\n\nb" the loop takes "a" without its CR, drops
        // the empty line, and ends "b" at the size of the text.
        if (end == std::string::npos)
            end = bytes.size();

        auto length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;

        auto line = juce::String::fromUTF8 (bytes.data() + start, (int) length);
        if (line.containsNonWhitespaceChars())
            lines.add (std::move (line));

        start = end + 1;
    }

    return lines;
}

juce::String oneLineJson (const juce::var& value)
{
    return cindral::reading::toJson (value);
}
} // namespace halvo::telemetry::detail
