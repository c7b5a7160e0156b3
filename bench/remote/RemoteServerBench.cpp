// Requests per second of the PIN-protected state read against the open ping,
// measured side by side with wrk on loopback. The state read adds the PIN
// check, the failure and last-seen bookkeeping and a larger body; the ratio
// says what protecting the API costs a phone polling the state.
//
//   build/bench/remote/remote_bench [seconds per run, default 2] [rounds, default 5]
//
// Each round runs the two back to back; the median of the rounds' ratios
// keeps a burst of other work on the machine from deciding the result.
//
// Then a phone's latency under attack: one phone on 127.0.0.1 polls the state
// one request after another while another address (127.0.0.2) holds 32 idle
// connections open, re-opening each as soon as the server closes it. The p99
// of the phone's requests with the flood is reported as a ratio to its p99
// without it, measured alternately in the same run (goal under 2x).

#include "remote/RemoteServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** A state the size a 24-channel service produces. */
class BenchHost : public cindral::RemoteServer::Host
{
public:
    BenchHost()
    {
        juce::String channels;
        for (int i = 0; i < 24; ++i)
            channels << (i > 0 ? "," : "") << "{\"i\":" << i << ",\"name\":\"Channel " << (i + 1)
                     << "\",\"colour\":\"#3A7BD5\",\"mute\":false,\"stereo\":false,\"fader\":-3.5,\"plugins\":2,\"level\":0.125}";
        state = "{\"app\":\"Pondera\",\"session\":\"Sunday Service\",\"engineer\":true,"
                "\"scene\":{\"index\":1,\"count\":6,\"name\":\"Worship\",\"next\":\"Sermon\"},"
                "\"desk\":{\"available\":true,\"through\":true,\"name\":\"WING\"},"
                "\"health\":{\"level\":\"ok\",\"text\":\"All good\",\"cpu\":12,\"latency\":5.3},"
                "\"channels\":[" + channels + "]}";
    }

    juce::String remoteState() override { return state; }
    juce::var remoteAction (const juce::var&) override { return {}; }

    juce::String state;
};

double serverCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);   // this process only: the server, not wrk
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;
}

struct WrkResult
{
    double requestsPerSecond = 0;
    double cpuMicrosecondsPerRequest = 0;
    juce::String problems;
};

// wrk runs from one address, which may hold only a few connections at once.
// One fewer than that share: wrk connects again the instant a reply has
// arrived, sometimes before the server has given the old connection's slot
// back, and that connection would then be refused.
const int wrkConnections = cindral::RemoteServer::maxConnectionsPerAddress - 1;

