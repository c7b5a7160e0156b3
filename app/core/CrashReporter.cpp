/*
 * Writes a one-line JSON report when the process gets one of a few fatal signals, then hands the
 * signal on to whatever action was set before. install() does the preparation ahead of time: it
 * fills static buffers with the opening JSON fields, the folder and the module name, and registers
 * the handler. On a signal, onSignal calls report(), which adds the time and the stack frames,
 * writes a .part file and renames it to .json. No report is written until setEnabled (true) has
 * been called.
 */
#include "app/core/CrashReporter.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything below install() may run inside a signal handler on a corrupted
// heap: no allocation, no locks, no stdio; texts are built by hand in the
// fixed buffers and written with plain system calls.

namespace halvo::crash
{
namespace
{
    constexpr int handledSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP };
    constexpr int numHandled = (int) (sizeof (handledSignals) / sizeof (handledSignals[0]));
    // Counts the skipped frames too: onSignal skips 2, so a report holds at most 50.
    constexpr int stackRoom = 52;
    constexpr std::size_t textSize = 16384;

    char product[64];
    char folder[2048];
    char ownModule[256];
    // The opening of the JSON object, without its closing brace; report() copies it, adds its own
    // fields and closes it.
    char prefix[1024];
    // Lets the handler run even when the thread's own stack has overflowed. The three textSize
    // buffers in report() alone take 49152 of these 65536 bytes, so raising textSize means
    // enlarging this as well.
    char altStack[65536];
    // Same index as handledSignals: install() fills an entry and onSignal puts it back.
    struct sigaction previous[numHandled];

    std::atomic<bool> installed { false };
    std::atomic<bool> enabled { false };
    // Never reset, so only the first signal of a process is reported; a crash inside report() goes
    // straight on to the previous action.
    std::atomic<int> inHandler { 0 };

    std::size_t textLength (const char* text) noexcept
    {
        std::size_t n = 0;
        while (text[n] != 0)
            ++n;
        return n;
    }

    bool startsWith (const char* text, const char* start) noexcept
    {
        for (; *start != 0; ++text, ++start)
            if (*text != *start)
                return false;
        return true;
    }

    bool equals (const char* a, const char* b) noexcept
    {
        for (; *a != 0 && *a == *b; ++a, ++b) {}
        return *a == *b;
    }

    char lower (char c) noexcept { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

    /** needle is lower case. */
    bool containsIgnoringCase (const char* text, const char* needle) noexcept
    {
        for (; *text != 0; ++text)
        {
            std::size_t i = 0;
            while (needle[i] != 0 && text[i] != 0 && lower (text[i]) == needle[i])
                ++i;
            if (needle[i] == 0)
                return true;
        }
        return false;
    }

    /** Copies text (null: empty) into a buffer of `size`, cut to fit. */
    void copyCut (char* out, std::size_t size, const char* text) noexcept
    {
        // The terminator is written even for a null text, so size must be at least 1. With size 4,
        // "halvo" becomes "hal".
        std::size_t n = 0;
        if (text != nullptr)
            for (; text[n] != 0 && n + 1 < size; ++n)
                out[n] = text[n];
        out[n] = 0;
    }

    // Returns the new length so that calls can be chained. A full buffer cuts the text and stays
    // terminated at size - 1, and later calls then add nothing; length must be below size on
    // entry.
    std::size_t appendRaw (char* out, std::size_t length, std::size_t size, const char* text) noexcept
    {
        for (; *text != 0 && length + 1 < size; ++text)
            out[length++] = *text;
        out[length] = 0;
        return length;
    }

    /** Appends value in base 10 or 16 (lower case), without leading zeros. */
    std::size_t appendNumber (char* out, std::size_t length, std::size_t size, unsigned long long value, unsigned base) noexcept
    {
        char digits[24];
        int n = 0;
        // Runs at least once, so that 0 gives "0". Digits come out lowest first and are reversed
        // below: 26 in base 16 yields 'a', '1', then "1a".
        do
        {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);

        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = 0;
        return appendRaw (out, length, size, text);
    }

    const char* moduleName (const char* path) noexcept
    {
        const char* name = path;
        for (const char* p = path; *p != 0; ++p)
            if (*p == '/' || *p == '\\')
                name = p + 1;
        return name;
    }

    // Finds the end of prefix by its terminator, so prefix must already hold a terminated string.
    // A null value is written as an empty one.
    void appendField (const char* name, const char* value, bool first) noexcept
    {
        auto length = textLength (prefix);
        if (! first)
            length = appendRaw (prefix, length, sizeof (prefix), ",");
        length = appendRaw (prefix, length, sizeof (prefix), "\"");
        length = detail::appendEscaped (prefix, length, sizeof (prefix), name);
        length = appendRaw (prefix, length, sizeof (prefix), "\":\"");
        length = detail::appendEscaped (prefix, length, sizeof (prefix), value == nullptr ? "" : value);
        appendRaw (prefix, length, sizeof (prefix), "\"");
    }

    /** Creates the folder's parent and the folder itself; errors are ignored. */
    void makeFolder() noexcept
    {
        // A copy, because the last slash gets overwritten and report() still needs folder whole.
        // Only one level above is created: for /a/b/c that is /a/b, while /a must exist.
        char parent[sizeof (folder)];
        copyCut (parent, sizeof (parent), folder);
        char* lastSlash = nullptr;
        for (char* p = parent; *p != 0; ++p)
            if (*p == '/')
                lastSlash = p;
        if (lastSlash != nullptr && lastSlash != parent)
        {
            *lastSlash = 0;
            ::mkdir (parent, 0755);
        }
        ::mkdir (folder, 0755);
    }

    void onSignal (int signal, siginfo_t*, void*)
    {
        if (inHandler.exchange (1) == 0)
            detail::report (detail::signalName (signal), 2);

        // The old action must be back before the raise, or this handler would be entered again.
        // The signal is blocked while its handler runs, so the raised one is delivered on return,
        // to the previous action.
        for (int i = 0; i < numHandled; ++i)
            if (handledSignals[i] == signal)
                ::sigaction (signal, &previous[i], nullptr);
        ::raise (signal);
    }
} // namespace

namespace detail
{
    const char* signalName (int signal) noexcept
    {
        switch (signal)
        {
            case SIGILL:  return "SIGILL";
            case SIGTRAP: return "SIGTRAP";
            case SIGABRT: return "SIGABRT";
            case SIGFPE:  return "SIGFPE";
            case SIGBUS:  return "SIGBUS";
            case SIGSEGV: return "SIGSEGV";
            default:      return "SIGNAL";
        }
    }

