// What watching the audio devices costs, on a JACK server of its own (dummy
// driver) so that the JACK device type has a server to talk to.
//
//   StartPageSecond/juceTypes      one second of the start page as it was: the
//                                  device list asked of JUCE's own types, each
//                                  scanned (JACK: a client opened and closed)
//   StartPageSecond/watchedTypes   the same second now: the rescanning types
//                                  asked, plus the watch's one look
//   WatchPoll                      one look of the watch when nothing changed
//   WatchPollAfterChange           one look that finds a change and rescans
//
//   build/bench/app/app_device_watch_bench

#include "platform/DeviceWatch.h"
#include "platform/RescanningDeviceType.h"
#include "tests/app/JackSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
JackServer& server()
{
    static JackServer jack (2);
    static const bool ready = jack.waitUntilReady (15000);
    juce::ignoreUnused (ready);
    return jack;
}

juce::StringArray listKeys (juce::AudioDeviceManager& manager, bool rescanningOnly)
{
    juce::StringArray keys;
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        auto* rescanning = dynamic_cast<platform::RescanningDeviceType*> (type);
        if (rescanningOnly && rescanning != nullptr)
            rescanning->scanIfStale();
        else
            type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            keys.addIfNotAlreadyThere (type->getTypeName() + "|" + name);
    }
    return keys;
}

void StartPageSecond_juceTypes (benchmark::State& state)
{
    server();
    juce::AudioDeviceManager manager;
    for (auto _ : state)
        benchmark::DoNotOptimize (listKeys (manager, false));
    state.counters["keys"] = listKeys (manager, false).size();
}
BENCHMARK (StartPageSecond_juceTypes)->Unit (benchmark::kMicrosecond);

void StartPageSecond_watchedTypes (benchmark::State& state)
{
    server();
    juce::AudioDeviceManager manager;
    platform::addRescanningDeviceTypes (manager);
    platform::DeviceWatch watch (manager);
    watch.start (60 * 60 * 1000);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (listKeys (manager, true));
        benchmark::DoNotOptimize (watch.poll());
    }
    state.counters["keys"] = listKeys (manager, true).size();
}
BENCHMARK (StartPageSecond_watchedTypes)->Unit (benchmark::kMicrosecond);

void WatchPoll (benchmark::State& state)
{
    server();
    juce::AudioDeviceManager manager;
    platform::addRescanningDeviceTypes (manager);
    platform::DeviceWatch watch (manager);
    watch.start (60 * 60 * 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize (watch.poll());
}
BENCHMARK (WatchPoll)->Unit (benchmark::kMicrosecond);

void WatchPollAfterChange (benchmark::State& state)
{
    server();
    juce::AudioDeviceManager manager;
    platform::addRescanningDeviceTypes (manager);
    int generation = 0;
    platform::DeviceWatch::Sources sources;
    sources.cards = [&] { return juce::String (generation); };
    platform::DeviceWatch watch (manager, sources);
    watch.start (60 * 60 * 1000);
    for (auto _ : state)
    {
        ++generation;
        benchmark::DoNotOptimize (watch.poll());
    }
}
BENCHMARK (WatchPollAfterChange)->Unit (benchmark::kMicrosecond);
} // namespace
