// What a killed application leaves running: its sandbox workers must end
// with it, however it ended.

#include "AppRunSupport.h"

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
/** Process ids whose parent is `parent` and whose command line holds `word`. */
std::vector<pid_t> childrenOf (pid_t parent, const std::string& word)
{
    std::vector<pid_t> found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.containsOnly ("0123456789"))
            continue;
        std::ifstream stat ((entry.getFile().getFullPathName() + "/stat").toStdString());
        std::string line;
        std::getline (stat, line);
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest (line.substr (close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid != parent || state == 'Z')
            continue;
        // Arguments are separated by NULs there.
        std::ifstream in ((entry.getFile().getFullPathName() + "/cmdline").toStdString(), std::ios::binary);
        const std::string commandLine ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        if (commandLine.find (word) != std::string::npos)
            found.push_back ((pid_t) name.getIntValue());
    }
    return found;
}

/** Gone, or a zombie nobody has collected yet: either way it runs no more. */
bool hasEnded (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (stat, line))
        return true;
    const auto close = line.rfind (')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

/** How many threads the process runs (0 when it is gone). */
int threadsOf (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("Threads:", 0) == 0)
            return std::atoi (line.c_str() + 8);
    return 0;
}
} // namespace

TEST (HostDeath, EveryWorkerEndsWithinASecondOfTheApplicationsKillAlsoAStoppedOne)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const auto description = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
    ASSERT_TRUE (description.name.isNotEmpty()) << "the test plug-in is missing: build pondera_testplugin";

    // A mix of four channels, each with the other maker's test plug-in: four
    // workers in a normal (not safe-mode) start.
    AppRun app;
    {
        cindral::AudioEngine engine;
        engine.prepare (48000.0, 256, 2, 2);
        engine.setChannelCount (4);
        auto tree = cindral::session::capture (engine);
        int placed = 0;
        for (auto child : tree)
        {
            if (! child.hasType (cindral::session::ids::channel) || placed == 4)
                continue;
            juce::ValueTree insert (cindral::session::ids::insert);
            insert.setProperty ("uid", placed + 1, nullptr);
            if (auto xml = description.createXml())
                insert.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
            child.appendChild (insert, nullptr);
            ++placed;
        }
        ASSERT_EQ (placed, 4);
        ASSERT_TRUE (app.dataFolder().createDirectory());
        ASSERT_TRUE (cindral::session::saveToFile (tree, app.autosaveFile()));
    }

    ASSERT_TRUE (app.start ({ "--demo", "2" }));
    juce::String why;
    ASSERT_TRUE (app.waitUntilRunning (why)) << why;
    const auto host = app.pid();
    std::vector<pid_t> workers;
    ASSERT_TRUE (waitFor ([&] { workers = childrenOf (host, "cindral-sandbox"); return workers.size() >= 4; }, 60000))
        << workers.size() << " workers\n" << app.errors();

    // Workers past the first step of their main (they start threads only
    // after it), one of them stopped: it can do nothing by itself.
    ASSERT_TRUE (waitFor ([&]
    {
        for (auto pid : workers)
            if (threadsOf (pid) < 2)
                return false;
        return true;
    }, 60000)) << app.errors();
    ASSERT_EQ (::kill (workers.front(), SIGSTOP), 0);
    ASSERT_TRUE (waitFor ([&]
    {
        std::ifstream stat ("/proc/" + std::to_string (workers.front()) + "/stat");
        std::string line;
        std::getline (stat, line);
        const auto close = line.rfind (')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
    }, 10000)) << "the worker is stopped";

    const auto killed = juce::Time::getMillisecondCounterHiRes();
    ::kill (host, SIGKILL);
    double lastEnded = -1.0, hostEnded = -1.0;
    waitFor ([&]
    {
        if (hostEnded < 0 && hasEnded (host))
            hostEnded = juce::Time::getMillisecondCounterHiRes() - killed;
        for (auto pid : workers)
            if (! hasEnded (pid))
                return false;
        lastEnded = juce::Time::getMillisecondCounterHiRes() - killed;
        return true;
    }, 10000);
    app.kill();
    for (auto pid : workers)
        if (! hasEnded (pid))
            ::kill (pid, SIGKILL);
    ASSERT_GE (lastEnded, 0.0) << "workers still running 10 s after their host was killed";
    std::cerr << "[ measured ] the host ended " << hostEnded << " ms and the last of " << workers.size() << " workers (one stopped) "
              << lastEnded << " ms after the host's SIGKILL\n";
    // About a second: the kernel ends them, nothing in them needs to run.
    EXPECT_LT (lastEnded, 1000.0);
}
