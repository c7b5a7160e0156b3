#pragma once

namespace cindral::shell
{
/** Connects the application's crash reporter to telemetry, which switches it
    with the user's consent and installs it when the session opens. The
    reporter names this executable's own frames by its file name. */
void connectCrashReporter();
} // namespace cindral::shell
