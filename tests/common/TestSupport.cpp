/*
 * Gives tests their files and their waiting. The path helpers build on HOME, read anew at each
 * call, or on folders fixed at compile time. The message helpers run the JUCE loop on the calling
 * thread, with settleMessages built on pumpMessagesUntil, and collectEndedChildren reaps finished
 * child processes.
 */
#include "tests/common/TestSupport.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace testing_support
{
juce::File testHome()
{
    return juce::File (juce::String::fromUTF8 (std::getenv ("HOME")));
}

juce::File buildFolder()
{
    return juce::File (PONDERA_BUILD_DIR);
}

juce::File testPluginBundle()
{
    return juce::File (PONDERA_TEST_PLUGIN_FOLDER)
        .getChildFile ("pondera_testplugin_artefacts/" PONDERA_TEST_PLUGIN_CONFIG "/VST3/Pondera Test Plugin.vst3");
}

juce::File makerTestPluginBundle()
{
    return juce::File (PONDERA_TEST_PLUGIN_FOLDER)
        .getChildFile ("pondera_makerplugin_artefacts/" PONDERA_TEST_PLUGIN_CONFIG "/VST3/Pondera Maker Test Plugin.vst3");
}

juce::File builtExecutable (const juce::String& name)
{
    // The folders are searched recursively in this order and the first match wins, so a name found
    // under app hides the same name under tests. No match gives an empty File.
    for (auto* folder : { "app", "tools", "tests" })
    {
        juce::Array<juce::File> found;
        buildFolder().getChildFile (folder).findChildFiles (found, juce::File::findFiles, true, name);
        for (auto& f : found)
            if (f.hasFileExtension ("") && f.existsAsFile())
                return f;
    }
    return {};
}

juce::File makeTempFolder (const juce::String& prefix)
{
    // An existing name gets a number appended, so repeated calls with one prefix give separate
    // folders.
    auto folder = testHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

bool pumpMessagesUntil (std::function<bool()> done, int ms)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void settleMessages (int ms)
{
    // The condition is never true, so this pump uses up the full ms.
    pumpMessagesUntil ([] { return false; }, ms);
    // Each round's marker queues behind what is already posted. If message A posts B while round
    // one runs, B is ahead of round two's marker.
    for (int step = 0; step < 4; ++step)
    {
        // Shared with the callback, which may still run after the wait has given up.
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { handled->store (true); });
        pumpMessagesUntil ([handled] { return handled->load(); }, 60000);
    }
}

juce::StringArray collectEndedChildren()
{
    juce::StringArray left;
    for (;;)
    {
        // Looked at before it is collected: a collected process has no name any more.
        siginfo_t info {};
        // WNOWAIT leaves the child uncollected, so its /proc entry can still be read. With no
        // ended child si_pid stays 0, and with no children at all the call fails; both end the
        // loop.
        if (waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid <= 0)
            return left;

        const auto pid = info.si_pid;
        // Read as a stream: /proc files tell no size.
        std::ifstream comm ("/proc/" + std::to_string (pid) + "/comm");
        std::string name;
        std::getline (comm, name);
        int status = 0;
        // Without this, the next waitid could report the same child again and the loop would not
        // end.
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}

        if (name != "gsettings" && name != "dconf")
            left.add (juce::String (pid) + " (" + (name.empty() ? "unknown" : juce::String (name)) + ")");
    }
}
} // namespace testing_support
