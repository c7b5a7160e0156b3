#pragma once

#include <juce_core/juce_core.h>

/** Reading the fields of a phone remote's action request and building its
    answer. The request is whatever JSON a phone (or anything else on the
    venue network) sent, so every field may be missing, of another type, or
    a number no mixer value can take. */
namespace cindral::remoterequest
{
/** The field as text; `fallback` when it is missing, an object or an array. */
juce::String text (const juce::var& request, const juce::Identifier& field, const juce::String& fallback = {});

/** The field as a whole number, converted as juce::var converts ("3" is 3,
    true is 1); `fallback` when it is missing, an object or an array, or when
    it is not a finite number within the range of int (a huge index must not
    wrap round to a valid one). */
int integer (const juce::var& request, const juce::Identifier& field, int fallback);

/** The field as a number, converted as juce::var converts; `fallback` when
    it is missing, an object or an array. May be NaN or infinite (JSON
    parsers and text conversion both accept "nan" and "inf"): callers check. */
double number (const juce::var& request, const juce::Identifier& field, double fallback);

/** The field as a bool, converted as juce::var converts; `fallback` when it
    is missing, an object or an array. */
bool flag (const juce::var& request, const juce::Identifier& field, bool fallback);

/** True when the request is an object that has the field, whatever its value. */
bool has (const juce::var& request, const juce::Identifier& field);

/** A new answer object: "ok" first, then "message". */
juce::var answer (bool ok, const juce::String& message);
} // namespace cindral::remoterequest
