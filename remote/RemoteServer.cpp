#include "remote/RemoteServer.h"

#include "remote/PoolThreadsEnd.h"

#include "platform/Signals.h"
#include "remote/JsonShape.h"
#include "remote/RemotePage.h"
#include "remote/RemotePin.h"
#include "reading/JsonText.h"
#include "reading/Reading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace cindral
{
namespace
{
    const char* const notFound = "Not found";
    const char* const wrongPin = "Wrong PIN. It's shown in Pondera: Tools > Phone & tablet remote.";
    const char* const tooManyWrongPins = "Too many wrong PINs. Wait a minute and try again.";
    const char* const actionNotUnderstood = "The action wasn't understood.";
    const char* const requestNotUnderstood = "The request wasn't understood.";
    const char* const busy = "Pondera is busy. Try again.";

    constexpr int listenBacklog = 128;
    constexpr int acceptErrorPauseMs = 75;
    // The longest the accept thread sleeps in one wait, so that it notices a
    // stop even if closing the listener wakes nothing.
    constexpr int pollSliceMs = 100;
    // Connections taken from the backlog in one go, so that a flood of new
    // ones cannot starve the reads of those already waiting.
    constexpr int acceptBatch = 32;
    constexpr size_t maxRequestBytes = 65535;
    constexpr size_t readChunkBytes = 4096;

    const juce::String& pageText()
    {
        static const juce::String text = remotePageText();
        return text;
    }

}

/** Shared by a waiting worker and the action it posted, so that either may
    finish last. The stage decides, once, whether the action runs: a worker
    that gave up cancels it, so that "busy" never goes out for an action that
    then runs anyway (a retried GO would step two scenes). */
struct RemoteServer::Pending
{
    enum Stage { queued, started, cancelled };

    juce::WaitableEvent done;
    juce::var result;
    std::atomic<int> stage { queued };
};

/** A connection whose request is still arriving. It holds no worker: the
    accept thread reads whatever has come whenever the connection is readable. */
struct RemoteServer::Waiting
{
    std::shared_ptr<juce::StreamingSocket> socket;
    juce::String address;
    ConnectionSlots::Slot slot;
    juce::uint32 acceptedAt = 0;
    HttpRequestReader reader { maxRequestBytes };
    bool finished = false;   ///< handed to a worker or dropped; removed after this round
};

RemoteServer::RemoteServer (Host& h) : RemoteServer (h, Limits{}) {}

RemoteServer::RemoteServer (Host& h, Limits l, Clock c)
    : juce::Thread ("Pondera remote"),
      host (&h),
      limits (l),
      clock (std::move (c))
{
    pin = drawRemotePin();
}

RemoteServer::~RemoteServer()
{
    valid->store (false);
    stop();
    // The pool's own stop would give each thread half a second and then kill
    // it, aborting the application on a loaded machine.
    endPoolThreads (pool, 30000);
}

juce::uint32 RemoteServer::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

bool RemoteServer::start()
{
    if (running.load())
        return true;

    stop();
    // A phone that closes its page mid-reply must not take the process down.
    platform::ignoreSigpipe();

    for (int candidate = portsFrom; candidate <= portsTo; ++candidate)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();
        if (! socket->createListener (candidate))
            continue;

        // The framework listens with the system's maximum backlog; a second
        // listen() on Linux only adjusts it.
        const int handle = socket->getRawSocketHandle();
        ::listen (handle, listenBacklog);
        // The accept thread waits on the listener and its connections at once
        // and must never block in accept (a connection reset between the wake
        // and the accept would hold it there).
        ::fcntl (handle, F_SETFL, ::fcntl (handle, F_GETFL) | O_NONBLOCK);

        listener = std::move (socket);
        port.store (candidate == 0 ? listener->getBoundPort() : candidate);
        running.store (true);
        threadEverStarted = true;
        startThread();
        return true;
    }
    return false;
}

void RemoteServer::stop()
{
    if (! running.load() && ! threadEverStarted)
        return;

    running.store (false);
    signalThreadShouldExit();
    notify();

    // Shutting the listener down wakes the blocked accept without racing the
    // accept thread over the socket object, which is destroyed only below.
    if (listener != nullptr)
        ::shutdown (listener->getRawSocketHandle(), SHUT_RDWR);

    // Woken above; the listener goes only once the thread is done with it,
    // however long a loaded machine takes to run it.
    waitForThreadToExit (30000);
    pool.removeAllJobs (true, 5000);
    listener.reset();
    port.store (0);
    threadEverStarted = false;
}

