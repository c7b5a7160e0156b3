// Start-up to the first frame: from starting the process until its main
// window is mapped on the X display, for Pondera (demo mode, no start page)
// and for a bare JUCE window application, measured alternately in one run.

#include "platform/ChildProcess.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <thread>

namespace
{
/** True when a viewable top-level window of at least 1000 x 700 is on the
    display: on the benchmark's own virtual display only the started
    program makes one (titles are set in a form XFetchName does not read). */
bool windowShown (Display* display)
{
    Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};
        found = XGetWindowAttributes (display, children[i], &attributes) != 0
             && attributes.map_state == IsViewable && attributes.width >= 1000 && attributes.height >= 700;
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

/** Milliseconds until the window shows, or -1 after 30 s. */
double timeToWindow (const juce::StringArray& command)
{
    // A window can go between listing and asking: ignore such errors
    // instead of Xlib's default of ending the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1.0;

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pondera-startbench", {});
    home.createDirectory();
    juce::StringArray full { "/usr/bin/env", "HOME=" + home.getFullPathName(),
                             "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                             "HALVO_AUDIO_SUPPORT_DIR=" + home.getChildFile ("support").getFullPathName() };
    full.addArray (command);

    platform::ChildProcess process;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double elapsed = -1.0;
    if (process.start (full))
    {
        while (juce::Time::getMillisecondCounterHiRes() - start < 30000.0)
        {
            if (windowShown (display))
            {
                elapsed = juce::Time::getMillisecondCounterHiRes() - start;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        if (const auto pid = process.getPid(); pid > 0)
            ::kill (pid, SIGTERM);
        if (! process.waitForExit (20000))
            process.kill();
    }
    XCloseDisplay (display);
    home.deleteRecursively();
    return elapsed;
}

void measure (benchmark::State& state, const juce::StringArray& command)
{
    for (auto _ : state)
    {
        const auto ms = timeToWindow (command);
        if (ms < 0)
        {
            state.SkipWithError ("no window within 30 s (no display, or another instance runs)");
            break;
        }
        state.SetIterationTime (ms / 1000.0);
    }
}

void StartUpToWindowPondera (benchmark::State& state)
{
    measure (state, { PONDERA_APP_PATH, "--demo", "--no-welcome" });
}

void StartUpToWindowBareJuce (benchmark::State& state)
{
    measure (state, { PONDERA_BARE_APP_PATH });
}

/** The same for another build of Pondera named by PONDERA_BENCH_OTHER_APP
    (another revision, say), so that a change is measured before and after
    in one run; nothing is measured without it. */
void StartUpToWindowOtherPondera (benchmark::State& state)
{
    const auto other = juce::SystemStats::getEnvironmentVariable ("PONDERA_BENCH_OTHER_APP", {});
    if (other.isEmpty())
    {
        state.SkipWithError ("PONDERA_BENCH_OTHER_APP is not set");
        for (auto _ : state) {}
        return;
    }
    measure (state, { other, "--demo", "--no-welcome" });
}
} // namespace

BENCHMARK (StartUpToWindowBareJuce)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (StartUpToWindowPondera)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (StartUpToWindowOtherPondera)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
