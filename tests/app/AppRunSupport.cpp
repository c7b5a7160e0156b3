/*
 * Runs the application as a child process and watches it from outside, through its exit status,
 * the files it leaves and /proc. The start calls all meet in startThrough, where env, the optional
 * wrapper and the shell each replace themselves with the next command, so the process id stays the
 * application's and signals reach it directly. The running marker in HOME is what waitUntilRunning
 * looks for. HOME stays between starts of one AppRun, so a later run meets what an earlier one
 * left, while the two output files begin anew.
 */
#include "AppRunSupport.h"

#include "tests/common/TestSupport.h"

#include <csignal>
#include <thread>

// done() is asked before the clock, so it runs at least once, even with a time of 0.
bool waitFor (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

juce::PropertiesFile::Options xmlSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

AppRun::AppRun()
    : home (testing_support::makeTempFolder ("apphome"))
{
}

AppRun::~AppRun()
{
    // An ASSERT leaves a test early, and this keeps the application from running on and holding
    // the one-instance lock against the next test.
    process.kill();
}

bool AppRun::start (const juce::StringArray& arguments, const juce::StringArray& environment)
{
    return startThrough ({}, {}, arguments, environment, {});
}

bool AppRun::startWithArgumentBytes (const juce::StringArray& arguments, const juce::String& printfBytes)
{
    return startThrough ({}, {}, arguments, { "PONDERA_ARGUMENT_BYTES=" + printfBytes }, " \"$(printf \"$PONDERA_ARGUMENT_BYTES\")\"");
}

bool AppRun::startWithSharedMemoryFile (const juce::StringArray& arguments, const juce::String& printfName)
{
    // unshare's new user namespace makes this user root in it, which may
    // mount a tmpfs in the mount namespace that comes with it.
    return startThrough ({ "/usr/bin/unshare", "--mount", "--map-root-user", "--propagation", "private" },
                         "mount -t tmpfs -o mode=1777,size=16m tmpfs /dev/shm && : > \"/dev/shm/$(printf \"$PONDERA_SHM_NAME\")\" && ",
                         arguments, { "PONDERA_SHM_NAME=" + printfName }, {});
}

bool AppRun::startThrough (const juce::StringArray& wrapper, const juce::String& prelude, const juce::StringArray& arguments,
                           const juce::StringArray& environment, const juce::String& lastArgument)
{
    // The shell gives the application its own HOME, support folder and
    // output files; everything else of the test's environment carries over.
    juce::StringArray command { "/usr/bin/env",
                                "HOME=" + home.getFullPathName(),
                                "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                "HALVO_AUDIO_SUPPORT_DIR=" + supportFolder().getFullPathName() };
    // env takes NAME=value words up to the first word without "=", which it runs, so these must
    // come before the wrapper.
    command.addArray (environment);
    command.addArray (wrapper);
    // sh -c takes the word after its script as $0, here the application, and the rest as "$@",
    // which keeps arguments with blanks whole.
    command.addArray ({ "/bin/sh", "-c", prelude + "exec \"$0\" \"$@\"" + lastArgument + " > \"" + stdoutFile().getFullPathName() + "\" 2> \""
                                             + stderrFile().getFullPathName() + "\"",
                        PONDERA_APP_PATH });
    command.addArray (arguments);
    return process.start (command);
}

bool AppRun::waitUntilRunning (juce::String& why, int timeoutMs)
{
    // Also stops when the process ends, so a failed start is told at once and not after the full
    // time. A marker already there from an earlier run counts too.
    if (waitFor ([this] { return markerFile().existsAsFile() || ! process.isRunning(); }, timeoutMs)
        && markerFile().existsAsFile())
        return true;

    why = process.isRunning()
              ? "Pondera made no running marker within " + juce::String (timeoutMs) + " ms"
              : "Pondera ended before it made its running marker (status " + juce::String (process.getExitStatus())
                    + "). Is another Pondera running on this machine? JUCE allows one instance per machine.";
    why << "\nstderr:\n" << errors();
    return false;
}

bool AppRun::quit (int timeoutMs)
{
    // An id of 0 would send the signal to the test's own process group.
    if (const auto id = process.getPid(); id > 0)
        ::kill (id, SIGTERM);
    return process.waitForExit (timeoutMs) && process.getExitStatus() == 0;
}

void AppRun::kill()
{
    process.kill();
}

juce::StringArray AppRun::filesWritten() const
{
    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file != stdoutFile() && file != stderrFile())
            files.add (file.getRelativePathFrom (home));
    }
    files.sort (false);
    return files;
}

juce::Array<int> listeningPortsOf (pid_t pid)
{
    juce::StringArray inodes;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                             juce::File::findFiles | juce::File::findDirectories))
    {
        const auto target = entry.getFile().getLinkedTarget().getFileName();
        if (target.startsWith ("socket:["))
            inodes.add (target.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
    }

    juce::Array<int> ports;
    for (const auto* table : { "/proc/net/tcp", "/proc/net/tcp6" })
    {
        juce::StringArray lines;
        lines.addLines (juce::File (table).loadFileAsString());
        for (int i = 1; i < lines.size(); ++i)
        {
            juce::StringArray fields;
            fields.addTokens (lines[i].trim(), " ", {});
            fields.removeEmptyStrings();
            // After the split, field 3 is the state, where 0A means listening, and field 9 the
            // inode.
            if (fields.size() < 10 || fields[3] != "0A" || ! inodes.contains (fields[9]))
                continue;
            // The port follows the last colon in hex: 20E4 gives 8420. A port open in both tables
            // is added once.
            ports.addIfNotAlreadyThere (fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32());
        }
    }
    return ports;
}
