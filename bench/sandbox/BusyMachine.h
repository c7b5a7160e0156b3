#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sched.h>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_support
{
/** One spinning process per core this process may run on, at normal
    priority, for as long as it lives. */
class BusyMachine
{
public:
    BusyMachine()
    {
        cpu_set_t allowed;
        CPU_ZERO (&allowed);
        const int cores = ::sched_getaffinity (0, sizeof (allowed), &allowed) == 0
                              ? juce::jmax (1, CPU_COUNT (&allowed))
                              : (int) juce::jmax (1u, std::thread::hardware_concurrency());
        for (int i = 0; i < cores; ++i)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                // Only arithmetic here: this child of a threaded process may touch nothing else.
                volatile unsigned spin = 0;
                for (;;)
                    spin = spin * 1664525u + 1013904223u;
            }
            if (pid > 0)
                pids.push_back (pid);
        }
    }

    ~BusyMachine()
    {
        for (const auto pid : pids)
            ::kill (pid, SIGKILL);
        for (const auto pid : pids)
            ::waitpid (pid, nullptr, 0);
    }

    int count() const noexcept { return (int) pids.size(); }

private:
    std::vector<pid_t> pids;
};
} // namespace bench_support
