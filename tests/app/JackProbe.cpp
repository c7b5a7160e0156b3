// A tiny JACK client for the end-to-end test: plays a 1 kHz sine into the
// application's first input and records its first two outputs, then prints
// the RMS of what it played and of what came back.
//
//   pondera_jackprobe <client of the application> <seconds>
//
// The server is the one JACK_DEFAULT_SERVER names. Exit status 0 after a
// measurement, 1 when the ports never appeared or JACK refused.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
jack_port_t* play = nullptr;
jack_port_t* recordLeft = nullptr;
jack_port_t* recordRight = nullptr;

std::atomic<bool> measuring { false };
std::vector<float> played, left, right;   // preallocated; the callback only writes
std::atomic<size_t> frames { 0 };
double phase = 0.0;
double step = 0.0;

int process (jack_nframes_t n, void*)
{
    auto* out = static_cast<float*> (jack_port_get_buffer (play, n));
    auto* inL = static_cast<const float*> (jack_port_get_buffer (recordLeft, n));
    auto* inR = static_cast<const float*> (jack_port_get_buffer (recordRight, n));

    auto at = frames.load (std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < n; ++i)
    {
        out[i] = (float) (0.5 * std::sin (phase));
        phase += step;
        if (phase > 2.0 * M_PI)
            phase -= 2.0 * M_PI;

        if (measuring.load (std::memory_order_relaxed) && at < played.size())
        {
            played[at] = out[i];
            left[at] = inL[i];
            right[at] = inR[i];
            ++at;
        }
    }
    frames.store (at, std::memory_order_relaxed);
    return 0;
}

double rms (const std::vector<float>& samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

/** Waits up to 20 s for the ports, looking through a client of its own that
    is closed again before the answer. */
bool portsAppear (const std::vector<std::string>& ports)
{
    jack_status_t status {};
    jack_client_t* look = jack_client_open ("ponderaprobelook", JackNoStartServer, &status);
    if (look == nullptr)
        return false;
    bool there = false;
    for (int i = 0; i < 200 && ! there; ++i)
    {
        there = true;
        for (const auto& port : ports)
            there = there && jack_port_by_name (look, port.c_str()) != nullptr;
        if (! there)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    jack_client_close (look);
    return there;
}

bool connectWhenThere (jack_client_t* client, const std::string& from, const std::string& to)
{
    for (int i = 0; i < 200; ++i)
    {
        // The application registers its ports before it activates its client,
        // and JACK refuses to connect an inactive client's ports: try again.
        if (jack_port_by_name (client, from.c_str()) != nullptr && jack_port_by_name (client, to.c_str()) != nullptr)
        {
            const int error = jack_connect (client, from.c_str(), to.c_str());
            if (error == 0 || error == EEXIST)
                return true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <application client> <seconds>\n", argv[0]);
        return 2;
    }
    const std::string app = argv[1];
    const double seconds = std::atof (argv[2]);

    // JACK 1.9.21 loses a client's wake-up when the client opens at the
    // moment another one closes: it keeps the closing client's wake-up under
    // that number, and a client given the number later is never woken by it.
    // The application closes its scanning client just before it opens its
    // own, so the probe joins only once the application's ports are there,
    // from a process with no client left over from looking.
    if (! portsAppear ({ app + ":in_1", app + ":out_1", app + ":out_2" }))
    {
        std::fprintf (stderr, "the application's ports never appeared\n");
        return 1;
    }

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("ponderaprobe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    const auto rate = jack_get_sample_rate (client);
    step = 2.0 * M_PI * 1000.0 / rate;
    const auto capacity = (size_t) (seconds * rate);
    played.assign (capacity, 0.0f);
    left.assign (capacity, 0.0f);
    right.assign (capacity, 0.0f);

    play = jack_port_register (client, "play", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    recordLeft = jack_port_register (client, "rec_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    recordRight = jack_port_register (client, "rec_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, nullptr);
    if (jack_activate (client) != 0)
        return 1;

    const bool connected = connectWhenThere (client, "ponderaprobe:play", app + ":in_1")
                        && connectWhenThere (client, app + ":out_1", "ponderaprobe:rec_1")
                        && connectWhenThere (client, app + ":out_2", "ponderaprobe:rec_2");
    if (! connected)
    {
        std::fprintf (stderr, "the application's ports never appeared\n");
        jack_client_close (client);
        return 1;
    }

    // Let faders and connections settle, then measure.
    std::this_thread::sleep_for (std::chrono::milliseconds (700));
    measuring = true;
    for (int i = 0; i < 200 && frames.load() < capacity; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    measuring = false;
    jack_deactivate (client);

    const auto count = frames.load();
    std::printf ("FRAMES %zu\nPLAYED_RMS %.6f\nOUT1_RMS %.6f\nOUT2_RMS %.6f\n", count,
                 rms (played, count), rms (left, count), rms (right, count));
    jack_client_close (client);
    return count > 0 ? 0 : 1;
}
