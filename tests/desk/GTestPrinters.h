#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Readable failure messages for JUCE texts.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo (const StringArray& texts, std::ostream* os)
{
    *os << "[\n";
    for (const auto& t : texts)
        *os << "  \"" << t.toStdString() << "\"\n";
    *os << "]";
}
} // namespace juce
