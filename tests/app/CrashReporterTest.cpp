// The reporter installs process-wide signal handlers, so every fault happens
// in a forked child; the parent reads what the child left behind.

#include "app/core/CrashReporter.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace halvo::crash;

namespace
{
// How a child ended. The defaults also stand for a failed fork, a failed wait and a normal exit,
// so a test that expects a signal fails on bySignal in all three cases.
struct ChildEnd
{
    bool bySignal = false;
    int signal = 0;
};

/** Runs body in a forked child and waits for it to end. */
ChildEnd runInChild (const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The tests' bodies end in a raised signal and are not expected to return. If one does,
        // _exit ends the child without running the test program's exit handlers or flushing its
        // copied output buffers, and the parent sees no signal.
        body();
        ::_exit (0);
    }

    int status = 0;
    ChildEnd end;
    // The pid check comes first because a failed fork gives -1, and waitpid (-1, ...) would wait
    // for any child instead of this one.
    if (pid > 0 && ::waitpid (pid, &status, 0) == pid && WIFSIGNALED (status))
    {
        end.bySignal = true;
        end.signal = WTERMSIG (status);
    }
    return end;
}

/** This test executable's file name: its frames count as the application's own. */
juce::String ownName()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
}

// Called inside the forked child, so the handlers it installs end with that child. The fixed
// version and the default product are the values the JSON checks compare with.
void installFor (const juce::File& folder, const char* product = "pondera")
{
    install (product, "0.31.0", "Linux", "6.1.0", "x64", folder.getFullPathName().toRawUTF8(), ownName().toRawUTF8());
}

// The pattern leaves the extension open, so any file with a name starting with "crash-" counts,
// not only a finished .json. Subfolders are not searched.
juce::Array<juce::File> reportsIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "crash-*");
}

// Called with 70 it stands 71 levels deep when the signal is raised, one for each depth from 70
// down to 0. Inlining would merge levels and make the stack shorter than the test counts on.
__attribute__ ((noinline)) int recurseThenFault (int depth)
{
    if (depth == 0)
    {
        ::raise (SIGSEGV);
        return 0;
    }
    // Keeps the call from becoming a jump, so every level is a frame.
    volatile int keep = recurseThenFault (depth - 1);
    return keep + 1;
}
} // namespace

// Nothing here creates the two nested folders, so finding a report in them also shows that they
// are made on the way. Each signal gets a temporary folder of its own, which is why exactly one
// report is expected every time.
TEST (CrashReporter, AFaultWritesOneReportWithItsFieldsInOrder)
{
    struct Case { int signal; const char* name; };
    const Case cases[] = { { SIGSEGV, "SIGSEGV" }, { SIGBUS, "SIGBUS" }, { SIGABRT, "SIGABRT" },
                           { SIGFPE, "SIGFPE" }, { SIGILL, "SIGILL" }, { SIGTRAP, "SIGTRAP" } };

    for (const auto& c : cases)
    {
        const auto folder = testing_support::makeTempFolder ("crash").getChildFile ("telemetry").getChildFile ("crashes");
        // Whole seconds taken on both sides of the child's life. The report's "at" must lie
        // between them, ends included, since the fault often falls in the same second as both.
        const auto before = (juce::int64) std::time (nullptr);
        const auto end = runInChild ([&]
        {
            installFor (folder);
            setEnabled (true);
            ::raise (c.signal);
        });
        const auto after = (juce::int64) std::time (nullptr);

        // The signal took its normal course after the report.
        EXPECT_TRUE (end.bySignal) << c.name;
        EXPECT_EQ (end.signal, c.signal) << c.name;

        const auto reports = reportsIn (folder);
        ASSERT_EQ (reports.size(), 1) << c.name;
        const auto file = reports[0];
        EXPECT_EQ (file.getFileExtension(), ".json");
        EXPECT_TRUE (file.getFileName().startsWith ("crash-pondera-"));

        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.endsWith ("}\n"));
        EXPECT_EQ (text.indexOfChar ('\n'), text.length() - 1) << "one line";

        const auto json = juce::JSON::parse (text);
        auto* object = json.getDynamicObject();
        ASSERT_NE (object, nullptr) << text;

        juce::StringArray keys;
        // JUCE keeps an object's properties in the order they were parsed, so the joined names
        // show the order of the fields in the file.
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());
        EXPECT_EQ (keys.joinIntoString (","), "t,product,kind,version,os,osVersion,cpu,signal,at,stack");
        EXPECT_EQ (json["t"].toString(), "crash");
        EXPECT_EQ (json["product"].toString(), "pondera");
        EXPECT_EQ (json["kind"].toString(), "app");
        EXPECT_EQ (json["version"].toString(), "0.31.0");
        EXPECT_EQ (json["signal"].toString(), c.name);
        // The JSON parser gives an int or an int64 depending on the size of the number; a quoted
        // time would be neither.
        EXPECT_TRUE (json["at"].isInt() || json["at"].isInt64());
        EXPECT_GE ((juce::int64) json["at"], before);
        EXPECT_LE ((juce::int64) json["at"], after);
        EXPECT_TRUE (file.getFileName().contains ("-" + json["at"].toString() + "-"));

        // The test executable's own frames are named with an offset.
        bool ownFrame = false;
        // One matching frame is enough: the stack can also hold frames from system libraries, such
        // as the C library's raise, which carry other names.
        for (const auto& frame : *json["stack"].getArray())
            ownFrame = ownFrame || frame.toString().startsWith (ownName() + "+0x");
        EXPECT_TRUE (ownFrame) << text;
    }
}

