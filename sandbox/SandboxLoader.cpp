#include "sandbox/SandboxLoader.h"

#include "sandbox/Protocol.h"

namespace cindral::sandbox
{
juce::String makeAudioPathToken()
{
    return juce::Uuid().toString().substring (0, 10);
}

juce::File sharedBlockFileFor (const juce::String& token)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cindral-" + token + ".shm");
}

juce::String signalNameFor (const juce::String& token)
{
    return "/cd" + token;
}

namespace
{
bool writeZeroBlock (const juce::File& target)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        juce::HeapBlock<char> zeros ((size_t) block::totalBytes, true);
        if (! out.write (zeros.get(), (size_t) block::totalBytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

std::unique_ptr<SandboxedPlugin> createSandboxedPlugin (const juce::PluginDescription& description,
                                                        double sampleRate, int blockSize, int busChannels,
                                                        juce::String& error)
{
    const auto name = description.name;
    auto fail = [&] (const juce::String& text) -> std::unique_ptr<SandboxedPlugin>
    {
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
    if (! writeZeroBlock (file))
    {
        file.deleteFile();
        return fail ("Couldn't create the sandbox audio buffer.");
    }

    auto mapping = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readWrite);
    if (mapping->getData() == nullptr || mapping->getSize() < (size_t) block::totalBytes)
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

    const auto reply = process->call (request, timeout::load);
    if (! reply.isValid() || ! (bool) reply.getProperty (prop::ok, false))
    {
        mapping.reset();
        file.deleteFile();
        return fail (reply.isValid() ? reply[prop::error].toString()
                                     : name + " crashed or didn't respond while loading in its sandbox.");
    }

    auto proxy = std::make_unique<SandboxedPlugin> (description,
                                                    (int) reply.getProperty (prop::inputs, 1),
                                                    (int) reply.getProperty (prop::outputs, 1),
                                                    (int) reply.getProperty (prop::side, 0),
                                                    (bool) reply.getProperty (prop::sideOn, false));
    proxy->adopt (std::move (process), std::move (signal), file, std::move (mapping), sampleRate);
    proxy->setLatencySamples ((int) reply.getProperty (prop::latency, 0));
    proxy->setRateAndBufferSizeDetails (sampleRate, blockSize);

    juce::MemoryBlock ignored;
    proxy->getStateInformation (ignored);
    return proxy;
}
} // namespace cindral::sandbox
