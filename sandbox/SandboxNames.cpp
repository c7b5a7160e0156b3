/*
 * Builds the names of what a host makes for its workers, and finds and removes what dead hosts
 * left behind. The builders put the host's process id into each name and ownerOf reads it back, so
 * the two sides must change together. The sweep lists a folder by pattern, then checks each
 * entry's type, host and user before removing it. No list of files is kept: the names on disk are
 * the only record.
 */
#include "sandbox/SandboxNames.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <vector>
#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace cindral::sandbox::names
{
namespace
{
constexpr long memoryFileSystem = 0x01021994;   // tmpfs
constexpr int pidHexDigits = 8;
constexpr int randomHexDigits = 16;

bool isWritableMemoryFolder (const juce::File& folder)
{
    struct statfs info {};
    return folder.isDirectory()
        && ::statfs (folder.getFullPathName().toRawUTF8(), &info) == 0
        && (long) info.f_type == memoryFileSystem
        && ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

pid_t parseDecimalPid (const juce::String& digits)
{
    // Ten digits fit easily in 64 bits, so the conversion can't overflow; 4000000000 passes this
    // test and is turned down by the range check below.
    if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
        return 0;
    const auto value = digits.getLargeIntValue();
    return value > 0 && value < 0x7fffffff ? (pid_t) value : 0;
}

bool isRunning (pid_t pid)
{
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists but belongs
    // to another user, so it counts as running.
    return ::kill (pid, 0) == 0 || errno == EPERM;
}

bool isFifo (const juce::File& f)
{
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

/** The names in `folder` that match `pattern`, read as bytes: anyone may
    name a file in /dev/shm or /tmp, and only names that could be ours (plain
    ASCII, not hidden) ever become text. */
std::vector<std::string> candidateNames (const juce::File& folder, const char* pattern)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return names;
    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        // Bytes above 0x7f fail whether char is signed or not: as negative values they miss the
        // first test, as positive ones the second.
        const bool plain = std::all_of (name.begin(), name.end(), [] (char c) { return c > 0x20 && c < 0x7f; });
        if (plain && name[0] != '.' && ::fnmatch (pattern, name.c_str(), 0) == 0)
            names.push_back (name);
    }
    ::closedir (dir);
    return names;
}

int removeDeadIn (const juce::File& folder, bool directories, const char* pattern,
                  const std::function<bool (const juce::File&)>& fits)
{
    int removed = 0;
    for (const auto& name : candidateNames (folder, pattern))
    {
        const auto f = folder.getChildFile (juce::String (name));
        struct stat info {};
        // lstat doesn't follow links, so a symbolic link never counts as a directory: a folder
        // sweep skips it, and a file sweep can unlink only the link, not its target.
        if (::lstat (f.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode) != directories)
            continue;
        const auto owner = ownerOf (f.getFileName());
        // An owner of 0 means the name isn't ours. When a dead host's pid has been reused, its
        // leftovers stay until a sweep finds that pid free.
        if (owner <= 0 || owner == ::getpid() || isRunning (owner) || info.st_uid != ::getuid() || ! fits (f))
            continue;
        if (directories ? f.deleteRecursively() : (::unlink (f.getFullPathName().toRawUTF8()) == 0))
            ++removed;
    }
    return removed;
}
} // namespace

juce::File memoryFolder()
{
    const juce::File shm ("/dev/shm");
    if (isWritableMemoryFolder (shm))
        return shm;
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && juce::File::isAbsolutePath (runtime))
        if (const juce::File folder (runtime); isWritableMemoryFolder (folder))
            return folder;
    return temporaryFolder();
}

juce::File sharedBlockFile (const juce::String& token, pid_t host)
{
    return memoryFolder().getChildFile ("cindral-" + juce::String ((int) host) + "-" + token + ".shm");
}

juce::String signalName (const juce::String& token, pid_t host)
{
    return "/cd" + juce::String ((int) host) + "-" + token;
}

juce::String pipeName (pid_t host)
{
    // Padding keeps the length fixed, which ownerOf relies on: host 1234 gives p000004d2 and 16
    // more digits, 25 characters in all.
    return "p" + juce::String::toHexString ((int) host).paddedLeft ('0', pidHexDigits)
               + juce::String::toHexString (juce::Random().nextInt64()).paddedLeft ('0', randomHexDigits);
}

juce::File workerTempFolder (const juce::String& token, pid_t host)
{
    return temporaryFolder().getChildFile ("cindral-" + juce::String ((int) host) + "-w" + token);
}

juce::File pipeFile (const juce::String& name, const char* suffix)
{
    return juce::File ("/tmp/" + juce::File::createLegalFileName (name) + suffix);
}

pid_t ownerOf (const juce::String& fileName)
{
    // cindral-<pid>-<token>.shm and cindral-<pid>-w<token> (blocks, worker folders)
    if (fileName.startsWith ("cindral-"))
        return parseDecimalPid (fileName.substring (8).upToFirstOccurrenceOf ("-", false, false));

    // sem.cd<pid>-<token> (semaphores, as the system names them on disk)
    if (fileName.startsWith ("sem.cd"))
        return parseDecimalPid (fileName.substring (6).upToFirstOccurrenceOf ("-", false, false));

    // p<8 hex pid><16 hex>_in / _out (pipes)
    if (fileName.startsWith ("p") && (fileName.endsWith ("_in") || fileName.endsWith ("_out")))
    {
        const auto digits = fileName.substring (1).upToLastOccurrenceOf ("_", false, false);
        if (digits.length() != pidHexDigits + randomHexDigits || ! digits.containsOnly ("0123456789abcdef"))
            return 0;
        // Eight digits can exceed the signed range and come out negative, so callers must test for
        // a value above 0, as removeDeadIn does.
        return (pid_t) digits.substring (0, pidHexDigits).getHexValue32();
    }
    return 0;
}

int removeLeftoversOfDeadHosts()
{
    const auto anything = [] (const juce::File&) { return true; };
    const auto memory = memoryFolder();
    int removed = removeDeadIn (memory, false, "cindral-*.shm", anything);
    // The C library keeps named semaphores in this folder, whichever one memoryFolder picked for
    // the blocks.
    removed += removeDeadIn (juce::File ("/dev/shm"), false, "sem.cd*", anything);
    // The pattern is loose and /tmp is shared with other programs, so only FIFOs are considered.
    removed += removeDeadIn (juce::File ("/tmp"), false, "p*_*", isFifo);
    removed += removeDeadIn (temporaryFolder(), true, "cindral-*-w*", anything);
    // A host that found no memory-backed folder put its blocks here. The test avoids sweeping the
    // same folder twice.
    if (memory != temporaryFolder())
        removed += removeDeadIn (temporaryFolder(), false, "cindral-*.shm", anything);
    return removed;
}
} // namespace cindral::sandbox::names
