#pragma once

#include <juce_core/juce_core.h>

/** Written once at namespace scope in a test file of an executable whose
    tests listen on fixed ports (a desk's own, the phone remote's): the
    executable then runs its tests in a network of their own where the
    machine allows it (see TestMain.cpp), so that another program holding
    such a port decides nothing. */
#define PONDERA_TESTS_OWN_THEIR_NETWORK \
    extern "C" __attribute__ ((weak)) bool ponderaTestsOwnTheirNetwork() { return true; }

/** Written once at namespace scope in a test file of an executable whose
    tests start the application: JUCE lets one instance run per machine, by
    a lock file in /var/tmp, so the executable runs its tests with a /var/tmp
    of their own where the machine allows it (see TestMain.cpp), and another
    Pondera running on the machine decides nothing. */
#define PONDERA_TESTS_OWN_THEIR_LOCK_FOLDER \
    extern "C" __attribute__ ((weak)) bool ponderaTestsOwnTheirLockFolder() { return true; }

/** Written once at namespace scope in a test file whose named tests (a
    comma-separated list of "Suite.Test") need the keyboard focus of a real
    window: run alone, as CTest runs each test, such a test gets an X display
    of its own (see TestMain.cpp). On the display the tests share, every new
    window of another test program takes the focus, and there is no window
    manager to give it back. */
#define PONDERA_TESTS_OWN_THEIR_DISPLAY(testNames) \
    extern "C" __attribute__ ((weak)) const char* ponderaTestsOwningTheirDisplay() { return testNames; }

namespace testing_support
{
/** The temporary HOME this test process runs in (removed when it ends). */
juce::File testHome();

/** The build tree's root folder. */
juce::File buildFolder();

/** The project's own test VST3 bundles (exact bundle folder, no trailing slash). */
juce::File testPluginBundle();       ///< made by an "other maker": sandboxed by default
juce::File makerTestPluginBundle();  ///< made by "Halvo Audio": runs in the application

/** An executable built by this project (tools/, app/) by its target name. */
juce::File builtExecutable (const juce::String& name);

/** A fresh, empty folder inside the test HOME. */
juce::File makeTempFolder (const juce::String& prefix);

/** Runs the message loop for up to ms milliseconds or until done() is true. */
bool pumpMessagesUntil (std::function<bool()> done, int ms);

/** Runs the message loop for at least ms milliseconds, and then on until
    every message posted before the call has been handled, and what those
    post in turn, a few steps deep. Time alone is no wait for work already
    posted: on a busy machine the loop may not run at all for longer than ms. */
void settleMessages (int ms);

/** Collects every child of this process that has ended without being
    collected, and lists those this project started, as "pid (program)".

    An empty list is what a test that stopped its workers expects. JUCE's X11
    layer is not held to it: setting up the desktop, it runs gsettings (or
    dconf) to read the theme and the scale, waits 200 ms for the answer and
    never collects a probe that took longer, as one does under load. Such a
    probe is collected here but not listed: it says nothing about the code
    under test. */
juce::StringArray collectEndedChildren();

/** URIs of real LV2 plug-ins that Debian packages install (x42-plugins, lsp-plugins-lv2). */
namespace lv2
{
    inline constexpr const char* x42Delay = "http://gareus.org/oss/lv2/nodelay";
    inline constexpr const char* lspCompressorMono = "http://lsp-plug.in/plugins/lv2/compressor_mono";
    inline constexpr const char* lspSidechainCompressorMono = "http://lsp-plug.in/plugins/lv2/sc_compressor_mono";
    inline constexpr const char* lspSidechainCompressorStereo = "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo";
}
} // namespace testing_support
