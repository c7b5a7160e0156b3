// Requests per second of the PIN-protected state read against the open ping,
// measured side by side with wrk on loopback. The state read adds the PIN
// check, the failure and last-seen bookkeeping and a larger body; the ratio
// says what protecting the API costs a phone polling the state.
//
//   build/bench/remote/remote_bench [seconds per run, default 2] [rounds, default 5]
//
// Each round runs the two back to back; the median of the rounds' ratios
// keeps a burst of other work on the machine from deciding the result.

#include "remote/RemoteServer.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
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

WrkResult runWrk (int port, const juce::String& path, bool withPin, int seconds)
{
    juce::StringArray command { "wrk", "-t2", "-c16", "-d" + juce::String (seconds) + "s" };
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

    std::printf ("remote server on 127.0.0.1:%d, state body %d bytes, wrk -t2 -c16, %d s per run\n",
                 server.getPort(), (int) host.state.getNumBytesAsUTF8(), seconds);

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
    server.stop();
    return 0;
}