void RemoteServer::setPortRange (int first, int last)
{
    portsFrom = juce::jlimit (0, 65535, first);
    portsTo = juce::jlimit (portsFrom, 65535, last);
}

void RemoteServer::setPin (const juce::String& newPin)
{
    const juce::ScopedLock sl (lock);
    pin = pinDigitsOnly (newPin);
}

juce::String RemoteServer::getPin() const
{
    const juce::ScopedLock sl (lock);
    return pin;
}

int RemoteServer::countClientsSeenWithin (juce::uint32 windowMs) const
{
    const juce::ScopedLock sl (lock);
    return clients.countSeenWithin (windowMs, now());
}

void RemoteServer::run()
{
    // Connections wait here, without a worker, until their request has come:
    // idle connections from a few addresses used to hold every worker and
    // leave the phones unanswered.
    std::vector<Waiting> waiting;
    std::vector<pollfd> watched;

    while (! threadShouldExit() && listener != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();
        int timeoutMs = pollSliceMs;
        watched.clear();
        watched.push_back ({ listener->getRawSocketHandle(), POLLIN, 0 });
        for (const auto& w : waiting)
        {
            watched.push_back ({ w.socket->getRawSocketHandle(), POLLIN, 0 });
            const auto left = (juce::int32) (w.acceptedAt + (juce::uint32) limits.readTimeoutMs - now);
            timeoutMs = juce::jlimit (0, timeoutMs, (int) left);
        }

        const int ready = ::poll (watched.data(), (nfds_t) watched.size(), timeoutMs);
        if (threadShouldExit())
            break;
        if (ready < 0 && errno != EINTR)
        {
            wait (acceptErrorPauseMs);
            continue;
        }

        for (size_t i = 1; i < watched.size(); ++i)
            if (ready > 0 && watched[i].revents != 0)
                readSome (waiting[i - 1]);

        // A client that sends nothing, or never completes its head, in time
        // is closed without a reply; a head whose body is late is answered
        // with what came.
        const auto after = juce::Time::getMillisecondCounter();
        for (auto& w : waiting)
            if (! w.finished && after - w.acceptedAt >= (juce::uint32) limits.readTimeoutMs)
                handOver (w, w.reader.result());

        waiting.erase (std::remove_if (waiting.begin(), waiting.end(), [] (const Waiting& w) { return w.finished; }),
                       waiting.end());

        if (ready > 0 && watched[0].revents != 0)
            acceptWaiting (waiting);
        waitingNow.store ((int) waiting.size());
    }
    waitingNow.store (0);
}

void RemoteServer::acceptWaiting (std::vector<Waiting>& waiting)
{
    for (int n = 0; n < acceptBatch && ! threadShouldExit(); ++n)
    {
        errno = 0;
        std::shared_ptr<juce::StreamingSocket> socket (listener->waitForNextConnection());

        if (socket == nullptr)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                return;
            // Out of file handles and the like: accept fails at once, again
            // and again, and must not spin a core of the machine playing the show.
            wait (acceptErrorPauseMs);
            return;
        }

        // One address that opens idle connections, and re-opens them as they
        // time out, must not hold the room the phones need.
        const auto clientAddress = socket->getHostName();
        auto slot = slots.take (clientAddress);
        if (slot == nullptr)
            continue;   // closed at once, with no reply, when the last reference goes

        // Full: the connection that has waited longest without finishing its
        // request makes room. A phone sends its request as soon as it is
        // connected, so only connections that hold back lose out.
        if ((int) waiting.size() >= maxWaiting)
            waiting.erase (std::min_element (waiting.begin(), waiting.end(), [] (const Waiting& a, const Waiting& b)
            {
                return a.acceptedAt < b.acceptedAt;
            }));

        Waiting w;
        w.socket = std::move (socket);
        w.address = clientAddress;
        w.slot = std::move (slot);
        w.acceptedAt = juce::Time::getMillisecondCounter();
        waiting.push_back (std::move (w));
    }
}

void RemoteServer::readSome (Waiting& connection)
{
    char chunk[readChunkBytes];
    const auto got = ::recv (connection.socket->getRawSocketHandle(), chunk, sizeof (chunk), MSG_DONTWAIT);

    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;

    // The client closed or the connection failed: reading ends with what came.
    if (got <= 0 || connection.reader.add (chunk, (size_t) got) == HttpRequestReader::Progress::complete)
        handOver (connection, connection.reader.result());
}