WrkResult runWrk (int port, const juce::String& path, bool withPin, int seconds)
{
    juce::StringArray command { "wrk", "-t2", "-c" + juce::String (wrkConnections), "-d" + juce::String (seconds) + "s" };
    if (withPin)
        command.addArray ({ "-H", "x-halvo-pin: 4821" });
    command.add ("http://127.0.0.1:" + juce::String (port) + path);

    WrkResult result;
    juce::ChildProcess wrk;
    if (! wrk.start (command))
    {
        result.problems = "wrk could not be started (install it with tools/install-deps.sh)";
        return result;
    }

    const auto cpuBefore = serverCpuSeconds();
    const auto output = wrk.readAllProcessOutput();
    const auto cpuUsed = serverCpuSeconds() - cpuBefore;
    for (auto& line : juce::StringArray::fromLines (output))
    {
        if (line.trim().startsWith ("Requests/sec:"))
            result.requestsPerSecond = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        if (line.contains ("Non-2xx") || line.contains ("Socket errors"))
            result.problems << line.trim() << "; ";
    }
    if (result.requestsPerSecond > 0)
        result.cpuMicrosecondsPerRequest = cpuUsed * 1.0e6 / (result.requestsPerSecond * seconds);
    return result;
}
/** A TCP connection to the server from a chosen loopback address; -1 on failure. */
int connectFrom (const char* from, int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {}, remote {};
    local.sin_family = remote.sin_family = AF_INET;
    inet_pton (AF_INET, from, &local.sin_addr);
    inet_pton (AF_INET, "127.0.0.1", &remote.sin_addr);
    remote.sin_port = htons ((uint16_t) port);
    if (::bind (fd, (sockaddr*) &local, sizeof (local)) != 0 || ::connect (fd, (sockaddr*) &remote, sizeof (remote)) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

/** One state poll as a phone makes it; its latency in ms, or -1 when unanswered. */
double pollState (int port)
{
    static const std::string request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvo-pin: 4821\r\n\r\n";
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const int fd = connectFrom ("127.0.0.1", port);
    if (fd < 0)
        return -1;

    bool answered = ::send (fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t) request.size();
    size_t received = 0;
    char chunk[16384];
    while (answered)
    {
        pollfd entry { fd, POLLIN, 0 };
        if (poll (&entry, 1, 5000) <= 0)
        {
            answered = false;
            break;
        }
        const auto got = ::recv (fd, chunk, sizeof (chunk), 0);
        if (got <= 0)
            break;
        received += (size_t) got;
    }
    ::close (fd);
    return answered && received > 0 ? juce::Time::getMillisecondCounterHiRes() - start : -1;
}

/** 32 idle connections from one address, each re-opened as soon as it is closed. */
class IdleFlood
{
public:
    explicit IdleFlood (int port) : thread ([this, port] { run (port); }) {}
    ~IdleFlood()
    {
        stopping = true;
        thread.join();
    }

private:
    void run (int port)
    {
        std::vector<int> held;
        while (! stopping)
        {
            while (held.size() < 32)
                if (const int fd = connectFrom ("127.0.0.2", port); fd >= 0)
                    held.push_back (fd);

            for (auto it = held.begin(); it != held.end();)
            {
                pollfd entry { *it, POLLIN, 0 };
                char byte;
                if (poll (&entry, 1, 0) > 0 && ::recv (*it, &byte, 1, MSG_DONTWAIT) <= 0)
                {
                    ::close (*it);
                    it = held.erase (it);
                }
                else
                    ++it;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        for (int fd : held)
            ::close (fd);
    }

    std::atomic<bool> stopping { false };
    std::thread thread;
};

struct Latencies
{
    double p50 = 0, p99 = 0;
    int unanswered = 0;
};

Latencies phonePolls (int port, int count)
{
    std::vector<double> ms;
    Latencies result;
    for (int i = 0; i < count; ++i)
    {
        const auto latency = pollState (port);
        if (latency < 0)
            ++result.unanswered;
        else
            ms.push_back (latency);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));   // a phone polls, it does not hammer
    }
    if (ms.empty())
        return result;
    std::sort (ms.begin(), ms.end());
    result.p50 = ms[ms.size() / 2];
    result.p99 = ms[std::min (ms.size() - 1, (size_t) ((double) ms.size() * 0.99))];
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 2;
    const int rounds = argc > 2 ? juce::jmax (1, atoi (argv[2])) : 5;

    BenchHost host;
    cindral::RemoteServer server (host);
    server.setPin ("4821");
    if (! server.start())
    {
        std::fprintf (stderr, "no free port from 8420 to 8429\n");
        return 1;
    }

    std::printf ("remote server on 127.0.0.1:%d, state body %d bytes, wrk -t2 -c%d from one address, %d s per run\n",
                 server.getPort(), (int) host.state.getNumBytesAsUTF8(), wrkConnections, seconds);

    double pingTotal = 0, stateTotal = 0;
    double pingCpu = 0, stateCpu = 0;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round)
    {
        // Alternating the two keeps drift in the machine's state out of the ratio.
        const auto ping = runWrk (server.getPort(), "/api/ping", false, seconds);
        const auto state = runWrk (server.getPort(), "/api/state", true, seconds);
        if (ping.problems.isNotEmpty() || state.problems.isNotEmpty())
        {
            std::fprintf (stderr, "run %d: ping: %s state: %s\n", round + 1,
                          ping.problems.toRawUTF8(), state.problems.toRawUTF8());
            return 1;
        }
        std::printf ("round %d: GET /api/ping %.0f req/s (%.1f us server CPU each), GET /api/state with PIN %.0f req/s (%.1f us)\n",
                     round + 1, ping.requestsPerSecond, ping.cpuMicrosecondsPerRequest,
                     state.requestsPerSecond, state.cpuMicrosecondsPerRequest);
        pingCpu += ping.cpuMicrosecondsPerRequest;
        stateCpu += state.cpuMicrosecondsPerRequest;
        pingTotal += ping.requestsPerSecond;
        ratios.push_back (ping.requestsPerSecond > 0 ? state.requestsPerSecond / ping.requestsPerSecond : 0);
        stateTotal += state.requestsPerSecond;
    }

    std::sort (ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf ("mean: ping %.0f req/s, state %.0f req/s, ratio of means %.3f, median ratio state/ping %.3f (goal >= 0.9)\n",
                 pingTotal / rounds, stateTotal / rounds, pingTotal > 0 ? stateTotal / pingTotal : 0.0, median);
    std::printf ("server CPU per request: ping %.1f us, state %.1f us, ratio ping/state %.3f\n",
                 pingCpu / rounds, stateCpu / rounds, stateCpu > 0 ? pingCpu / stateCpu : 0.0);

    // The phone under an idle-connection flood, alternating with the quiet case.
    const int polls = 500;
    std::vector<double> p99Ratios;
    int unansweredWithFlood = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto quiet = phonePolls (server.getPort(), polls);
        Latencies flooded;
        {
            IdleFlood flood (server.getPort());
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            flooded = phonePolls (server.getPort(), polls);
        }
        unansweredWithFlood += flooded.unanswered;
        std::printf ("round %d: phone state poll p50/p99 %.3f/%.3f ms quiet, %.3f/%.3f ms with one address flooding idle connections (%d unanswered)\n",
                     round + 1, quiet.p50, quiet.p99, flooded.p50, flooded.p99, flooded.unanswered);
        p99Ratios.push_back (quiet.p99 > 0 ? flooded.p99 / quiet.p99 : 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (3200));   // the flood's held connections time out
    }
    std::sort (p99Ratios.begin(), p99Ratios.end());
    std::printf ("phone p99 with the flood / without: median %.2fx (goal < 2x), %d of %d polls unanswered with the flood\n",
                 p99Ratios[p99Ratios.size() / 2], unansweredWithFlood, polls * rounds);

    server.stop();
    return 0;
}
