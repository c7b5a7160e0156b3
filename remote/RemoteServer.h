#pragma once

#include "remote/ConnectionSlots.h"
#include "remote/HttpRequest.h"
#include "remote/HttpResponse.h"
#include "remote/RemoteClients.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
/** The small HTTP/1.1 server of the phone and tablet remote: one web page and
    a JSON API ("/api/ping", "/api/state", "/api/action") behind a four-digit
    PIN, with limits on wrong PINs per address and across all addresses. It
    listens on every interface of a venue network, so every read, write and
    wait is bounded. It knows nothing of the mix: its Host answers state
    requests and performs actions.

    The accept thread ("Pondera remote") waits for every connection's request
    itself, without a thread per connection, and hands only whole requests
    (or ones whose time ran out) to a pool of 8 workers: a client that sends
    nothing, or sends slowly, holds no worker. At most 32 requests are queued
    or handled at once, at most 128 connections wait for their requests, and
    at most 4 connections (waiting or handled) come from any one address. */
class RemoteServer : public juce::Thread
{
public:
    /** What the server asks of the application. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** The JSON text of the current state. Called on pool threads: must be
            thread-safe and fast. */
        virtual juce::String remoteState() = 0;

        /** Performs one action and returns its result, an object with at least
            "ok" and "message". Called on the message thread only. */
        virtual juce::var remoteAction (const juce::var& request) = 0;
    };

    /** Time limits, fixed in the product; tests shorten them. */
    struct Limits
    {
        int readTimeoutMs = 3000;      ///< to receive one whole request
        int actionTimeoutMs = 3000;    ///< for an action to start on the message thread
        int writeTimeoutMs = 3000;     ///< to hand one whole reply to a client that may not read
    };

    /** A millisecond counter that wraps at 32 bits, like Time::getMillisecondCounter. */
    using Clock = std::function<juce::uint32()>;

    static constexpr int firstPort = 8420;
    static constexpr int lastPort = 8429;
    static constexpr int poolThreads = 8;
    static constexpr int maxJobs = 32;
    static constexpr int maxWaiting = 128;
    static constexpr int maxConnectionsPerAddress = 4;
    static constexpr int maxWrongPins = RemoteClients::maxWrongPinsPerAddress;
    static constexpr juce::uint32 wrongPinWindowMs = RemoteClients::windowMs;

    /** Takes no network resources; the PIN starts as a freshly drawn one. */
    explicit RemoteServer (Host& host);
    RemoteServer (Host& host, Limits limits, Clock clock = {});
    ~RemoteServer() override;

    /** Listens on the first free port from 8420 to 8429 on all interfaces.
        False when every one of them is taken; true at once when running. */
    bool start();

    /** The ports start tries, in order: 8420 to 8429 in the product. Tests
        give a range of their own, so that another program on the machine
        never decides their result; a range of port 0 alone takes any free
        port the system offers. Takes effect at the next start. */
    void setPortRange (int first, int last);

    /** Stops accepting, drops queued requests and waits for running ones. */
    void stop();

    /** Stores the PIN, keeping its digits only. An empty PIN opens nothing. */
    void setPin (const juce::String& newPin);
    juce::String getPin() const;

    bool isRunning() const noexcept { return running.load(); }
    int getPort() const noexcept { return port.load(); }

    /** Connections whose request is still arriving, and requests queued or
        being answered: what the server holds now (any thread). */
    int connectionsWaiting() const noexcept { return waitingNow.load(); }
    int requestsInHand() const { return pool.getNumJobs(); }

    /** How many addresses read the state successfully within the last windowMs
        (windows up to RemoteClients::trustedForMs). */
    int countClientsSeenWithin (juce::uint32 windowMs) const;

private:
    struct Pending;
    struct Waiting;

    void run() override;
    void acceptWaiting (std::vector<Waiting>& waiting);
    void readSome (Waiting& connection);
    void handOver (Waiting& connection, HttpReadResult read);
    void answer (juce::StreamingSocket& socket, const HttpReadResult& read, const juce::String& clientAddress);
    HttpResponse respond (const HttpRequest& request, const juce::String& clientAddress);
    HttpResponse checkPin (const HttpRequest& request, const juce::String& clientAddress, bool stateRead);
    HttpResponse performAction (const HttpRequest& request);
    juce::uint32 now() const;

    Host* host;
    std::unique_ptr<juce::StreamingSocket> listener;
    ConnectionSlots slots { maxConnectionsPerAddress };   // outlives the pool's jobs, which hold slots
    juce::ThreadPool pool { poolThreads };
    std::atomic<bool> running { false };
    std::atomic<int> port { 0 };
    std::atomic<int> waitingNow { 0 };
    int portsFrom = firstPort, portsTo = lastPort;
    std::shared_ptr<std::atomic<bool>> valid = std::make_shared<std::atomic<bool>> (true);
    juce::CriticalSection lock;
    juce::String pin;
    RemoteClients clients;   // wrong PINs, trust and state reads per address

    const Limits limits;
    const Clock clock;
    bool threadEverStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteServer)
};
} // namespace cindral
