#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The OSC 1.0 message model that every networked desk is spoken to in.

    Only single messages are handled (a desk never sends bundles to us), and
    only the argument types the desks use: 32-bit integers, floats and strings.
*/
namespace cindral::wing::osc
{
/** One OSC argument. Only the field that matches `type` carries the value. */
struct Arg
{
    char type = 'i';   ///< 'i', 'f' or 's'
    int32_t i = 0;
    float f = 0.0f;
    juce::String s;

    static Arg integer (int32_t value);
    static Arg real (float value);
    static Arg text (const juce::String& value);
};

/** One OSC message: an address and its arguments in order. */
struct Message
{
    juce::String address;
    std::vector<Arg> args;

    /** The message's value read as an integer.

        Desks answer the same setting as a number, a numeric string or a
        float depending on the path and the firmware, so this picks, in order:
        the first string holding only digits and "-" (blanks around it
        allowed), the last integer, the fallback when there are no arguments,
        the first float rounded half to even, and otherwise the fallback.
        Numbers past the 32-bit range are clamped to it.
    */
    int asInt (int fallback) const;
};

/** The text of a reply as the desk meant it: its first string; failing that
    its first argument as a decimal integer or a float's text; empty when the
    reply carries nothing. */
juce::String replyText (const Message& reply);
} // namespace cindral::wing::osc
