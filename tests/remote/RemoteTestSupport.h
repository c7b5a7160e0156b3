#pragma once

#include "remote/RemoteServer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace remote_test
{
/** A host whose answers the test scripts: a state text, a delay for actions,
    and a record of every action it performed and on which thread. */
class ScriptedHost : public cindral::RemoteServer::Host
{
public:
    juce::String remoteState() override;
    juce::var remoteAction (const juce::var& request) override;

    void setState (const juce::String& json);
    int actionCount() const;
    juce::var lastAction() const;
    bool allActionsOnMessageThread() const;

    std::atomic<int> actionDelayMs { 0 };
    std::atomic<int> stateReads { 0 };   ///< how many times the server asked for the state

private:
    mutable std::mutex mutex;
    juce::String state { "{}" };
    std::vector<juce::var> actions;
    bool offMessageThread = false;
};

/** A millisecond counter the test moves by hand. */
struct ManualClock
{
    std::atomic<juce::uint32> ms { 1000000 };
    void advance (juce::uint32 by) { ms += by; }
    cindral::RemoteServer::Clock function() { return [this] { return ms.load(); }; }
};

/** A block of consecutive ports this test holds, bound and listening on
    every interface, so that which of them are free is decided by the test
    alone and never by another program on the machine. The block is found
    by trying; ok() is false if no block could be held. */
class OwnedPorts
{
public:
    explicit OwnedPorts (int count = 10);
    ~OwnedPorts();

    bool ok() const { return firstPort > 0; }
    int first() const { return firstPort; }
    int last() const { return firstPort + (int) held.size() - 1; }

    /** Lets go of one port, for the server under test to take. */
    void release (int port);
    /** Takes a released port back; false if something else took it meanwhile. */
    bool hold (int port);

private:
    int firstPort = 0;
    std::vector<int> held;   // a socket per port of the block; -1 while released
};

/** One reply as a client saw it. */
struct Reply
{
    bool answered = false;          ///< false: the connection closed (or timed out) with no bytes
    int status = 0;
    std::string reason;
    std::map<std::string, std::string> headers;   ///< lower-case names
    std::string body;
    std::string raw;
    double elapsedMs = 0;

    std::string header (const std::string& lowerCaseName) const;
};

enum class Pump { messages, none };

/** A TCP connection to 127.0.0.x made with plain sockets, so that the test
    controls every byte and every pause. */
class Connection
{
public:
    explicit Connection (int port, const char* fromAddress = "127.0.0.1", int receiveBuffer = 0);
    ~Connection();

    bool isOpen() const { return fd >= 0; }
    bool send (const std::string& bytes);
    /** Reads until the server closes or timeoutMs passes. */
    std::string readAll (int timeoutMs, bool* closed = nullptr);
    /** Closes with a reset instead of a normal close. */
    void abort();
    int handle() const { return fd; }

private:
    int fd = -1;
};

Reply parseReply (const std::string& raw);

/** Sends raw bytes and reads the reply on a helper thread, pumping the
    message loop meanwhile when asked (actions run on the message thread). */
Reply exchange (int port, const std::string& request, Pump pump = Pump::messages,
                const char* fromAddress = "127.0.0.1", int timeoutMs = 8000);

std::string getRequest (const std::string& path, const std::string& pinHeader = {},
                        const std::string& method = "GET");
std::string postAction (const std::string& body, const std::string& pin);

/** Waits until the condition holds or timeoutMs passes; its last answer. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000);

/** Runs the message loop for ms milliseconds. */
void pumpFor (int ms);
} // namespace remote_test
