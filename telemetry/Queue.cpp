#include "telemetry/Queue.h"

#include "telemetry/Consent.h"
#include "telemetry/Files.h"
#include "telemetry/Paths.h"
#include "reading/Utf8.h"

#include <mutex>
#include <string>

namespace halvo::telemetry
{
namespace detail
{
    juce::StringArray readQueueLines (const juce::File& queue)
    {
        juce::MemoryBlock data;
        if (! queue.existsAsFile() || ! queue.loadFileAsData (data))
            return {};
        return queueLinesOf (static_cast<const char*> (data.getData()), data.getSize());
    }

    juce::StringArray queueLinesOf (const char* bytes, size_t size)
    {
        // A power cut can leave a run of zero bytes where the last write went,
        // anywhere in the file: text read as a C string would end at the first
        // of them and hide every event behind it. They are skipped, and a line
        // that is still not clean UTF-8 is damaged and skipped; every whole
        // line after either is kept.
        std::string text;
        text.reserve (size);
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != 0)
                text += bytes[i];

        juce::StringArray lines;
        size_t start = 0;
        while (start < text.size())
        {
            auto end = text.find ('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const auto length = end - start;
            if (cindral::reading::isCleanUtf8 (text.data() + start, length))
                lines.addArray (nonBlankLines (juce::String::fromUTF8 (text.data() + start, (int) length)));
            start = end + 1;
        }
        return lines;
    }

    bool endsMidLine (const juce::File& queue, juce::int64 size)
    {
        if (size <= 0)
            return false;
        juce::FileInputStream in (queue);
        if (! in.openedOk() || ! in.setPosition (size - 1))
            return false;
        // Readers split on LF (or CR LF): a lone CR ends nothing.
        return in.readByte() != '\n';
    }

    bool rewriteQueue (const juce::File& queue, const juce::StringArray& lines)
    {
        if (lines.isEmpty())
            return queue.deleteFile();

        return replaceFileAtomically (queue, lines.joinIntoString ("\r\n") + "\r\n");
    }
} // namespace detail

void append (const juce::String& appId, const juce::var& event)
{
    if (! detail::usageFlag().load())
        return;

    const auto line = detail::oneLineJson (event).replace ("\n", " ") + "\n";
    const auto lineBytes = (juce::int64) detail::byteLength (line);

    const std::lock_guard<std::mutex> guard (detail::fileLock());

    const auto queue = queueFile (appId);
    if (! queue.getParentDirectory().createDirectory().wasOk())
        return;

    const auto size = queue.existsAsFile() ? queue.getSize() : 0;

    if (size + lineBytes + (detail::endsMidLine (queue, size) ? 1 : 0) > queueCapBytes)
    {
        auto lines = detail::readQueueLines (queue);

        // One byte per line end, as the cap was always measured.
        juce::int64 total = lineBytes;
        for (const auto& kept : lines)
            total += detail::byteLength (kept) + 1;

        int dropped = 0;
        while (dropped < lines.size() && total > queueCapBytes)
            total -= detail::byteLength (lines[dropped++]) + 1;

        lines.removeRange (0, dropped);

        // A queue that could not be trimmed keeps its lines and loses this
        // event rather than growing past the cap.
        const auto text = lines.isEmpty() ? juce::String() : lines.joinIntoString ("\r\n") + "\r\n";
        if (! detail::replaceFileAtomically (queue, text))
            return;
    }

    // A queue whose last line was cut off (a crash or a full disk in the
    // middle of a write) would glue this event to it, and both would be one
    // line no parser reads: the cut line is ended first.
    const bool cut = detail::endsMidLine (queue, queue.existsAsFile() ? queue.getSize() : 0);

    juce::FileOutputStream out (queue, 16384);
    if (! out.openedOk())
        return;

    if (cut)
        out.writeByte ('\n');
    out.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
    out.flush();
}
} // namespace halvo::telemetry
