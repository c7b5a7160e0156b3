#pragma once

#include "platform/ChildProcess.h"

#include <juce_data_structures/juce_data_structures.h>

/** A JACK server of the caller's own: jackd with the dummy driver at 48 kHz,
    256 frames, under a server name no other test or benchmark uses. The
    constructor points this process (and every child it starts) at it through
    JACK_DEFAULT_SERVER; the destructor stops it. */
class JackServer
{
public:
    explicit JackServer (int channels);
    ~JackServer();

    /** Waits until a client can connect; false when jackd ended or did not answer. */
    bool waitUntilReady (int timeoutMs);

    /** SIGKILL and reap: the server dies as in a crash, its socket left behind. */
    void kill();

    /** SIGSTOP: the server hangs, its socket still taking connections. */
    void pause();

    /** SIGCONT after pause(). */
    void resume();

    pid_t pid() const noexcept { return process.getPid(); }

    /** Starts the server again under the same name (after kill()). */
    bool restart();

    juce::String name;

private:
    bool launch();

    int channels = 2;
    bool killed = false;
    platform::ChildProcess process;
};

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
