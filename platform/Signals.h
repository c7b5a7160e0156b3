#pragma once

namespace platform
{
/** Ignores SIGPIPE for the whole process. A socket or pipe write to a peer
    that has gone (a phone that closed its page, a dead sandbox worker) must
    come back as an error, never kill the live application. Safe to call
    more than once. */
void ignoreSigpipe() noexcept;
} // namespace platform

namespace platform
{
/** Turns SIGTERM and SIGINT into a flag that the message thread polls, so
    that a service manager or Ctrl-C ends the application through its normal
    shutdown (autosave, clean marker) instead of killing it mid-write. */
void watchForTermination() noexcept;

/** True once SIGTERM or SIGINT arrived after watchForTermination(). */
bool terminationRequested() noexcept;
} // namespace platform
