#pragma once

#include "platform/ChildProcess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

/** A JACK server of the caller's own: jackd with the dummy driver at 48 kHz,
    256 frames, under a server name no other test or benchmark uses. The
    constructor points this process (and every child it starts) at it through
    JACK_DEFAULT_SERVER; the destructor stops it.

    A server name alone does not keep two servers apart: JACK names a
    client's socket after the client and the user, not the server, so two
    test processes whose servers each have a "Pondera" or "PonderaScan"
    client take each other's sockets, and opens fail now and then. Test
    servers therefore take turns on the machine: the constructor waits until
    no other process has one. */
class JackServer
{
public:
    explicit JackServer (int channels);
    ~JackServer();

    /** Waits until a client can connect; false when jackd ended or did not answer. */
    bool waitUntilReady (int timeoutMs);

    /** SIGKILL and reap: the server dies as in a crash, its socket left
        behind. Returns once it is dead: SIGKILL takes effect only when the
        kernel next runs the server, which on cores starved by other work can
        be seconds later. */
    void kill();

    /** SIGSTOP: the server hangs, its socket still taking connections. */
    void pause();

    /** SIGCONT after pause(). */
    void resume();

    pid_t pid() const noexcept { return process.getPid(); }

    /** Notes how long each of the server's threads has waited so far for a
        core while it was ready to run (the kernel's count, in
        /proc/<pid>/task/<tid>/schedstat). */
    void noteWaitsForACore();

    /** The longest any one of the server's threads waited for a core since
        noteWaitsForACore(), in seconds. jackd puts itself in a session of
        its own, and on cores shared with busy work the kernel can leave
        that session waiting for seconds: so long, the server could answer
        no one. 0 once it ended. */
    double longestWaitForACoreSinceNoted() const;

    /** Starts the server again under the same name (after kill()). */
    bool restart();

    juce::String name;

private:
    bool launch();
    /** Whether the launch now answering set itself up whole (see waitUntilReady()). */
    bool startedWhole();

    /** jackd's messages, in a file of their own so that a start gone wrong
        can be read; copied to stderr once the server has ended. */
    struct Log
    {
        Log();
        ~Log();
        juce::File file;
        juce::int64 launchedAt = 0;   // the file's size when the current launch began
        juce::uint32 launchedMs = 0;  // when it began (juce::Time::getMillisecondCounter)
    };

    // Released only after the server has ended (members go in reverse order).
    std::shared_ptr<void> turn;
    Log log;

    std::map<juce::String, double> waitsNoted;   // seconds, by thread id
    int channels = 2;
    bool killed = false;
    platform::ChildProcess process;
};

/** A launch still running that has not answered for this long is ended and
    started again (at most twice a wait). The slowest healthy starts seen on
    starved cores answered within 20 s. */
inline constexpr int jackServerHungStartMs = 30000;

/** How long a test waits for its server to answer after a launch. No
    promise of Pondera's: the kernel can keep jackd's session from a core
    for seconds on busy cores (a bare jackd answered after 18.5 s, and one
    of the hang test's after 19.9 s, beside the remote's attack tests). */
inline constexpr int jackServerStartMs = 60000;

/** Stores "audioDevice" as the device manager saves a JACK device on the
    server's own "system" ports (`inputName` empty: a state saved without an
    input device). */
void setJackDevice (juce::PropertiesFile& settings, const juce::String& inputName);

/** Whether a client of the server this process uses sees the port
    ("Pondera:out_1"): our client is there. */
bool jackPortExists (const char* portName);

/** The number the JACK probe printed after `key` ("OUT1_RMS 0.21"); 0 when
    it printed none. */
double numberAfter (const juce::String& probeReport, const juce::String& key);
