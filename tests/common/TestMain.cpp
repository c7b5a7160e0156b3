// The main() of every test executable. Each test process gets a HOME and a
// maker support folder of its own, so that no test reads or writes the
// developer's real settings, and a fixed locale, time zone and motion setting
// so that results do not depend on the machine.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Defined (by PONDERA_TESTS_OWN_THEIR_NETWORK) in the test executables whose
// tests listen on fixed ports, and (by PONDERA_TESTS_OWN_THEIR_LOCK_FOLDER) in
// those that start the application, whose one-instance lock lives in /var/tmp.
extern "C" __attribute__ ((weak)) bool ponderaTestsOwnTheirNetwork();
extern "C" __attribute__ ((weak)) bool ponderaTestsOwnTheirLockFolder();
// Defined (by PONDERA_TESTS_OWN_THEIR_DISPLAY) where tests need the keyboard focus.
extern "C" __attribute__ ((weak)) const char* ponderaTestsOwningTheirDisplay();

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

bool writeFile (const char* path, const std::string& text)
{
    const int fd = ::open (path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    ::close (fd);
    return written;
}

bool asked (bool (*optIn)()) { return optIn != nullptr && optIn(); }

/** Moves this (forked, single-threaded) process into a network of its own,
    with only a loopback device, which it brings up, and/or a /var/tmp of its
    own (an empty tmpfs: JUCE's lock files, such as the application's
    one-instance lock, live there). errno on failure. */
int enterNamespacesOfItsOwn (bool network, bool lockFolder)
{
    const int flags = (network ? CLONE_NEWNET : 0) | (lockFolder ? CLONE_NEWNS : 0);
    const auto uid = ::geteuid();
    const auto gid = ::getegid();
    if (::unshare (flags) != 0)
    {
        // Not allowed as this user: a user namespace of its own grants it,
        // keeping the same user and group ids inside.
        if (::unshare (CLONE_NEWUSER | flags) != 0)
            return errno;
        writeFile ("/proc/self/setgroups", "deny");
        if (! writeFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1")
            || ! writeFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1"))
            return errno != 0 ? errno : EPERM;
    }

    if (lockFolder)
    {
        // Private first, so that the new /var/tmp never shows outside.
        if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", "/var/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=64m") != 0)
            return errno;
    }

    if (! network)
        return 0;

    const int fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    ifreq request {};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    int error = 0;
    if (::ioctl (fd, SIOCGIFFLAGS, &request) != 0)
        error = errno;
    request.ifr_flags = (short) (request.ifr_flags | IFF_UP);
    if (error == 0 && ::ioctl (fd, SIOCSIFFLAGS, &request) != 0)
        error = errno;
    ::close (fd);
    return error;
}

pid_t networkChild = 0;

void passOn (int signal)
{
    if (networkChild > 0)
        ::kill (networkChild, signal);
}

/** Test executables that listen on fixed ports (a desk's own, the phone
    remote's) run their tests in a network of their own where the machine
    allows it, and those that start the application with a /var/tmp of their
    own: another program holding one of those ports, or another Pondera
    holding JUCE's one-instance lock, on this machine then decides nothing.
    The tests run in a child started again from this executable inside the
    new namespaces; this process only waits for it and returns its result.
    -1 when the tests are to run here (the machine's own network and
    folders): not asked for, already inside, only listing, or not allowed. */
int runInNamespacesOfItsOwn (char** argv)
{
    const bool network = asked (ponderaTestsOwnTheirNetwork);
    const bool lockFolder = asked (ponderaTestsOwnTheirLockFolder);
    if (! network && ! lockFolder)
        return -1;
    if (std::getenv ("PONDERA_TEST_NAMESPACES") != nullptr)
        return -1;
    for (int i = 1; argv[i] != nullptr; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return -1;

    int report[2];
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return -1;

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close (report[0]);
        ::close (report[1]);
        return -1;
    }
    if (child == 0)
    {
        ::close (report[0]);
        int error = enterNamespacesOfItsOwn (network, lockFolder);
        if (error == 0)
        {
            // Ends with this process, whatever ends it (a test's time-out).
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit (1);
            ::setenv ("PONDERA_TEST_NAMESPACES", "own", 1);
            if (network)
                ::setenv ("PONDERA_TEST_NETWORK", "own", 1);
            ::execv ("/proc/self/exe", argv);
            error = errno;
        }
        [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
        ::_exit (127);
    }

    ::close (report[1]);
    int error = 0;
    ssize_t got;
    while ((got = ::read (report[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
    ::close (report[0]);
    if (got > 0)
    {
        // It could not get there: the tests run here, in the machine's network.
        while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}
        std::fprintf (stderr, "Note: no %s of the tests' own on this machine (%s); they use the machine's.\n",
                      network ? "network" : "lock folder", std::strerror (error));
        return -1;
    }

    networkChild = child;
    for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        std::signal (signal, passOn);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED (status))
        return WEXITSTATUS (status);
    return 128 + (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
}

/** True when this run is of one test alone (CTest's --gtest_filter) and
    the executable names it among those needing a display of their own. */
bool runsATestNeedingItsOwnDisplay (int argc, char** argv)
{
    if (ponderaTestsOwningTheirDisplay == nullptr || std::getenv ("DISPLAY") == nullptr)
        return false;

    const std::string option = "--gtest_filter=";
    std::string test;
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]).rfind (option, 0) == 0)
            test = std::string (argv[i]).substr (option.size());

    const std::string names = "," + std::string (ponderaTestsOwningTheirDisplay()) + ",";
    return ! test.empty() && names.find ("," + test + ",") != std::string::npos;
}

pid_t displayServer = 0;

void stopOwnDisplay()
{
    if (displayServer <= 0)
        return;
    ::kill (displayServer, SIGTERM);
    while (::waitpid (displayServer, nullptr, 0) < 0 && errno == EINTR) {}
    displayServer = 0;
}

/** Starts an Xvfb of this process's own on a display number it picks itself
    and points DISPLAY at it. False when it cannot: the test then runs on the
    shared display, as before. */
bool startOwnDisplay()
{
    int number[2];
    if (::pipe2 (number, O_CLOEXEC) != 0)
        return false;

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close (number[0]);
        ::close (number[1]);
        return false;
    }
    if (child == 0)
    {
        // The server ends with this process, whatever ends it (a test's time-out).
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit (1);
        ::fcntl (number[1], F_SETFD, 0);
        if (const int quiet = ::open ("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0)
        {
            ::dup2 (quiet, STDOUT_FILENO);
            ::dup2 (quiet, STDERR_FILENO);
        }
        const auto fd = std::to_string (number[1]);
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                  static_cast<char*> (nullptr));
        ::_exit (127);
    }

    ::close (number[1]);
    std::string digits;
    for (;;)
    {
        pollfd ready { number[0], POLLIN, 0 };
        if (::poll (&ready, 1, 20000) <= 0)
            break;
        char c = 0;
        const auto got = ::read (number[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        digits += c;
    }
    ::close (number[0]);

    displayServer = child;
    if (digits.empty())
    {
        stopOwnDisplay();
        return false;
    }
    ::setenv ("DISPLAY", (":" + digits).c_str(), 1);
    return true;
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

    if (const int code = runInNamespacesOfItsOwn (argv); code >= 0)
        return code;

    // As the application does first thing: a write to a pipe or socket whose
    // reader has gone returns an error instead of ending the test process.
    std::signal (SIGPIPE, SIG_IGN);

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

    if (runsATestNeedingItsOwnDisplay (argc, argv) && ! startOwnDisplay())
        std::fprintf (stderr, "Note: no X display of the test's own (Xvfb would not start); it uses the shared one.\n");

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    stopOwnDisplay();

    // Listing tests (CTest's discovery) must not leave folders behind; neither must a run.
    if (! ownHome.empty() && std::getenv ("PONDERA_KEEP_TEST_HOME") == nullptr)
        juce::File (juce::String::fromUTF8 (ownHome.c_str())).deleteRecursively();

    return result;
}
