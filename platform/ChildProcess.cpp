#include "platform/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
ChildProcess::~ChildProcess()
{
    kill();
}

pid_t ChildProcess::release() noexcept
{
    const auto released = pid;
    pid = 0;
    return released;
}

bool ChildProcess::start (const juce::StringArray& arguments, const juce::StringPairArray& environment)
{
    if (pid != 0 || arguments.isEmpty())
        return false;

    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // The environment as it is, with the given variables replaced or added.
    std::vector<std::string> envStorage;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    {
        const auto entry = juce::String::fromUTF8 (*e);
        if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            envStorage.push_back (*e);
    }
    for (auto& key : environment.getAllKeys())
        envStorage.push_back ((key + "=" + environment[key]).toStdString());
    std::vector<char*> envp;
    for (auto& s : envStorage)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The parent ignores SIGPIPE; the child starts with default signal handling.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    const int error = posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), envp.data());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (error != 0)
        return false;

    pid = child;
    exitStatus = unknownStatus;
    return true;
}

bool ChildProcess::reap (bool block)
{
    if (pid == 0)
        return true;

    int status = 0;
    pid_t result;
    do
        result = waitpid (pid, &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);

    if (result == 0)
        return false;

    if (result == pid)
    {
        if (WIFEXITED (status))
            exitStatus = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            exitStatus = -WTERMSIG (status);
    }

    // result < 0 (ECHILD): someone else reaped it; either way it is gone.
    pid = 0;
    return true;
}

bool ChildProcess::isRunning()
{
    return ! reap (false);
}

bool ChildProcess::waitForExit (int timeoutMs)
{
    if (timeoutMs < 0)
        return reap (true);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (reap (false))
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (2);
    }
}

void ChildProcess::kill()
{
    if (pid == 0)
        return;

    ::kill (pid, SIGKILL);
    reap (true);
}
} // namespace platform
