#include "platform/JackDevice.h"

#include "platform/DeviceWatch.h"

#include <jack/jack.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform
{
/** What the worker, JACK's threads and the device share. JACK's callbacks
    get a pointer to this, never to the device, and the worker holds it
    until jack_client_close has returned: the device may be gone long before
    a hung server lets the client go. */
struct JackClientState
{
    // The worker's alone, except the ports, which the process callback reads
    // once `running` is set.
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inPorts, outPorts;
    std::vector<int> activeIn, activeOut;
    std::vector<float*> inBuffers, outBuffers;
    juce::String error;   // written before `failed` is set
    int blockSize = 0;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCallback { false };
    std::atomic<bool> closing { false }, opening { true }, running { false }, failed { false }, shutDown { false };
    std::atomic<int> xruns { 0 }, inputLatency { 0 }, outputLatency { 0 };
};

namespace
{
    constexpr const char* scanClientName = "PonderaScan";

    struct PortList
    {
        explicit PortList (jack_client_t* client, unsigned long flags)
            : ports (jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {}
        ~PortList() { if (ports != nullptr) jack_free (ports); }
        PortList (const PortList&) = delete;
        PortList& operator= (const PortList&) = delete;

        const char** ports;
    };

    JackDeviceType::Scan scanServer()
    {
        JackDeviceType::Scan scan;
        jack_status_t status {};
        auto* client = jack_client_open (scanClientName, JackNoStartServer, &status);
        if (client == nullptr)
            return scan;

        const auto collect = [&] (unsigned long flags, juce::StringArray& names, std::map<juce::String, juce::StringArray>& ports)
        {
            PortList list (client, flags);
            for (auto** port = list.ports; port != nullptr && *port != nullptr; ++port)
            {
                const auto full = juce::String (juce::CharPointer_UTF8 (*port));
                const auto owner = full.upToFirstOccurrenceOf (":", false, false);
                if (owner == JackDeviceType::clientName() || owner == scanClientName)
                    continue;
                names.addIfNotAlreadyThere (owner);
                ports[owner].add (full);
            }
        };
        // A client's output ports are what this process reads from.
        collect (JackPortIsOutput, scan.inputs, scan.sources);
        collect (JackPortIsInput, scan.outputs, scan.sinks);
        scan.sampleRate = (double) jack_get_sample_rate (client);
        scan.blockSize = (int) jack_get_buffer_size (client);
        jack_client_close (client);
        return scan;
    }

    int jackProcess (jack_nframes_t frames, void* arg)
    {
        auto& state = *static_cast<JackClientState*> (arg);
        const auto count = [] (const std::vector<int>& active) { return (int) active.size(); };
        for (size_t i = 0; i < state.activeIn.size(); ++i)
            state.inBuffers[i] = static_cast<float*> (jack_port_get_buffer (state.inPorts[(size_t) state.activeIn[i]], frames));
        for (size_t i = 0; i < state.activeOut.size(); ++i)
            state.outBuffers[i] = static_cast<float*> (jack_port_get_buffer (state.outPorts[(size_t) state.activeOut[i]], frames));

        // Marked busy before the callback is read: whoever takes the callback
        // away then sees the mark and waits for this block to end.
        state.inCallback.store (true);
        auto* callback = state.callback.load();
        // A server whose block grew past what the engine was prepared for
        // gets silence rather than buffers overrun.
        if (callback != nullptr && (int) frames <= state.blockSize)
            callback->audioDeviceIOCallbackWithContext (state.inBuffers.data(), count (state.activeIn),
                                                        state.outBuffers.data(), count (state.activeOut), (int) frames, {});
        else
            for (auto* out : state.outBuffers)
                if (out != nullptr)
                    juce::FloatVectorOperations::clear (out, (int) frames);
        state.inCallback.store (false);
        return 0;
    }

    int jackXrun (void* arg)
    {
        static_cast<JackClientState*> (arg)->xruns.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }

    void jackShutDown (jack_status_t, const char*, void* arg)
    {
        // JACK's own thread: the client is not touched here. The worker closes
        // it when the device is closed, which the device watch does on seeing this.
        static_cast<JackClientState*> (arg)->shutDown.store (true);
    }

    void failOpen (JackClientState& state, const juce::String& why)
    {
        state.error = why;
        state.failed.store (true);
    }

    int latencyOf (const std::vector<jack_port_t*>& ports, const std::vector<int>& active, jack_latency_callback_mode_t mode)
    {
        int most = 0;
        for (const int index : active)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (ports[(size_t) index], mode, &range);
            most = juce::jmax (most, (int) range.max);
        }
        return most;
    }

    void registerPorts (JackClientState& state, int inputs, int outputs)
    {
        for (int i = 0; i < inputs; ++i)
            state.inPorts.push_back (jack_port_register (state.client, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (int i = 0; i < outputs; ++i)
            state.outPorts.push_back (jack_port_register (state.client, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    }

    /** Runs on the worker. Every step may wait on the server. */
    void openClient (JackClientState& state, const juce::StringArray& sources, const juce::StringArray& sinks, double sampleRate)
    {
        jack_status_t status {};
        if (! state.closing.load())
            state.client = jack_client_open (JackDeviceType::clientName(), JackNoStartServer, &status);
        if (state.client == nullptr)
            return failOpen (state, "The JACK server isn't running.");
        if ((double) jack_get_sample_rate (state.client) != sampleRate || (int) jack_get_buffer_size (state.client) != state.blockSize)
            return failOpen (state, "The JACK server changed its sample rate or block size.");

        registerPorts (state, sources.size(), sinks.size());
        for (auto* port : state.inPorts)
            if (port == nullptr)
                return failOpen (state, "The JACK server refused a port.");
        for (auto* port : state.outPorts)
            if (port == nullptr)
                return failOpen (state, "The JACK server refused a port.");

        jack_set_process_callback (state.client, jackProcess, &state);
        jack_set_xrun_callback (state.client, jackXrun, &state);
        jack_on_info_shutdown (state.client, jackShutDown, &state);
        if (state.closing.load() || jack_activate (state.client) != 0)
            return failOpen (state, "The JACK server didn't start the client.");

        for (const int i : state.activeIn)
            jack_connect (state.client, sources[i].toRawUTF8(), jack_port_name (state.inPorts[(size_t) i]));
        for (const int i : state.activeOut)
            jack_connect (state.client, jack_port_name (state.outPorts[(size_t) i]), sinks[i].toRawUTF8());
        state.inputLatency.store (latencyOf (state.inPorts, state.activeIn, JackCaptureLatency));
        state.outputLatency.store (latencyOf (state.outPorts, state.activeOut, JackPlaybackLatency));
        state.running.store (true);
    }

    /** Runs on the worker, after the open (the worker keeps the order). */
    void closeClient (const std::shared_ptr<JackClientState>& state)
    {
        // The library says to close a client its server shut down, but JACK
        // 1.9.21 then crashes in jack_client_close when the server was killed
        // after it had been stopped and let go on, and waits for good when
        // the server died before its notice reached the client (both seen in
        // the hang cycles). So the client of a dead server is let go: a few
        // kilobytes per dead server, as JUCE's own device did. Its threads
        // may still hold this state, which goes with it.
        if (state->client != nullptr && (state->shutDown.load() || ! jackServerAnswers()))
        {
            new std::shared_ptr<JackClientState> (state);
            state->client = nullptr;
        }
        if (state->client != nullptr)
            jack_client_close (state->client);
        state->client = nullptr;
        state->running.store (false);
    }
} // namespace

//==============================================================================
struct JackDeviceType::PendingScan
{
    Scan result;   // written by the worker before its ticket is done
    std::shared_ptr<SerialWorker::Ticket> ticket;
};

JackDeviceType::JackDeviceType()
    : juce::AudioIODeviceType ("JACK"), worker (std::make_shared<SerialWorker>()), alive (std::make_shared<bool> (true))
{
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
}

JackDeviceType::~JackDeviceType()
{
    *alive = false;
}

const char* JackDeviceType::clientName()
{
    return "Pondera";
}

void JackDeviceType::scanForDevices()
{
    // A worker still busy with an earlier call is waiting on a server that
    // does not answer: no use waiting behind it.
    bool worthWaiting = false;
    if (pending == nullptr)
    {
        worthWaiting = ! worker->busy();
        auto scan = std::make_shared<PendingScan>();
        std::weak_ptr<bool> token = alive;
        auto* self = this;
        scan->ticket = worker->post ([scan, token, self]
        {
            scan->result = scanServer();
            // Told on the message thread once this job's ticket is done.
            juce::MessageManager::callAsync ([scan, token, self]
            {
                if (auto stillThere = token.lock(); stillThere != nullptr && *stillThere && self->pending == scan)
                {
                    const auto before = self->last.inputs.joinIntoString ("\n") + "|" + self->last.outputs.joinIntoString ("\n");
                    self->adopt (*scan);
                    if (before != self->last.inputs.joinIntoString ("\n") + "|" + self->last.outputs.joinIntoString ("\n"))
                        self->callDeviceChangeListeners();
                }
            });
        });
        pending = scan;
    }
    if (pending->ticket->waitFor (worthWaiting ? waitMs : 0))
        adopt (*pending);
}

void JackDeviceType::adopt (PendingScan& scan)
{
    last = scan.result;
    pending.reset();
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? last.inputs : last.outputs;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackDevice*> (device))
        return asInput ? last.inputs.indexOf (jack->inputName) : last.outputs.indexOf (jack->outputName);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const bool known = (inputDeviceName.isNotEmpty() && last.inputs.contains (inputDeviceName))
                    || (outputDeviceName.isNotEmpty() && last.outputs.contains (outputDeviceName));
    if (! known)
        return nullptr;
    return new JackDevice (worker, inputDeviceName, outputDeviceName, last);
}

//==============================================================================
JackDevice::JackDevice (std::shared_ptr<SerialWorker> w, const juce::String& in, const juce::String& out,
                        const JackDeviceType::Scan& scan)
    : juce::AudioIODevice (out.isEmpty() ? in : out, "JACK"),
      inputName (in),
      outputName (out),
      worker (std::move (w)),
      sampleRate (scan.sampleRate),
      blockSize (scan.blockSize)
{
    if (const auto found = scan.sources.find (in); in.isNotEmpty() && found != scan.sources.end())
        sources = found->second;
    if (const auto found = scan.sinks.find (out); out.isNotEmpty() && found != scan.sinks.end())
        sinks = found->second;
}

JackDevice::~JackDevice()
{
    close();
}

juce::StringArray JackDevice::shortNames (const juce::StringArray& ports)
{
    juce::StringArray names;
    for (const auto& port : ports)
        names.add (port.fromFirstOccurrenceOf (":", false, false));
    return names;
}

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    close();
    lastError.clear();

    auto state = std::make_shared<JackClientState>();
    state->blockSize = blockSize;
    activeInputs.clear();
    activeOutputs.clear();
    for (int i = 0; i < sources.size(); ++i)
        if (inputChannels[i])
        {
            activeInputs.setBit (i);
            state->activeIn.push_back (i);
        }
    for (int i = 0; i < sinks.size(); ++i)
        if (outputChannels[i])
        {
            activeOutputs.setBit (i);
            state->activeOut.push_back (i);
        }
    state->inBuffers.assign (state->activeIn.size(), nullptr);
    state->outBuffers.assign (state->activeOut.size(), nullptr);

    const bool workerFree = ! worker->busy();
    auto ticket = worker->post ([state, in = sources, out = sinks, rate = sampleRate]
    {
        openClient (*state, in, out, rate);
        state->opening.store (false);
    });
    client = state;

    // Behind a job stuck on the server there is nothing to wait for.
    if (workerFree && ticket->waitFor (JackDeviceType::waitMs) && state->failed.load())
    {
        lastError = state->error;
        close();
    }
    return lastError;
}

void JackDevice::close()
{
    if (client == nullptr)
        return;
    stop();
    client->closing.store (true);
    worker->post ([state = client] { closeClient (state); });
    client.reset();
}

bool JackDevice::isOpen()
{
    return client != nullptr && ! client->failed.load() && ! client->shutDown.load();
}

bool JackDevice::serverShutItDown() const
{
    return client != nullptr && client->shutDown.load();
}

bool JackDevice::stillOpening() const
{
    return client != nullptr && client->opening.load();
}

juce::String JackDevice::getLastError()
{
    if (client != nullptr && client->failed.load())
        return client->error;
    return lastError;
}

int JackDevice::getOutputLatencyInSamples()
{
    return client != nullptr ? client->outputLatency.load() : 0;
}

int JackDevice::getInputLatencyInSamples()
{
    return client != nullptr ? client->inputLatency.load() : 0;
}

int JackDevice::getXRunCount() const noexcept
{
    return client != nullptr ? client->xruns.load (std::memory_order_relaxed) : 0;
}

void JackDevice::setCallback (juce::AudioIODeviceCallback* newCallback)
{
    if (client == nullptr)
        return;
    client->callback.store (newCallback);
    // The process callback may be in the middle of a block with the old one;
    // it runs our own code only, so this wait is one block at most.
    while (client->inCallback.load())
        std::this_thread::yield();
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (client == nullptr || newCallback == callback)
        return;
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    auto* old = callback;
    setCallback (newCallback);
    callback = newCallback;
    if (old != nullptr)
        old->audioDeviceStopped();
}

void JackDevice::stop()
{
    if (callback == nullptr)
        return;
    auto* old = callback;
    setCallback (nullptr);
    callback = nullptr;
    old->audioDeviceStopped();
}
} // namespace platform
