#include "remote/JsonShape.h"

namespace cindral
{
bool jsonNestingWithin (const char* text, size_t size, int maxDepth) noexcept
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (size_t i = 0; i < size; ++i)
    {
        const char c = text[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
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
} // namespace cindral