// The reporter is installed but switched off. The signal must still end the child as usual, so
// being disabled may not swallow the fault.
TEST (CrashReporter, DisabledWritesNothing)
{
    const auto folder = testing_support::makeTempFolder ("crashoff");
    const auto end = runInChild ([&]
    {
        installFor (folder);
        setEnabled (false);
        ::raise (SIGSEGV);
    });
    EXPECT_TRUE (end.bySignal);
    EXPECT_EQ (end.signal, SIGSEGV);
    EXPECT_TRUE (reportsIn (folder).isEmpty());
}

TEST (CrashReporter, ASecondFaultDuringTheReportWritesNothing)
{
    // The previous SIGABRT action faults again: the reporter is called a
    // second time while its first report is done, and must only step aside.
    const auto folder = testing_support::makeTempFolder ("crashtwice");
    const auto end = runInChild ([&]
    {
        struct sigaction faultAgain {};
        faultAgain.sa_handler = [] (int) { ::raise (SIGSEGV); };
        sigemptyset (&faultAgain.sa_mask);
        ::sigaction (SIGABRT, &faultAgain, nullptr);

        // Must follow the sigaction call above, so that the reporter finds faultAgain as the
        // earlier SIGABRT action and hands the signal on to it after writing its report.
        installFor (folder);
        setEnabled (true);
        ::raise (SIGABRT);
    });
    EXPECT_TRUE (end.bySignal);
    // The child dies of the second fault while the only report names the first: SIGABRT is
    // reported, faultAgain raises SIGSEGV, and that one ends the process.
    EXPECT_EQ (end.signal, SIGSEGV);

    const auto reports = reportsIn (folder);
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (juce::JSON::parse (reports[0].loadFileAsString())["signal"].toString(), "SIGABRT");
}

TEST (CrashReporter, ADeepStackGivesFiftyFrames)
{
    const auto folder = testing_support::makeTempFolder ("crashdeep");
    runInChild ([&]
    {
        installFor (folder);
        setEnabled (true);
        // 70 levels are well over the limit, so the report has to cut the stack to exactly 50
        // entries instead of just running out of frames.
        recurseThenFault (70);
    });
    const auto reports = reportsIn (folder);
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (juce::JSON::parse (reports[0].loadFileAsString())["stack"].size(), 50);
}

TEST (CrashReporter, LongAndAwkwardTextsAreCutAndEscaped)
{
    const auto folder = testing_support::makeTempFolder ("crashtext");
    const std::string longProduct (70, 'p');
    runInChild ([&]
    {
        install (longProduct.c_str(), "1.0 \"beta\"\tx\\y", nullptr, "6.1", "x64",
                 folder.getFullPathName().toRawUTF8(), ownName().toRawUTF8());
        setEnabled (true);
        ::raise (SIGSEGV);
    });

    const auto reports = reportsIn (folder);
    ASSERT_EQ (reports.size(), 1);
    // The dash straight after the 63rd p fixes the cut: of the 70 letters exactly 63 reach the
    // file name.
    EXPECT_TRUE (reports[0].getFileName().startsWith ("crash-" + juce::String (std::string (63, 'p')) + "-"));
    EXPECT_FALSE (reports[0].getFileName().startsWith ("crash-" + juce::String (std::string (64, 'p'))));

    const auto text = reports[0].loadFileAsString();
    // Compared in the raw text, where quotes and the backslash carry an escape and the tab has
    // become a space. Parsing it further down gives back the version as passed in, apart from that
    // space.
    EXPECT_TRUE (text.contains ("\"version\":\"1.0 \\\"beta\\\" x\\\\y\"")) << text;
    EXPECT_TRUE (text.contains ("\"os\":\"\"")) << "a null text is empty";
    EXPECT_EQ (juce::JSON::parse (text)["version"].toString(), "1.0 \"beta\" x\\y");
}

