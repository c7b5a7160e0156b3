#include "remote/JsonShape.h"

#include "reading/JsonScan.h"
#include "reading/Reading.h"
#include "reading/Utf8.h"

namespace cindral
{
bool jsonNestingWithin (const char* text, size_t size, int maxDepth) noexcept
{
    int depth = 0;
    char openQuote = 0;   // the quote that opened the string we are in; 0 outside strings
    bool escaped = false;

    for (size_t i = 0; i < size; ++i)
    {
        const char c = text[i];

        if (openQuote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == openQuote)
                openQuote = 0;
            continue;
        }

        // The framework's parser takes single-quoted strings as well as
        // double-quoted ones; a scan that knew only one kind could be led to
        // think the rest of the body a string ("['\"'," then thousands of "[").
        // A quote anywhere a value cannot start makes that parser give up on
        // the spot, so treating every quote as opening a string never hides
        // a bracket it would descend into.
        if (c == '"' || c == '\'')
            openQuote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}

juce::var readActionBody (const char* body, size_t size)
{
    // Real actions are a few dozen bytes. The caps keep the framework's
    // recursive JSON parser away from bodies that could exhaust a worker's stack.
    const auto& limits = reading::limits::actionBody;
    if (body == nullptr || size > limits.maxBytes
        || ! reading::isCleanUtf8 (body, size)
        || ! jsonNestingWithin (body, size, limits.maxDepth)
        || ! reading::isStrictJson (body, size, limits.maxDepth))
        return {};

    return reading::jsonFromBytes (body, size, limits).value;
}
} // namespace cindral
