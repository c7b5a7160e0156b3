/*
 * Provides the client side and the fake host for the remote server's tests, on plain sockets.
 * exchange runs one request on a background thread: it opens a Connection, sends the text, reads
 * until the server closes and hands the bytes to parseReply, while the calling thread either pumps
 * messages or simply waits. ScriptedHost is called by the server and inspected by the test from
 * different threads, so a mutex guards its state text and its record of actions. OwnedPorts keeps
 * a block of consecutive ports busy and frees or retakes single ones on demand.
 */
#include "tests/remote/RemoteTestSupport.h"

#include "tests/common/TestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remote_test
{
namespace
{
    // Returns a listening descriptor that the caller must close, or -1 with nothing left open. The
    // port counts as held only once listen has succeeded as well.
    int listenOn (int port)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        // Connections of earlier tests may linger on these ports in TIME_WAIT.
        const int reuse = 1;
        setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        if (::bind (fd, (sockaddr*) &address, sizeof (address)) == 0 && ::listen (fd, 4) == 0)
            return fd;
        ::close (fd);
        return -1;
    }
}

OwnedPorts::OwnedPorts (int count)
{
    // Below the system's range for outgoing connections; where to start
    // depends on the process, so that tests running side by side rarely try
    // the same blocks.
    constexpr int low = 20000, blocks = 1000;
    // With process id 12345 and a count of 10, start is 345 and the first block tried is 23450 to
    // 23459. The modulo wraps the search round, so each of the 1000 blocks is tried at most once;
    // for a count of 10 the highest port is 29999.
    const int start = (int) (getpid() % blocks);

    for (int attempt = 0; attempt < blocks && firstPort == 0; ++attempt)
    {
        const int base = low + ((start + attempt) % blocks) * count;
        for (int port = base; port < base + count; ++port)
        {
            const int fd = listenOn (port);
            if (fd < 0)
                break;
            held.push_back (fd);
        }
        // All or nothing: a block with one busy port is given back completely before the next is
        // tried. Setting firstPort ends the loop; if no block works it stays 0.
        if ((int) held.size() == count)
            firstPort = base;
        else
        {
            for (int fd : held)
                ::close (fd);
            held.clear();
        }
    }
}

OwnedPorts::~OwnedPorts()
{
    for (int fd : held)
        if (fd >= 0)
            ::close (fd);
}

void OwnedPorts::release (int port)
{
    // The slot is the port's offset in the block; at() throws for a port beyond it.
    auto& fd = held.at ((size_t) (port - firstPort));
    if (fd >= 0)
        ::close (fd);
    // Marks the slot as free, so that the destructor does not close the descriptor number again
    // after the system may have reused it.
    fd = -1;
}

bool OwnedPorts::hold (int port)
{
    auto& fd = held.at ((size_t) (port - firstPort));
    if (fd < 0)
        fd = listenOn (port);
    return fd >= 0;
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        // The signed difference stays right when the 32-bit millisecond counter wraps: with the
        // deadline at 5 and the time at 4294967290, 11 ms remain. The condition gets one last
        // look, in case it came true during the final sleep.
        if ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) <= 0)
            return condition();
        juce::Thread::sleep (2);
    }
    return true;
}

juce::String ScriptedHost::remoteState()
{
    ++stateReads;
    std::lock_guard<std::mutex> guard (mutex);
    return state;
}

juce::var ScriptedHost::remoteAction (const juce::var& request)
{
    // Once set, the flag stays set, so one action on a wrong thread is still visible after later
    // correct ones.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        std::lock_guard<std::mutex> guard (mutex);
        offMessageThread = true;
    }

    // Sleeps without holding the mutex, so that state reads and the test's own queries are not
    // blocked by a slow action. The action is recorded after the delay, so actionCount does not
    // include it until then.
    if (const int delay = actionDelayMs.load(); delay > 0)
        juce::Thread::sleep (delay);

    {
        std::lock_guard<std::mutex> guard (mutex);
        actions.push_back (request);
    }

    // The returned var takes shared ownership of the object, so nothing here deletes it.
    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("message", "Done");
    result->setProperty ("action", request.getProperty ("action", "none"));
    return juce::var (result);
}

void ScriptedHost::setState (const juce::String& json)
{
    std::lock_guard<std::mutex> guard (mutex);
    state = json;
}

int ScriptedHost::actionCount() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return (int) actions.size();
}

juce::var ScriptedHost::lastAction() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return actions.empty() ? juce::var() : actions.back();
}

bool ScriptedHost::allActionsOnMessageThread() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return ! offMessageThread;
}