TEST (CrashReporter, EscapingCutsWithoutBreakingAnEscape)
{
    char out[8];
    EXPECT_EQ (detail::appendEscaped (out, 0, sizeof (out), "a\"b\tc\nd"), 7u);
    EXPECT_STREQ (out, "a\\\"b c ");
    // After abcdef one place is left, but the escaped quote needs two. Appending stops there, so
    // the x is left out too although it alone would fit.
    EXPECT_EQ (detail::appendEscaped (out, 0, sizeof (out), "abcdef\"x"), 6u) << "no lone backslash at the cut";
    EXPECT_STREQ (out, "abcdef");
    // The result counts bytes, not letters: the é is two bytes, which makes six for five letters.
    EXPECT_EQ (detail::appendEscaped (out, 0, sizeof (out), "h\xc3\xa9llo"), 6u) << "UTF-8 bytes copied as they are";
    EXPECT_STREQ (out, "h\xc3\xa9llo");
}

// The plug-in rows under /usr/lib show that a bundle folder in the path outweighs the system
// folder, and .VST3 and .LV2 that its case does not matter. Plug-in and other frames give a bare
// word, without file name or offset.
TEST (CrashReporter, FrameClasses)
{
    using K = detail::FrameKind;
    struct Case { const char* path; K kind; const char* text; };
    const Case cases[] = {
        { nullptr,                                                   K::unknown, "?" },
        { "",                                                        K::unknown, "?" },
        { "/opt/pondera/Pondera",                                    K::own,     "Pondera+0x1a2b" },
        { "Pondera",                                                 K::own,     "Pondera+0x1a2b" },   // argv[0] as given
        { "/opt/lib/HalvoShared.so",                                 K::own,     "HalvoShared.so+0x1a2b" },
        { "/opt/lib/CindralCore.so",                                 K::own,     "CindralCore.so+0x1a2b" },
        { "/usr/lib/x86_64-linux-gnu/libc.so.6",                     K::system,  "libc.so.6+0x1a2b" },
        { "/lib/x86_64-linux-gnu/libm.so.6",                         K::system,  "libm.so.6+0x1a2b" },
        { "/lib64/ld-linux-x86-64.so.2",                             K::system,  "ld-linux-x86-64.so.2+0x1a2b" },
        { "/usr/lib/lv2/x42-eq.lv2/x42-eq.so",                       K::plugin,  "plugin" },
        { "/usr/lib/vst3/Comp.vst3/Contents/x86_64-linux/Comp.so",   K::plugin,  "plugin" },
        { "/home/u/.vst3/Big.VST3/Contents/x86_64-linux/Big.so",     K::plugin,  "plugin" },
        { "/home/u/.clap/Thing.clap",                                K::plugin,  "plugin" },
        { "/home/u/.lv2/My.LV2/my.so",                               K::plugin,  "plugin" },
        { "/opt/vendor/libfoo.so",                                   K::other,   "other" },
        { "/usr/local/lib/libbar.so",                                K::other,   "other" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (detail::classifyFrame (c.path, "Pondera"), c.kind) << (c.path ? c.path : "null");
        char out[256];
        detail::frameText (c.path, 0x1a2b, "Pondera", out, sizeof (out));
        EXPECT_STREQ (out, c.text) << (c.path ? c.path : "null");
    }

    char out[64];
    // A zero offset is still written out, as 0x0.
    detail::frameText ("/usr/lib/libz.so", 0, "Pondera", out, sizeof (out));
    EXPECT_STREQ (out, "libz.so+0x0");
}

// Signals outside the reported set share the name "SIGNAL". The numbers matter because they differ
// between systems: 10 is SIGBUS on macOS.
TEST (CrashReporter, SignalNames)
{
    EXPECT_STREQ (detail::signalName (SIGBUS), "SIGBUS");
    EXPECT_EQ (SIGBUS, 7) << "Linux numbers SIGBUS 7";
    EXPECT_STREQ (detail::signalName (SIGSEGV), "SIGSEGV");
    EXPECT_STREQ (detail::signalName (SIGKILL), "SIGNAL");
    EXPECT_STREQ (detail::signalName (10), "SIGNAL") << "10 is SIGUSR1 here";
}
