/*
 * Reads single fields out of a request that can be any JSON value, and builds the reply. text(),
 * integer(), number() and flag() go through plain(), which answers null for an unusable request or
 * field, and null becomes the caller's fallback. Text that holds no number is still a plain value,
 * so integer() and number() read "abc" as 0 and not as the fallback.
 */
#include "ui/main/RemoteRequest.h"

#include <cmath>
#include <limits>

namespace cindral::remoterequest
{
namespace
{
    /** The field's value when it holds a plain value; null otherwise. */
    const juce::var* plain (const juce::var& request, const juce::Identifier& field)
    {
        auto* object = request.getDynamicObject();
        const auto* value = object != nullptr ? object->getProperties().getVarPointer (field) : nullptr;
        // JSON null arrives as a void var, so it counts as missing here, although has() reports
        // the field as present.
        if (value == nullptr || value->isObject() || value->isArray() || value->isVoid() || value->isUndefined()
            || value->isMethod() || value->isBinaryData())
            return nullptr;
        return value;
    }
} // namespace

juce::String text (const juce::var& request, const juce::Identifier& field, const juce::String& fallback)
{
    const auto* value = plain (request, field);
    return value != nullptr ? value->toString() : fallback;
}

int integer (const juce::var& request, const juce::Identifier& field, int fallback)
{
    const auto* value = plain (request, field);
    if (value == nullptr)
        return fallback;
    if (value->isInt())
        return (int) *value;

    // Through double, so that an int64 or a number written as text is range-checked
    // before it is narrowed.
    const double d = (double) *value;
    // 3000000000 is out of range and gives the fallback; 2.9 passes and is truncated to 2. Casting
    // an out-of-range double to int is undefined behaviour, so the check must come first.
    if (! std::isfinite (d) || d < (double) std::numeric_limits<int>::min() || d > (double) std::numeric_limits<int>::max())
        return fallback;
    return (int) d;
}

double number (const juce::var& request, const juce::Identifier& field, double fallback)
{
    const auto* value = plain (request, field);
    return value != nullptr ? (double) *value : fallback;
}

bool flag (const juce::var& request, const juce::Identifier& field, bool fallback)
{
    const auto* value = plain (request, field);
    return value != nullptr ? (bool) *value : fallback;
}

bool has (const juce::var& request, const juce::Identifier& field)
{
    auto* object = request.getDynamicObject();
    return object != nullptr && object->hasProperty (field);
}

juce::var answer (bool ok, const juce::String& message)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", ok);
    object->setProperty ("message", message);
    return juce::var (object);
}
} // namespace cindral::remoterequest