void RemoteServer::handOver (Waiting& connection, HttpReadResult read)
{
    connection.finished = true;

    if (read.outcome == HttpReadOutcome::nothing || pool.getNumJobs() >= maxJobs)
        return;   // dropped with no reply when the last reference goes

    auto request = std::make_shared<const HttpReadResult> (std::move (read));
    pool.addJob ([this, socket = connection.socket, clientAddress = connection.address,
                  slot = connection.slot, request]() mutable
    {
        answer (*socket, *request, clientAddress);
        // Given back as soon as the reply is handed over, before the close:
        // a client that reads its reply and connects again at once (the
        // page's next poll, the next fader value) must find its slot free.
        slot.reset();
        socket->close();
    });
}

void RemoteServer::answer (juce::StreamingSocket& socket, const HttpReadResult& read, const juce::String& clientAddress)
{
    switch (read.outcome)
    {
        case HttpReadOutcome::nothing:
            return;
        case HttpReadOutcome::badLength:
            writeHttpResponse (socket, jsonError (400, requestNotUnderstood), limits.writeTimeoutMs);
            return;
        case HttpReadOutcome::request:
            writeHttpResponse (socket, respond (read.request, clientAddress), limits.writeTimeoutMs);
            return;
    }
}

HttpResponse RemoteServer::respond (const HttpRequest& request, const juce::String& clientAddress)
{
    HttpResponse response;
    const auto& method = request.method;
    const auto& path = request.path;

    if (method == "GET" && (path == "/" || path == "/index.html"))
    {
        response.contentType = "text/html";
        response.body = pageText();
        return response;
    }

    if (method == "GET" && path == "/api/ping")
    {
        response.body = "{\"app\":\"Pondera\"}";
        return response;
    }

    if (! path.startsWith ("/api/"))
        return jsonError (404, notFound);

    const bool stateRead = method == "GET" && path == "/api/state";

    if (auto refusal = checkPin (request, clientAddress, stateRead); refusal.status != 200)
        return refusal;

    if (stateRead)
    {
        response.body = host->remoteState();
        return response;
    }

    if (method != "POST" || path != "/api/action")
        return jsonError (404, notFound);

    return performAction (request);
}

HttpResponse RemoteServer::checkPin (const HttpRequest& request, const juce::String& clientAddress, bool stateRead)
{
    const auto sent = request.header ("x-halvo-pin");

    const juce::ScopedLock sl (lock);
    const auto t = now();

    if (clients.check (clientAddress, t) != RemoteClients::Check::mayTry)
        return jsonError (429, tooManyWrongPins);

    if (! remotePinMatches (sent, pin))
    {
        // A request without a PIN is no guess: a page elsewhere can make the
        // phone's own browser send those (an image pointing at this server),
        // and counting them would lock the phone out.
        if (sent.isNotEmpty())
            clients.noteWrongPin (clientAddress, t);
        return jsonError (401, wrongPin);
    }

    clients.noteRightPin (clientAddress, t);

    // Noted in the same locked step: phones poll the state several times a
    // second, and one lock per request keeps that path as cheap as the ping.
    if (stateRead)
        clients.noteStateRead (clientAddress, t);
    return {};
}

HttpResponse RemoteServer::performAction (const HttpRequest& request)
{
    const auto parsed = readActionBody (request.body.data(), request.body.size());
    if (! parsed.isObject() && ! parsed.isArray())
        return jsonError (400, actionNotUnderstood);

    auto pending = std::make_shared<Pending>();
    const bool posted = juce::MessageManager::callAsync ([h = host, isValid = valid, pending, parsed]
    {
        int expected = Pending::queued;
        if (pending->stage.compare_exchange_strong (expected, Pending::started) && isValid->load())
            pending->result = h->remoteAction (parsed);
        pending->done.signal();
    });

    bool finished = posted && pending->done.wait (limits.actionTimeoutMs);

    if (posted && ! finished)
    {
        int expected = Pending::queued;
        if (! pending->stage.compare_exchange_strong (expected, Pending::cancelled))
            finished = pending->done.wait (-1);   // already running: its result is the answer
    }

    if (! finished)
        return jsonError (200, busy);

    HttpResponse response;
    response.body = reading::toJson (pending->result);
    return response;
}
} // namespace cindral