    std::size_t appendEscaped (char* out, std::size_t length, std::size_t size, const char* text) noexcept
    {
        for (; *text != 0; ++text)
        {
            // Unsigned, so that the bytes of a UTF-8 character (0x80 and up) are copied as they
            // are; as negative values they would pass for control characters below.
            const auto c = (unsigned char) *text;
            if (c == '"' || c == '\\')
            {
                // The pair or nothing: a lone backslash at the cut would
                // escape the closing quote.
                if (length + 2 >= size)
                    break;
                out[length++] = '\\';
                out[length++] = (char) c;
                continue;
            }
            if (length + 1 >= size)
                break;
            // JSON strings allow no raw control characters, so a tab or line end becomes a blank.
            out[length++] = (c < 0x21 && c != ' ') ? ' ' : (char) c;
        }
        if (size > 0)
            out[length] = 0;
        return length;
    }

    FrameKind classifyFrame (const char* path, const char* own) noexcept
    {
        if (path == nullptr || *path == 0)
            return FrameKind::unknown;

        const char* name = moduleName (path);
        // Goes by the file name alone and comes first, so a module of this name counts as own even
        // inside a plug-in bundle.
        if ((own != nullptr && *own != 0 && equals (name, own)) || startsWith (name, "Halvo") || startsWith (name, "Cindral"))
            return FrameKind::own;

        // Bundles before system folders: Debian installs plug-ins under
        // /usr/lib/lv2 and /usr/lib/vst3, and their names must not be written.
        for (const char* suffix : { ".vst3", ".component", ".vst", ".clap", ".aaxplugin", ".lv2" })
            if (containsIgnoringCase (path, suffix))
                return FrameKind::plugin;

        // Only the start of the path counts: /usr/lib/libc.so.6 is system, the same file under a
        // home folder is other.
        for (const char* system : { "/usr/lib/", "/System/", "/lib/", "/lib64/", "/usr/lib64/" })
            if (startsWith (path, system))
                return FrameKind::system;

        return FrameKind::other;
    }

    // Names and offsets are given for own and system modules only; the rest shrink to one word,
    // which keeps users' paths and plug-in names out of the report. /usr/lib/libc.so.6 at offset
    // 4660 gives "libc.so.6+0x1234".
    std::size_t frameText (const char* path, std::size_t offset, const char* own, char* out, std::size_t size) noexcept
    {
        if (size == 0)
            return 0;
        out[0] = 0;

        switch (classifyFrame (path, own))
        {
            case FrameKind::unknown: return appendRaw (out, 0, size, "?");
            case FrameKind::plugin:  return appendRaw (out, 0, size, "plugin");
            case FrameKind::other:   return appendRaw (out, 0, size, "other");
            case FrameKind::own:
            case FrameKind::system:
                break;
        }

        auto length = appendRaw (out, 0, size, moduleName (path));
        length = appendRaw (out, length, size, "+0x");
        return appendNumber (out, length, size, offset, 16);
    }

    const char* head() noexcept { return prefix; }

