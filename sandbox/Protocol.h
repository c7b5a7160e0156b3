#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The contract between the host and a sandbox worker process.

    Requests and replies are value trees, one per message, over the named pipe
    of a coordinator/worker connection. The tree's type is the message type and
    its properties are the fields. Every request carries `id`; the worker
    answers each with exactly one `reply` carrying the same `id`.

    Request (fields)                                   -> reply fields
    load      (rate, block, shm, signal, outputs,
               child: plug-in description)             -> ok, inputs, outputs, side, sideOn, latency | error
    prepare   (rate, block <= 4096)                    -> ok, latency
    sidechain (value: channels to switch on, 0 = off)  -> ok, latency
    getState  ()                                       -> ok, data (base64 of the state)
    setState  (data)                                   -> ok, latency
    getControls ()                                     -> ok, children "c" (index, name, text, value, steps, main)
    setControl   (index, value 0..1)                   -> ok, text
    setControlTo (index, value, "ms")                  -> ok, text
    scan      (format, file)                           -> ok, children: plug-in descriptions
    showEditor (title, "toggle")                       -> ok, "shown"

    A worker without a plug-in answers everything but load and scan with
    error "No plugin is loaded."; an unknown type gets a reply with only `id`.
*/
namespace cindral::sandbox
{
namespace msg
{
    extern const juce::Identifier load, prepare, getState, setState, showEditor,
                                  getControls, setControl, setControlTo, scan, sidechain, reply;
}

namespace prop
{
    extern const juce::Identifier id, ok, error, rate, block, shm, signal, latency, inputs, outputs,
                                  data, title, format, file, index, value, text, side, sideOn;
}

/** Names made from literals where they are used, gathered so that host and worker agree. */
namespace field
{
    inline constexpr const char* toggle = "toggle";
    inline constexpr const char* shown = "shown";
    inline constexpr const char* control = "c";
    inline constexpr const char* name = "name";
    inline constexpr const char* steps = "steps";
    inline constexpr const char* main = "main";
    inline constexpr const char* ms = "ms";
}

/** Unique id of the worker argument: "--cindral-sandbox:<pipe name>". */
inline constexpr const char* workerArgumentId = "cindral-sandbox";
// How long a worker may take to open its end of the pipe, and how long the
// pings may go unanswered. Instrumented builds start and run workers several
// times slower: on a busy machine such a worker takes up to 20 s to start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int connectionTimeoutMs = 45000;
#else
inline constexpr int connectionTimeoutMs = 10000;
#endif

namespace timeout
{
    inline constexpr int load = 20000;
    inline constexpr int scan = 60000;
    inline constexpr int request = 4000;
}

/** Serialises a tree into one message. */
juce::MemoryBlock toMessage (const juce::ValueTree& tree);

/** Rebuilds a tree from a message; invalid when it doesn't read. */
juce::ValueTree fromMessage (const juce::MemoryBlock& message);
} // namespace cindral::sandbox
