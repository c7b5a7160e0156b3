/*
 * Builds one sandboxed plug-in step by step: worker process, semaphore, shared memory block, load
 * request, proxy. One random token, together with this process's id, names both the block and the
 * semaphore. Both are made before the request that tells the worker about them. Until the proxy
 * adopts the parts, local unique pointers own them, and a failure after the block file is made
 * deletes that file explicitly.
 */
#include "sandbox/SandboxLoader.h"

#include "sandbox/Protocol.h"
#include "sandbox/SandboxNames.h"

#include <fcntl.h>
#include <unistd.h>

namespace cindral::sandbox
{
juce::String makeAudioPathToken()
{
    return juce::Uuid().toString().substring (0, 10);
}

juce::File sharedBlockFileFor (const juce::String& token)
{
    return names::sharedBlockFile (token, ::getpid());
}

juce::String signalNameFor (const juce::String& token)
{
    return names::signalName (token, ::getpid());
}

bool createZeroBlock (const juce::File& target)
{
    // Made new, for this user only, and sized in one step: a memory-backed
    // file is zero-filled by the size change and never written to disk.
    const int fd = ::open (target.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // With O_EXCL an existing file fails here and is left alone, since this call didn't make it.
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate (fd, (off_t) block::totalBytes) == 0;
    ::close (fd);
    if (! sized)
        target.deleteFile();
    return sized;
}

std::unique_ptr<SandboxedPlugin> createSandboxedPlugin (const juce::PluginDescription& description,
                                                        double sampleRate, int blockSize, int busChannels,
                                                        juce::String& error)
{
    const auto name = description.name;
    auto fail = [&] (const juce::String& text) -> std::unique_ptr<SandboxedPlugin>
    {
        // An empty text keeps the message already in error, as after a failed launch, which sets
        // its own; the general sentence fills in only when there is none.
        if (text.isNotEmpty())
            error = text;
        if (error.isEmpty())
            error = "Couldn't load " + name + " in its sandbox.";
        return {};
    };

    auto process = std::make_unique<SandboxProcess>();
    if (! process->launch (error))
        return fail ({});

    const auto token = makeAudioPathToken();
    auto signal = std::make_unique<IpcSignal>();
    if (! signal->create (signalNameFor (token)))
        return fail ("Couldn't create the sandbox audio signal.");

    const auto file = sharedBlockFileFor (token);
    if (! createZeroBlock (file))
    {
        return fail ("Couldn't create the sandbox audio buffer.");
    }

    auto mapping = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readWrite);
    // The size is checked too, because a mapping shorter than the block would be accessed past its
    // end. The header is initialised before the worker hears of the block.
    if (mapping->getData() == nullptr || mapping->getSize() < (size_t) block::totalBytes
        || ! AudioHandOff::initialise (*block::header (mapping->getData())))
    {
        mapping.reset();
        file.deleteFile();
        return fail ("Couldn't map the sandbox audio buffer.");
    }

    juce::ValueTree request (msg::load);
    request.setProperty (prop::rate, sampleRate, nullptr)
           .setProperty (prop::block, blockSize, nullptr)
           .setProperty (prop::shm, file.getFullPathName(), nullptr)
           .setProperty (prop::signal, signalNameFor (token).substring (1), nullptr)
           .setProperty (prop::outputs, busChannels, nullptr);
    if (auto xml = description.createXml())
        request.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

    // Blocks for up to 20 s. The tree is invalid when the worker died, the send failed or no
    // answer came in time; otherwise a refusal brings the worker's own error text.
    const auto reply = process->call (request, timeout::load);
    if (! reply.isValid() || ! (bool) reply.getProperty (prop::ok, false))
    {
        mapping.reset();
        file.deleteFile();
        return fail (reply.isValid() ? reply[prop::error].toString()
                                     : name + " crashed or didn't respond while loading in its sandbox.");
    }

    // Fields the reply lacks fall back to one input, one output and no side chain.
    auto proxy = std::make_unique<SandboxedPlugin> (description,
                                                    (int) reply.getProperty (prop::inputs, 1),
                                                    (int) reply.getProperty (prop::outputs, 1),
                                                    (int) reply.getProperty (prop::side, 0),
                                                    (bool) reply.getProperty (prop::sideOn, false));
    proxy->adopt (std::move (process), std::move (signal), file, std::move (mapping), sampleRate);
    proxy->setLatencySamples ((int) reply.getProperty (prop::latency, 0));
    proxy->setRateAndBufferSizeDetails (sampleRate, blockSize);

    // The proxy is returned with its state already fetched once; the bytes themselves aren't
    // needed here.
    juce::MemoryBlock ignored;
    proxy->getStateInformation (ignored);
    return proxy;
}
} // namespace cindral::sandbox
