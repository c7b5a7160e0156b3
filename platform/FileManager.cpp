#include "platform/FileManager.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace platform
{
bool showInFileManager (const juce::File& folder)
{
    const juce::String path = folder.getFullPathName();
    char opener[] = "xdg-open";
    char* argv[] = { opener, const_cast<char*> (path.toRawUTF8()), nullptr };

    // The file manager gets none of this process's descriptors.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int error = posix_spawnp (&pid, opener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    if (error != 0)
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
