// What the start page costs at 1440 × 900, as a share of a 60 Hz frame
// (16.7 ms): one 50 ms animation tick of the settled page, painting only
// what the tick asked to repaint, as its window would; the whole page at a
// moving animation time (the intro, a resize, a hover change); the whole page
// at an unchanged time; and how many times a page left alone repaints over
// 10 s once it has settled.

#include "ui/Theme.h"
#include "ui/WelcomeView.h"
#include "halvoui/ReduceMotion.h"
#include "tests/halvoui/RepaintLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
constexpr double frameMs = 1000.0 / 60.0;

void fillPage (cindral::WelcomeView& page)
{
    page.greetName = "Maria";
    page.hasLast = true;
    page.lastName = "Sunday service";
    page.lastChannels = 24;
    page.versionText = "0.31.0";
    page.audio.current = "ALSA|Stage box";
    page.audio.latencyMs = 3.2;
    for (int i = 0; i < 24; ++i)
    {
        page.levels.add (0.02f * (float) (i % 8));
        page.lastSound.add (0.0);
    }
    page.setBounds (0, 0, 1440, 900);
}

void shareOfFrame (benchmark::State& state)
{
    state.counters["share_of_frame"] = benchmark::Counter ((double) state.iterations() * frameMs / 1000.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void motionOn()
{
    setenv ("HALVO_REDUCE_MOTION", "0", 1);
    halvoui::detail::forgetReduceMotion();
}

/** A filled page on screen, animated by its own timer on a clock the benchmark moves. */
struct ShownPage
{
    ShownPage()
    {
        motionOn();
        page.clockMs = [this] { return clock; };
        fillPage (page);
        page.addToDesktop (0);
        page.setVisible (true);
    }
    ~ShownPage()
    {
        page.setCachedComponentImage (nullptr);
        page.removeFromDesktop();
    }

    double clock = 0.0;
    cindral::WelcomeView page;
};

void wholePage (benchmark::State& state, bool moving)
{
    motionOn();
    cindral::WelcomeView page;
    fillPage (page);
    juce::Image image (juce::Image::RGB, 1440, 900, false);
    juce::Graphics g (image);
    float phase = 4.0f;
    for (auto _ : state)
    {
        if (moving)
            phase += 0.05f;
        page.phase = phase;
        page.paintEntireComponent (g, true);
    }
    shareOfFrame (state);
}

void wholePageFrame (benchmark::State& state) { wholePage (state, true); }
void stillFrame (benchmark::State& state) { wholePage (state, false); }

/** One tick of the page's own timer on a settled, visible page (the pointer
    moved lately), then a paint of what the tick asked to repaint. */
void animatedFrame (benchmark::State& state)
{
    ShownPage shown;
    auto& page = shown.page;
    auto& clock = shown.clock;
    auto& log = ui_test::RepaintLog::installOn (page);
    juce::Image image (juce::Image::RGB, 1440, 900, false);

    double pixels = 0;
    auto tick = [&] {
        clock += 50.0;
        page.lastMove = clock;
        page.timerCallback();
        pixels += log.pixels();
        log.paintInto (image);
    };
    clock += 2000.0; // past the intro
    for (int i = 0; i < 4; ++i)
        tick();

    pixels = 0;
    for (auto _ : state)
        tick();
    shareOfFrame (state);
    state.counters["repainted_share"] = pixels / (double) state.iterations() / (1440.0 * 900.0);
}

/** Ten seconds of 50 ms ticks on a settled page (no pointer for 90 s), on a
    clock the benchmark moves; counts the ticks that repainted. */
void idleRepaints (benchmark::State& state)
{
    ShownPage shown;
    auto& page = shown.page;
    auto& clock = shown.clock;
    double repaints = 0;
    for (auto _ : state)
    {
        clock += 91000.0;
        for (int tick = 0; tick < 200; ++tick)
        {
            const auto before = page.phase;
            clock += 50.0;
            page.timerCallback();
            repaints += page.phase != before ? 1 : 0;
        }
    }
    state.counters["repaints_per_10s"] = repaints / (double) state.iterations();
}

} // namespace

BENCHMARK (animatedFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (wholePageFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (stillFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (idleRepaints)->Iterations (3);

/** The forgiving X error handler a JUCE application installs; without it
    xvfb's missing window-manager atoms end the process. */
static void tolerateXErrors()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    }
}

/** With PONDERA_SHOTS set, the whole page at the animation time 4 s as a
    picture, for comparing what two builds draw. */
static void keepShot()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("PONDERA_SHOTS", {});
    if (folder.isEmpty())
        return;
    motionOn();
    double clock = 0.0;
    cindral::WelcomeView page;
    page.clockMs = [&clock] { return clock; };
    page.introStart = page.pulseStart = 0.0;
    clock = 10000.0; // the intro is over
    fillPage (page);
    page.phase = 4.0f;
    juce::Image image (juce::Image::RGB, 1440, 900, false);
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
    }
    juce::FileOutputStream out (juce::File (folder).getChildFile ("welcome-bench.png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

int main (int argc, char** argv)
{
    tolerateXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    cindral::theme::startUp();
    keepShot();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
