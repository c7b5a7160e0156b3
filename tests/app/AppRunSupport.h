#pragma once

#include "platform/ChildProcess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Runs the real application as a child process with a HOME of its own. */
class AppRun
{
public:
    /** A fresh, empty HOME (and maker support folder inside it). */
    AppRun();
    ~AppRun();

    juce::File home;
    juce::File dataFolder() const { return home.getChildFile (".config/Halvo Audio/Pondera"); }
    juce::File settingsFile() const { return dataFolder().getChildFile ("Pondera.settings"); }
    juce::File markerFile() const { return dataFolder().getChildFile ("running.marker"); }
    juce::File autosaveFile() const { return dataFolder().getChildFile ("Autosave.pondera"); }
    juce::File supportFolder() const { return home.getChildFile ("support"); }
    juce::File stdoutFile() const { return home.getChildFile ("stdout.txt"); }
    juce::File stderrFile() const { return home.getChildFile ("stderr.txt"); }

    /** Starts Pondera with these arguments; its output goes to the two files.
        `environment` holds extra "NAME=value" entries. */
    bool start (const juce::StringArray& arguments, const juce::StringArray& environment = {});

    /** The same, with one more argument after `arguments` given as a printf
        format of ASCII text (octal escapes such as "\\300" for its other
        bytes): the argument reaches the application as those raw bytes,
        which no juce::String can carry. */
    bool startWithArgumentBytes (const juce::StringArray& arguments, const juce::String& printfBytes);

    /** The same as start, with a /dev/shm of the application's own (a tmpfs
        in a mount namespace of its own: the machine's is never touched)
        that holds one empty file named by a printf format as above. */
    bool startWithSharedMemoryFile (const juce::StringArray& arguments, const juce::String& printfName);

    /** Waits until the application has made its running marker. False (and
        the reason in `why`) when it never did: another instance on this
        machine holds JUCE's single-instance lock, or it failed to start. */
    bool waitUntilRunning (juce::String& why, int timeoutMs = 30000);

    /** SIGTERM, then waits for the exit; true when it exited on its own with 0. */
    bool quit (int timeoutMs = 20000);

    /** SIGKILL and reap: a run killed from outside. */
    void kill();

    bool waitForExit (int timeoutMs) { return process.waitForExit (timeoutMs); }
    int exitStatus() const noexcept { return process.getExitStatus(); }
    pid_t pid() const noexcept { return process.getPid(); }

    juce::String output() const { return stdoutFile().loadFileAsString(); }
    juce::String errors() const { return stderrFile().loadFileAsString(); }

    /** Every file under HOME other than the output files, relative paths. */
    juce::StringArray filesWritten() const;

private:
    platform::ChildProcess process;

    /** Starts `wrapper` (none: the shell itself) on a shell that runs
        `prelude`, then execs the application with `arguments` and
        `lastArgument` (shell text) after them. */
    bool startThrough (const juce::StringArray& wrapper, const juce::String& prelude, const juce::StringArray& arguments,
                       const juce::StringArray& environment, const juce::String& lastArgument);
};

/** Runs done() every 50 ms until it answers true or the time is up. */
bool waitFor (const std::function<bool()>& done, int timeoutMs);

/** XML settings options, as the application stores its settings. */
juce::PropertiesFile::Options xmlSettingsOptions();

/** True when tests can open windows (DISPLAY is set). */
bool haveDisplay();

/** The TCP ports the process listens on, from /proc: its socket inodes
    matched against the kernel's table of listening sockets. */
juce::Array<int> listeningPortsOf (pid_t pid);
