#pragma once

#include <cstddef>

/** The maker's small crash reporter. When the process dies on a fatal signal
    it writes one line of JSON (product, system, signal, time and a classified
    stack) into the telemetry crash folder, then lets the signal take its
    normal course. Everything after install() runs inside a signal handler:
    fixed buffers only, no allocation, no locks. Nothing is written unless
    reporting is enabled (by the user's consent). */
namespace halvo::crash
{
/** Copies the texts (a null pointer counts as empty; longer texts are cut)
    and, the first time only, installs the handlers for SIGSEGV, SIGBUS,
    SIGILL, SIGFPE, SIGABRT and SIGTRAP on an alternate stack. */
void install (const char* product, const char* version, const char* os, const char* osVersion,
              const char* cpu, const char* folder, const char* ownModule);

/** Reports are written only while enabled (off until switched on). Any thread. */
void setEnabled (bool enabled) noexcept;

namespace detail
{
    /** "SIGSEGV", "SIGBUS", ... for the six handled signals, "SIGNAL" otherwise. */
    const char* signalName (int signal) noexcept;

    /** How a stack frame is written. */
    enum class FrameKind
    {
        unknown,   ///< no module: "?"
        own,       ///< the application or the maker's library: name+0xoffset
        system,    ///< under a system library folder: name+0xoffset
        plugin,    ///< inside a plug-in bundle: "plugin", nothing more
        other      ///< anything else: "other", nothing more
    };

    /** The class of a frame in the module at `path` (null: no module). */
    FrameKind classifyFrame (const char* path, const char* ownModule) noexcept;

    /** Writes the frame's text for an address `offset` bytes into the module
        at `path` into out (cut to size, always terminated); returns its length. */
    std::size_t frameText (const char* path, std::size_t offset, const char* ownModule,
                           char* out, std::size_t size) noexcept;

    /** Appends text escaped as in a JSON string: a quote or backslash gets a
        backslash, any byte below 0x21 other than the blank becomes a blank.
        Cut at size - 1; returns the new length. */
    std::size_t appendEscaped (char* out, std::size_t length, std::size_t size, const char* text) noexcept;

    /** Writes a report for a signal now, as the handler would (for tests);
        returns whether the ".json" file exists afterwards. */
    bool report (const char* signalName, int skip) noexcept;

    /** The head every report starts with, as install() built it. */
    const char* head() noexcept;
} // namespace detail
} // namespace halvo::crash
