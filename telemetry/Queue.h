#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** Largest size the event queue grows to; the oldest lines go first. */
inline constexpr juce::int64 queueCapBytes = 1048576;

/** Queues one event object as a line of the product's queue file, when usage
    may be shared. A file that cannot be written loses the event silently. */
void append (const juce::String& appId, const juce::var& event);

namespace detail
{
    /** The queue's non-blank lines, oldest first, without the zero bytes and
        the damaged lines a cut write can leave. The caller holds fileLock(). */
    juce::StringArray readQueueLines (const juce::File& queue);

    /** The same for the queue's bytes. */
    juce::StringArray queueLinesOf (const char* bytes, size_t size);

    /** True when the queue's first `size` bytes end inside a line (no LF last). */
    bool endsMidLine (const juce::File& queue, juce::int64 size);

    /** Replaces the queue with lines (each ending in CR LF), or deletes it when
        lines is empty. The caller holds fileLock(). */
    bool rewriteQueue (const juce::File& queue, const juce::StringArray& lines);
} // namespace detail
} // namespace halvo::telemetry
