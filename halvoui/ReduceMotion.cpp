#include "halvoui/ReduceMotion.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>

namespace halvoui
{
namespace
{
// Linux has no system-wide "reduce motion" setting: the variable is the only
// source, and unset means animations run.
constexpr double rereadAfterSeconds = 2.0;
constexpr double neverRead = -1.0e12;

bool lastAnswer = false;
double lastReadAt = neverRead;

bool readEnvironment()
{
    const char* value = std::getenv ("HALVO_REDUCE_MOTION");
    if (value == nullptr || *value == 0)
        return false;
    return std::strcmp (value, "0") != 0;
}
} // namespace

double motionClockSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

bool reduceMotion()
{
    return detail::reduceMotionAt (motionClockSeconds());
}

namespace detail
{
bool reduceMotionAt (double nowSeconds)
{
    if (nowSeconds - lastReadAt < rereadAfterSeconds)
        return lastAnswer;

    lastReadAt = nowSeconds;
    lastAnswer = readEnvironment();
    return lastAnswer;
}

void forgetReduceMotion()
{
    lastReadAt = neverRead;
}
} // namespace detail
} // namespace halvoui
