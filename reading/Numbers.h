#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Numbers read from files and messages. A JSON number like 1e300 cast to
    an int is undefined, and JUCE's text-to-number conversions overflow on
    long digit runs and long exponents, so every number from outside is
    looked at here before it becomes a C++ number. */
namespace cindral::reading
{
/** The decimal number a text holds: optional sign, digits, optional
    fraction, optional exponent, surrounding spaces allowed; or "nan" and
    "inf" as JUCE writes them. Nothing for any other text, or one whose
    digit runs are longer than a real value needs. */
std::optional<double> numberFromText (const juce::String& text);

/** A var as a double: numbers and booleans as they are, text through
    numberFromText. Nothing for void, objects, arrays and non-numbers. */
std::optional<double> numberOf (const juce::var& v);

/** An integer field: the value truncated towards zero when it is finite and
    inside lo..hi, otherwise (missing, not a number, non-finite, outside the
    range) the field's default. */
int integerOr (const juce::var& v, int lo, int hi, int fallback);

/** The same for a piece of text, such as one item of a comma-separated list. */
int integerOr (const juce::String& text, int lo, int hi, int fallback);

/** integerOr for 64-bit fields such as times in seconds. */
juce::int64 integer64Or (const juce::var& v, juce::int64 lo, juce::int64 hi, juce::int64 fallback);
} // namespace cindral::reading
