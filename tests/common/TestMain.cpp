// The main() of every test executable. Each test process gets a HOME and a
// maker support folder of its own, so that no test reads or writes the
// developer's real settings, and a fixed locale, time zone and motion setting
// so that results do not depend on the machine.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace
{
std::string makeTestHome()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/pondera-test-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return pattern;
}

/** JUCE installs its forgiving X error handler only in a real application;
    without it Xlib's default handler ends the process on the first harmless
    error (JUCE sets window properties whose atoms a display without a window
    manager, such as xvfb's, does not have). Tests that open windows get the
    same handler an application has. */
void tolerateXErrors()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        set ([] (void*, void*) { return 0; });
}

/** Keeps the JUCE message manager alive for the whole test run: plug-in
    instances may only be created where the message thread is reachable. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        tolerateXErrors();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

// Test executables can be started again as child processes (a sandbox worker,
// a helper process); such a child gets a chance to run instead of the tests.
// The default does nothing; a test library that needs it defines its own.
extern "C" __attribute__ ((weak)) int ponderaTestChildMain (int argc, char** argv);

int main (int argc, char** argv)
{
    if (ponderaTestChildMain != nullptr)
        if (const int code = ponderaTestChildMain (argc, argv); code >= 0)
            return code;

    // Started as a sandbox worker by a test executable that is none: running
    // the whole suite again here would start workers of its own, and so on.
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]).rfind ("--cindral-sandbox:", 0) == 0)
            return 3;

    // A child started by a test inherits the parent's environment and must keep it.
    std::string ownHome;
    if (std::getenv ("PONDERA_TEST_HOME_SET") == nullptr)
    {
        const auto home = makeTestHome();
        if (home.empty())
            return 2;

        ownHome = home;
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv ("HALVO_AUDIO_SUPPORT_DIR", (home + "/support").c_str(), 1);
        setenv ("HALVO_REDUCE_MOTION", "1", 1);
        setenv ("LANG", "C.UTF-8", 1);
        unsetenv ("LC_ALL");
        unsetenv ("LC_MESSAGES");
        setenv ("TZ", "UTC", 1);
        setenv ("PONDERA_TEST_HOME_SET", "1", 1);
        tzset();
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    // Listing tests (CTest's discovery) must not leave folders behind; neither must a run.
    if (! ownHome.empty() && std::getenv ("PONDERA_KEEP_TEST_HOME") == nullptr)
        juce::File (juce::String::fromUTF8 (ownHome.c_str())).deleteRecursively();

    return result;
}
