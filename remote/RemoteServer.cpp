#include "remote/RemoteServer.h"

#include "remote/PoolThreadsEnd.h"

#include "platform/Signals.h"
#include "remote/JsonShape.h"
#include "remote/RemotePage.h"
#include "remote/RemotePin.h"
#include "reading/Reading.h"

#include <algorithm>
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

    // Real actions are a few dozen bytes. The caps keep the framework's
    // recursive JSON parser away from bodies that could exhaust a worker's stack.
    constexpr size_t maxActionBytes = 8192;
    constexpr int maxActionNesting = 32;

    const juce::String& pageText()
    {
        static const juce::String text = remotePageText();
        return text;
    }

    /** The body as JSON text, or void when it is not clean UTF-8 or could
        overwhelm the parser. A NUL byte would silently end the text early. */
    juce::var parseActionBody (const std::vector<char>& body)
    {
        if (body.size() > maxActionBytes
            || std::find (body.begin(), body.end(), '\0') != body.end()
            || ! juce::CharPointer_UTF8::isValidString (body.data(), (int) body.size())
            || ! jsonNestingWithin (body.data(), body.size(), maxActionNesting))
            return {};

        return reading::jsonFromBytes (body.data(), body.size(), reading::limits::actionBody).value;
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

    for (int candidate = firstPort; candidate <= lastPort; ++candidate)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();
        if (! socket->createListener (candidate))
            continue;

        // The framework listens with the system's maximum backlog; a second
        // listen() on Linux only adjusts it.
        ::listen (socket->getRawSocketHandle(), listenBacklog);

        listener = std::move (socket);
        port.store (candidate);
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
    while (! threadShouldExit() && listener != nullptr)
    {
        std::shared_ptr<juce::StreamingSocket> socket (listener->waitForNextConnection());

        if (socket == nullptr)
        {
            // Out of file handles and the like: accept fails at once, again
            // and again, and must not spin a core of the machine playing the show.
            if (! threadShouldExit())
                wait (acceptErrorPauseMs);
            continue;
        }

        if (threadShouldExit())
            break;

        if (pool.getNumJobs() >= maxJobs)
            continue;   // dropped with no reply when the last reference goes

        // One address that opens idle connections, and re-opens them as they
        // time out, must not hold the slots the phones need.
        const auto clientAddress = socket->getHostName();
        auto slot = slots.take (clientAddress);
        if (slot == nullptr)
            continue;

        pool.addJob ([this, socket, clientAddress, slot]() mutable
        {
            handle (*socket, clientAddress);
            // Given back as soon as the reply is handed over, before the close:
            // a client that reads its reply and connects again at once (the
            // page's next poll, the next fader value) must find its slot free.
            slot.reset();
            socket->close();
        });
    }
}

void RemoteServer::handle (juce::StreamingSocket& socket, const juce::String& clientAddress)
{
    HttpReadLimits readLimits;
    readLimits.timeoutMs = limits.readTimeoutMs;

    const auto read = readHttpRequest (socket, readLimits);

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
    const auto parsed = parseActionBody (request.body);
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
    response.body = juce::JSON::toString (pending->result, true);
    return response;
}
} // namespace cindral