    // skip is the number of innermost frames left out; onSignal passes 2, for report() and itself.
    // True only when the finished file has its final name.
    bool report (const char* name, int skip) noexcept
    {
        if (! enabled.load() || folder[0] == 0)
            return false;

        char o[textSize];
        std::size_t length = 0;
        o[0] = 0;
        length = appendRaw (o, length, textSize, prefix);
        length = appendRaw (o, length, textSize, ",\"signal\":\"");
        length = appendEscaped (o, length, textSize, name);
        length = appendRaw (o, length, textSize, "\",\"at\":");
        // Taken once, so the time in the text and the one in the file name agree.
        const auto at = (unsigned long long) ::time (nullptr);
        length = appendNumber (o, length, textSize, at, 10);
        length = appendRaw (o, length, textSize, ",\"stack\":[");

        void* addresses[stackRoom];
        const int count = ::backtrace (addresses, stackRoom);
        bool first = true;
        for (int i = skip; i < count; ++i)
        {
            Dl_info info {};
            // Stays null when no module is found for the address, which frameText turns into "?".
            const char* path = nullptr;
            std::size_t offset = 0;
            if (::dladdr (addresses[i], &info) != 0 && info.dli_fname != nullptr)
            {
                path = info.dli_fname;
                // Counted from where the module was loaded, so it stays the same from run to run
                // although load addresses change: 0x1a40 in a module at 0x1000 gives 0xa40.
                offset = (std::size_t) ((const char*) addresses[i] - (const char*) info.dli_fbase);
            }

            char frame[512];
            frameText (path, offset, ownModule, frame, sizeof (frame));
            if (! first)
                length = appendRaw (o, length, textSize, ",");
            first = false;
            length = appendRaw (o, length, textSize, "\"");
            length = appendEscaped (o, length, textSize, frame);
            length = appendRaw (o, length, textSize, "\"");
        }
        length = appendRaw (o, length, textSize, "]}\n");

        makeFolder();

        // Builds folder/crash-product-time-pid.part; the process id keeps apart two processes that
        // crash within the same second.
        char fileName[textSize];
        std::size_t nameLength = appendRaw (fileName, 0, textSize, folder);
        nameLength = appendRaw (fileName, nameLength, textSize, "/crash-");
        nameLength = appendRaw (fileName, nameLength, textSize, product);
        nameLength = appendRaw (fileName, nameLength, textSize, "-");
        nameLength = appendNumber (fileName, nameLength, textSize, at, 10);
        nameLength = appendRaw (fileName, nameLength, textSize, "-");
        nameLength = appendNumber (fileName, nameLength, textSize, (unsigned long long) ::getpid(), 10);
        // Marks where the suffix starts, so that .part can be replaced by .json below.
        const auto stemLength = nameLength;
        appendRaw (fileName, nameLength, textSize, ".part");

        const int fd = ::open (fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;

        std::size_t written = 0;
        // One call may take only part of the text, so it goes on from where the last one stopped;
        // an error or zero bytes ends the loop.
        while (written < length)
        {
            const auto n = ::write (fd, o + written, length - written);
            if (n <= 0)
                break;
            written += (std::size_t) n;
        }
        ::close (fd);

        if (written != length)
        {
            ::unlink (fileName);
            return false;
        }

        // Renaming within one folder happens in a single step, so whoever looks for .json files
        // finds a complete report or none.
        char finalName[textSize];
        copyCut (finalName, textSize, fileName);
        finalName[stemLength] = 0;
        appendRaw (finalName, stemLength, textSize, ".json");
        return ::rename (fileName, finalName) == 0;
    }
} // namespace detail

void install (const char* productId, const char* version, const char* os, const char* osVersion,
              const char* cpu, const char* reportFolder, const char* module)
{
    copyCut (product, sizeof (product), productId);
    copyCut (folder, sizeof (folder), reportFolder);
    copyCut (ownModule, sizeof (ownModule), module);

    // Emptied first because appendField continues at the terminator; without this a second
    // install() would append to the old fields.
    prefix[0] = 0;
    appendRaw (prefix, 0, sizeof (prefix), "{");
    appendField ("t", "crash", true);
    appendField ("product", productId, false);
    appendField ("kind", "app", false);
    appendField ("version", version, false);
    appendField ("os", os, false);
    appendField ("osVersion", osVersion, false);
    appendField ("cpu", cpu, false);

    // A repeated call refreshes the texts above but must not register again: previous would then
    // hold onSignal itself, and a raised signal would come back here instead of reaching the
    // original action.
    if (installed.exchange (true))
        return;

    stack_t stack {};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof (altStack);
    stack.ss_flags = 0;
    ::sigaltstack (&stack, nullptr);

    for (int i = 0; i < numHandled; ++i)
    {
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        // Blocks no other signals during the handler, so a different one raised inside report()
        // still gets through to onSignal, where inHandler prevents a second report.
        sigemptyset (&action.sa_mask);
        // SA_SIGINFO matches the three-argument handler, and SA_ONSTACK is what makes it use
        // altStack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction (handledSignals[i], &action, &previous[i]);
    }

    // The first backtrace() loads the unwinder, which allocates: do it now,
    // outside any handler.
    void* warmUp[2];
    ::backtrace (warmUp, 2);
}

// The handlers stay registered either way; when off, report() returns at once and the signal still
// goes on to the previous action.
void setEnabled (bool on) noexcept
{
    enabled.store (on);
}
} // namespace halvo::crash
