#include "platform/ChildProcess.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
    /** The one thread every child is started from. It is never ended or
        joined: it goes when the process goes, which is what its children's
        parent-death signal waits for. */
    class LastingSpawner
    {
    public:
        /** Runs `job` on the lasting thread and waits for it; false (and
            `job` not run) when that thread could not be started. */
        static bool run (const std::function<void()>& job)
        {
            static auto* spawner = makeSpawner();   // left to the process's end on purpose
            if (spawner == nullptr)
                return false;

            bool done = false;
            std::unique_lock<std::mutex> l (spawner->lock);
            spawner->jobs.push_back ([&job, &done]
            {
                job();
                const std::lock_guard<std::mutex> d (spawner->lock);
                done = true;
                spawner->finished.notify_all();
            });
            spawner->queued.notify_one();
            spawner->finished.wait (l, [&done] { return done; });
            return true;
        }

    private:
        static LastingSpawner* makeSpawner()
        {
            auto* spawner = new LastingSpawner();
            try
            {
                std::thread ([spawner] { spawner->serve(); }).detach();
            }
            catch (const std::system_error&)
            {
                delete spawner;
                return nullptr;
            }
            return spawner;
        }

        [[noreturn]] void serve()
        {
            for (;;)
            {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> l (lock);
                    queued.wait (l, [this] { return ! jobs.empty(); });
                    job = std::move (jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }

        std::mutex lock;
        std::condition_variable queued, finished;
        std::deque<std::function<void()>> jobs;
    };
} // namespace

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

    // The environment as it is, with the given variables replaced or added;
    // whether the starting thread lasts is this call's to say.
    auto makeEnvironment = [&environment] (bool threadLasts)
    {
        std::vector<std::string> envStorage;
        for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        {
            const auto key = juce::String::fromUTF8 (*e).upToFirstOccurrenceOf ("=", false, false);
            if (! environment.containsKey (key) && key != parentThreadLastsVariable)
                envStorage.push_back (*e);
        }
        for (auto& key : environment.getAllKeys())
            if (key != parentThreadLastsVariable)
                envStorage.push_back ((key + "=" + environment[key]).toStdString());
        if (threadLasts)
            envStorage.push_back (std::string (parentThreadLastsVariable) + "=1");
        return envStorage;
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing else this process holds goes with the child: not every library
    // here opens its files close-on-exec (JUCE's pipes and message socket
    // don't), and a worker must never hold another worker's pipe.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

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
    int error = 0;
    auto spawn = [&] (bool threadLasts)
    {
        auto envStorage = makeEnvironment (threadLasts);
        std::vector<char*> envp;
        for (auto& s : envStorage)
            envp.push_back (s.data());
        envp.push_back (nullptr);
        error = posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    };
    if (! LastingSpawner::run ([&spawn] { spawn (true); }))
        spawn (false);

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