std::string Reply::header (const std::string& lowerCaseName) const
{
    const auto found = headers.find (lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

Connection::Connection (int port, const char* fromAddress, int receiveBuffer)
{
    fd = ::socket (AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;

    // Set before connecting, because the buffer size influences the receive window agreed during
    // the handshake.
    if (receiveBuffer > 0)
        setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof (receiveBuffer));

    // Binding first chooses the address the server sees as the client's, for example 127.0.0.2.
    // The port is left at 0, so the system picks a free one.
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton (AF_INET, fromAddress, &local.sin_addr);

    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons ((uint16_t) port);
    inet_pton (AF_INET, "127.0.0.1", &remote.sin_addr);

    if (::bind (fd, (sockaddr*) &local, sizeof (local)) != 0
        || ::connect (fd, (sockaddr*) &remote, sizeof (remote)) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

Connection::~Connection()
{
    if (fd >= 0)
        ::close (fd);
}

bool Connection::send (const std::string& bytes)
{
    size_t done = 0;
    while (fd >= 0 && done < bytes.size())
    {
        // One call may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return; otherwise the signal could
        // end the whole test program.
        const auto sent = ::send (fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += (size_t) sent;
    }
    return fd >= 0;
}

// Returns whatever arrived before the peer closed, an error occurred or the time ran out. closed
// tells the first two from a time-out, since the text alone cannot.
std::string Connection::readAll (int timeoutMs, bool* closed)
{
    std::string received;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    if (closed != nullptr)
        *closed = false;

    while (fd >= 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            break;

        pollfd entry { fd, POLLIN, 0 };
        // A time-out or an interrupted wait goes back to the deadline check, which decides whether
        // to stop.
        if (poll (&entry, 1, (int) (deadline - now)) <= 0)
            continue;

        char chunk[65536];
        const auto got = ::recv (fd, chunk, sizeof (chunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            if (closed != nullptr)
                *closed = true;
            break;
        }
        received.append (chunk, (size_t) got);
    }
    return received;
}

void Connection::abort()
{
    if (fd < 0)
        return;
    // Lingering switched on with zero seconds makes close drop the connection with a reset instead
    // of the normal orderly shutdown.
    linger option { 1, 0 };
    setsockopt (fd, SOL_SOCKET, SO_LINGER, &option, sizeof (option));
    ::close (fd);
    fd = -1;
}

Reply parseReply (const std::string& raw)
{
    Reply reply;
    reply.raw = raw;
    const auto headEnd = raw.find ("\r\n\r\n");
    // Without the blank line that ends the headers the reply stays unanswered, but raw still holds
    // what came.
    if (raw.empty() || headEnd == std::string::npos)
        return reply;

    reply.answered = true;
    reply.body = raw.substr (headEnd + 4);

    const auto head = juce::String (raw.substr (0, headEnd));
    auto lines = juce::StringArray::fromLines (head);
    juce::StringArray statusTokens;
    statusTokens.addTokens (lines[0], " ", "");
    // For "HTTP/1.1 404 Not Found" token 1 is 404. The reason is cut after the second space
    // instead of taken from a token, because it may contain spaces itself.
    reply.status = statusTokens[1].getIntValue();
    reply.reason = lines[0].fromFirstOccurrenceOf (" ", false, false)
                       .fromFirstOccurrenceOf (" ", false, false).toStdString();

    // Splitting at the first colon keeps later colons in the value. If a name repeats, the last
    // value replaces the earlier one.
    for (int i = 1; i < lines.size(); ++i)
        reply.headers[lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase().toStdString()]
            = lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString();
    return reply;
}

Reply exchange (int port, const std::string& request, Pump pump, const char* fromAddress, int timeoutMs)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto result = std::async (std::launch::async, [=]
    {
        Connection connection (port, fromAddress);
        if (! connection.isOpen())
            return std::string();
        connection.send (request);
        return connection.readAll (timeoutMs);
    });

    // Needed when the reply depends on work done on the message thread; with Pump::none the get()
    // below blocks this thread instead. The extra 2000 ms let the reader reach its own time-out
    // first.
    if (pump == Pump::messages)
        testing_support::pumpMessagesUntil ([&] { return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                            timeoutMs + 2000);

    auto reply = parseReply (result.get());
    reply.elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    return reply;
}

std::string getRequest (const std::string& path, const std::string& pinHeader, const std::string& method)
{
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // pinHeader is a complete header line, not just the PIN, so callers can vary its spelling or
    // join several lines.
    if (! pinHeader.empty())
        request += pinHeader + "\r\n";
    return request + "\r\n";
}

std::string postAction (const std::string& body, const std::string& pin)
{
    return "POST /api/action HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Halvo-Pin: " + pin
         + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (body.size())
         + "\r\n\r\n" + body;
}

void pumpFor (int ms)
{
    // The condition is never true, so the time limit alone ends the pumping.
    testing_support::pumpMessagesUntil ([] { return false; }, ms);
}
} // namespace remote_test
