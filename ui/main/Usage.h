#pragma once

#include "telemetry/Session.h"

namespace cindral::usage
{
/** Counts one use of a feature; nothing unless the user agreed to share usage. */
inline void count (const char* name)
{
    halvo::telemetry::Session::get().count (name);
}
} // namespace cindral::usage
