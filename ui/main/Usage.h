#pragma once

#include "telemetry/Session.h"

#include <functional>

namespace cindral::usage
{
/** Told every name counted through `count`, before the telemetry session
    decides whether to keep it; tests listen here. Message thread. */
inline std::function<void (const char*)>& observer()
{
    static std::function<void (const char*)> listener;
    return listener;
}

/** Counts one use of a feature; the telemetry session keeps it only when the
    user agreed to share usage. */
inline void count (const char* name)
{
    if (auto& listener = observer())
        listener (name);
    halvo::telemetry::Session::get().count (name);
}
} // namespace cindral::usage
