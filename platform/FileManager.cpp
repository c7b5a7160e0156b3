#include "platform/FileManager.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace platform
{
bool showInFileManager (const juce::File& folder)
{
    const juce::String path = folder.getFullPathName();
    char opener[] = "xdg-open";
    char* argv[] = { opener, const_cast<char*> (path.toRawUTF8()), nullptr };

    pid_t pid = 0;
    if (posix_spawnp (&pid, opener, nullptr, nullptr, argv, environ) != 0)
        return false;

    // xdg-open hands over to the file manager and ends; collect it then, so
    // that no zombie is left, without holding up the caller.
    std::thread ([pid]
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
} // namespace platform
