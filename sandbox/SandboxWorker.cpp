#include "sandbox/SandboxWorker.h"

#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "reading/StateText.h"
#include "reading/Utf8.h"
#include "sandbox/IpcSignal.h"
#include "sandbox/PluginControls.h"
#include "sandbox/Protocol.h"
#include "sandbox/SharedBlock.h"

#include <limits>
#include <utility>
#include <thread>
#include <unistd.h>

namespace cindral::sandbox
{
namespace
{
const juce::String noPluginError ("No plugin is loaded.");

/** The window that shows the hosted plug-in's editor. Closing it only hides it. */
class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow (const juce::String& title)
        : juce::DocumentWindow (title, juce::Colour (0xff121316),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
    }

    ~EditorWindow() override
    {
        clearContentComponent();
    }

    void closeButtonPressed() override
    {
        setVisible (false);
        if (onShownChanged)
            onShownChanged (false);
    }

    std::function<void (bool)> onShownChanged;
};

bool applyMainSet (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& set)
{
    auto layout = plugin.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    if (layout.inputBuses.size() != plugin.getBusCount (true) || layout.outputBuses.size() != plugin.getBusCount (false))
        return false;
    if (! plugin.checkBusesLayoutSupported (layout))
        return false;
    return plugin.setBusesLayout (layout);
}

bool sideSetFits (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& set)
{
    auto layout = plugin.getBusesLayout();
    if (layout.inputBuses.size() < 2)
        return false;
    layout.inputBuses.getReference (1) = set;
    return layout.inputBuses.size() == plugin.getBusCount (true)
        && layout.outputBuses.size() == plugin.getBusCount (false)
        && plugin.checkBusesLayoutSupported (layout);
}

int mainChannels (juce::AudioPluginInstance& plugin, bool isInput)
{
    if (plugin.getBusCount (isInput) < 1)
        return 1;
    return juce::jmax (1, plugin.getChannelCountOfBus (isInput, 0));
}
} // namespace

struct SandboxWorker::Impl : private juce::AudioProcessorListener
{
    Impl() { formats.addDefaultFormats(); }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<IpcSignal> signal;
    std::unique_ptr<juce::MemoryMappedFile> mapping;
    BlockHeader* header = nullptr;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int block = 512;
    int side = 0;

    /** What must stop the audio (prepare, a layout change) holds the plug-in's
        own callback lock, as hosts do; the audio thread only ever try-locks it
        and lets a chunk that finds it held pass dry. State, editor and control
        calls take no lock at all: they run beside the audio, as plug-ins
        expect (a wrapper whose plug-in can't restore state while it processes,
        as some LV2 ones, takes that same lock itself). */
    const juce::CriticalSection& audioLock() const { return plugin->getCallbackLock(); }

    /** Its callers hold the audio lock whenever the audio loop runs. */
    void prepare()
    {
        plugin->setRateAndBufferSizeDetails (rate, block);
        plugin->prepareToPlay (rate, block);
        playSilentBlock();
    }

    /** Some plug-in hosts size their inner buffers on a plug-in's first block
        (JUCE's VST3 host among them), and some plug-ins report their latency
        only once they have run (LV2 ones, through their latency port): one
        silent block here, before the host hears that the plug-in is ready, so
        that the first chunk of audio meets a plug-in that has already run. */
    void playSilentBlock()
    {
        const int width = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> silence (width, juce::jmax (1, block));
        silence.clear();
        midi.clear();
        plugin->processBlock (silence, midi);
        midi.clear();
    }

    /** The host reads the plug-in's latency from the block whenever it likes,
        so a change the plug-in makes by itself needs no request to be seen. */
    void publishLatency()
    {
        if (header != nullptr && plugin != nullptr)
            header->latency.store (plugin->getLatencySamples(), std::memory_order_release);
    }

    // On whichever thread the plug-in changed it: the audio loop (LV2) or
    // the message thread (VST3).
    void audioProcessorChanged (juce::AudioProcessor* changed, const ChangeDetails& details) override
    {
        if (details.latencyChanged && header != nullptr)
            header->latency.store (changed->getLatencySamples(), std::memory_order_release);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // One handler per request; each answers with its own reply.
    juce::ValueTree load (const juce::ValueTree& request, juce::Thread& audio);
    juce::ValueTree scan (const juce::ValueTree& request);
    juce::ValueTree prepareAgain (const juce::ValueTree& request);
    juce::ValueTree switchSidechain (const juce::ValueTree& request);
    juce::ValueTree getState (const juce::ValueTree& request);
    juce::ValueTree setState (const juce::ValueTree& request);
    juce::ValueTree getControls (const juce::ValueTree& request);
    juce::ValueTree setControl (const juce::ValueTree& request);
    juce::ValueTree showEditor (const juce::ValueTree& request);

private:
    juce::String createPlugin (const juce::ValueTree& request, const juce::PluginDescription& description);
    bool connectAudioPath (const juce::ValueTree& request);
    bool chooseSidechain();
    juce::ValueTree okWithLatency();
    void makeWindow (const juce::String& title);
};

namespace
{
juce::ValueTree failure (const juce::String& error)
{
    return juce::ValueTree (msg::reply).setProperty (prop::error, error, nullptr);
}

juce::ValueTree success()
{
    return juce::ValueTree (msg::reply).setProperty (prop::ok, true, nullptr);
}
} // namespace

juce::ValueTree SandboxWorker::Impl::okWithLatency()
{
    publishLatency();
    return success().setProperty (prop::latency, plugin->getLatencySamples(), nullptr);
}

/** Steps 2-5 of a load: the instance, its main layout and its first prepare.
    Returns the error, empty when the plug-in is held. */
juce::String SandboxWorker::Impl::createPlugin (const juce::ValueTree& request, const juce::PluginDescription& description)
{
    rate = (double) request.getProperty (prop::rate, 48000.0);
    block = juce::jmin ((int) request.getProperty (prop::block, 512), block::maxSamples);

    juce::String error;
    window.reset();
    plugin = formats.createPluginInstance (description, rate, block, error);
    if (plugin == nullptr)
        return error.isNotEmpty() ? error : "Couldn't load " + description.name + ".";
    plugin->addListener (this);

    const auto layout = plugin->getBusesLayout();
    if (! layout.inputBuses.isEmpty() && ! layout.outputBuses.isEmpty())
    {
        const bool wantStereo = (int) request.getProperty (prop::outputs, 1) >= 2;
        const auto first = wantStereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        const auto second = wantStereo ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (! applyMainSet (*plugin, first))
            applyMainSet (*plugin, second);
    }
    prepare();
    return {};
}

/** Maps the shared block and opens the semaphore; false when either fails. */
bool SandboxWorker::Impl::connectAudioPath (const juce::ValueTree& request)
{
    mapping.reset();
    signal.reset();
    header = nullptr;
    const juce::File shmFile (request[prop::shm].toString());
    if (juce::File::isAbsolutePath (shmFile.getFullPathName()))
    {
        auto mapped = std::make_unique<juce::MemoryMappedFile> (shmFile, juce::MemoryMappedFile::readWrite);
        // A short file would put the channel areas past its end.
        if (mapped->getData() != nullptr && mapped->getSize() >= (size_t) block::totalBytes)
            mapping = std::move (mapped);
    }
    auto opened = std::make_unique<IpcSignal>();
    const auto signalName = request[prop::signal].toString();
    if (signalName.isNotEmpty() && opened->open ("/" + signalName))
        signal = std::move (opened);

    if (mapping == nullptr || signal == nullptr)
        return false;
    header = block::header (mapping->getData());
    publishLatency();
    return true;
}

/** The sidechain width the plug-in takes (0, 1 or 2) into `side`, keeping
    the bus on or off as the plug-in has it; returns whether it is on. */
bool SandboxWorker::Impl::chooseSidechain()
{
    side = 0;
    if (plugin->getBusCount (true) < 2)
        return false;

    const juce::ScopedLock sl (audioLock());
    plugin->releaseResources();
    auto current = plugin->getBusesLayout();
    const bool sideOn = current.inputBuses[1].size() > 0;
    side = sideSetFits (*plugin, juce::AudioChannelSet::stereo()) ? 2
         : sideSetFits (*plugin, juce::AudioChannelSet::mono()) ? 1 : 0;
    if (sideOn && current.inputBuses[1].size() != side)
    {
        current.inputBuses.getReference (1) = side == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        if (! plugin->setBusesLayout (current))
            side = plugin->getChannelCountOfBus (true, 1);
    }
    prepare();
    return sideOn;
}

juce::ValueTree SandboxWorker::Impl::load (const juce::ValueTree& request, juce::Thread& audio)
{
    // The host loads once, before any audio; replacing the plug-in under
    // the running audio loop would hand it a deleted instance.
    if (audio.isThreadRunning())
        return failure ("The sandbox already hosts a plugin.");

    juce::PluginDescription description;
    const auto child = request.getChild (0);
    const auto xml = child.isValid() ? child.createXml() : nullptr;
    if (xml == nullptr || ! description.loadFromXml (*xml))
        return failure ("The plugin description was unreadable.");

    if (const auto error = createPlugin (request, description); error.isNotEmpty())
        return failure (error);

    if (! connectAudioPath (request))
        return failure ("The sandbox couldn't connect its audio path.");

    if (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()) > block::maxChannels)
        return failure (description.name + " needs more channels than Pondera supports.");

    platform::startAudioThread (audio, audioPriority);
    const bool sideOn = chooseSidechain();

    return okWithLatency().setProperty (prop::inputs, mainChannels (*plugin, true), nullptr)
                          .setProperty (prop::outputs, mainChannels (*plugin, false), nullptr)
                          .setProperty (prop::side, side, nullptr)
                          .setProperty (prop::sideOn, sideOn, nullptr);
}

juce::ValueTree SandboxWorker::Impl::scan (const juce::ValueTree& request)
{
    auto answer = success();
    const auto formatName = request[prop::format].toString();
    const auto file = request[prop::file].toString();
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, file);
        for (auto* description : found)
        {
            // A plug-in names itself as it likes: a bad name costs that name,
            // never the host's plug-in list, which is stored as text.
            for (auto* text : { &description->name, &description->descriptiveName, &description->pluginFormatName,
                                &description->category, &description->manufacturerName, &description->version })
                *text = reading::cleanText (*text);
            if (auto xml = description->createXml())
                answer.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
        }
    }
    return answer;
}

juce::ValueTree SandboxWorker::Impl::prepareAgain (const juce::ValueTree& request)
{
    rate = (double) request.getProperty (prop::rate, 48000.0);
    block = juce::jmin ((int) request.getProperty (prop::block, 512), block::maxSamples);
    const juce::ScopedLock sl (audioLock());
    plugin->releaseResources();
    prepare();
    return okWithLatency();
}

juce::ValueTree SandboxWorker::Impl::switchSidechain (const juce::ValueTree& request)
{
    const int value = request.getProperty (prop::value, 0);
    const juce::ScopedLock sl (audioLock());
    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.size() >= 2)
    {
        layout.inputBuses.getReference (1) = value <= 0 ? juce::AudioChannelSet::disabled()
                                           : side == 2 ? juce::AudioChannelSet::stereo()
                                                       : juce::AudioChannelSet::mono();
        plugin->releaseResources();
        plugin->setBusesLayout (layout);
        prepare();
    }
    return okWithLatency();
}

juce::ValueTree SandboxWorker::Impl::getState (const juce::ValueTree&)
{
    // Beside the audio: a session save must not cost the slot its sound.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return success().setProperty (prop::data, state.toBase64Encoding(), nullptr);
}

juce::ValueTree SandboxWorker::Impl::setState (const juce::ValueTree& request)
{
    const auto state = reading::decodeState (request[prop::data].toString(), std::numeric_limits<size_t>::max()).bytes;
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    return okWithLatency();
}

juce::ValueTree SandboxWorker::Impl::getControls (const juce::ValueTree&)
{
    auto answer = success();
    for (auto& c : controls::listDirect (*plugin))
    {
        juce::ValueTree child (field::control);
        child.setProperty (prop::index, c.index, nullptr)
             .setProperty (field::name, c.name, nullptr)
             .setProperty (prop::text, c.text, nullptr)
             .setProperty (prop::value, (double) c.value, nullptr)
             .setProperty (field::steps, c.steps, nullptr)
             .setProperty (field::main, c.main, nullptr);
        answer.appendChild (child, nullptr);
    }
    return answer;
}

/** setControl (a normalised value) and setControlTo (a number in the control's unit). */
juce::ValueTree SandboxWorker::Impl::setControl (const juce::ValueTree& request)
{
    juce::String text;
    const int index = request[prop::index];
    const bool done = request.getType() == msg::setControl
                    ? controls::setDirect (*plugin, index, (float) (double) request[prop::value], text)
                    : controls::setToNumberDirect (*plugin, index, (double) request[prop::value],
                                                   (bool) request.getProperty (field::ms, false), text);
    return juce::ValueTree (msg::reply).setProperty (prop::ok, done, nullptr).setProperty (prop::text, text, nullptr);
}

void SandboxWorker::Impl::makeWindow (const juce::String& title)
{
    window = std::make_unique<EditorWindow> (title);
    window->onShownChanged = [shownFlag = header] (bool shown)
    {
        if (shownFlag != nullptr)
            shownFlag->editorShown.store (shown ? 1 : 0);
    };
    juce::AudioProcessorEditor* editor = plugin->hasEditor() ? plugin->createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*plugin);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (editor, true);
    window->setResizable (editor->isResizable(), false);
    window->centreWithSize (window->getWidth(), window->getHeight());
}

juce::ValueTree SandboxWorker::Impl::showEditor (const juce::ValueTree& request)
{
    if ((bool) request.getProperty (field::toggle, false) && window != nullptr
        && window->isVisible() && ! window->isMinimised())
    {
        window->setVisible (false);
        if (header != nullptr)
            header->editorShown.store (0);
        return success().setProperty (field::shown, false, nullptr);
    }

    if (window == nullptr)
        makeWindow (request[prop::title].toString());

    window->setVisible (true);
    if (window->isMinimised())
        window->setMinimised (false);
    juce::Process::makeForegroundProcess();
    window->toFront (true);
    if (header != nullptr)
        header->editorShown.store (1);
    return success().setProperty (field::shown, true, nullptr);
}

SandboxWorker::SandboxWorker (std::function<void()> lost)
    : juce::Thread ("Pondera sandbox audio"),
      impl (std::make_unique<Impl>()),
      onConnectionLost (std::move (lost)),
      active (std::make_shared<std::atomic<bool>> (true))
{
}

SandboxWorker::~SandboxWorker()
{
    active->store (false);

    signalThreadShouldExit();
    if (impl->header != nullptr)
    {
        impl->header->quit.store (1);
        if (impl->signal != nullptr)
            impl->signal->post();
    }
    stopThread (10000);   // woken above; a forced stop would abort the worker

    impl->window.reset();
    impl->plugin.reset();
    impl.reset();
}

bool SandboxWorker::connect (const juce::String& commandLine)
{
    return initialiseFromCommandLine (commandLine, workerArgumentId, connectionTimeoutMs);
}

void SandboxWorker::endProcessWhenHostIsLost (int graceMs)
{
    exitGraceMs = graceMs;
}

void SandboxWorker::handleMessageFromCoordinator (const juce::MemoryBlock& message)
{
    juce::MemoryInputStream in (message, false);
    auto request = juce::ValueTree::readFromStream (in);
    juce::MessageManager::callAsync ([this, alive = active, request]
    {
        if (alive->load())
            reply (request, handle (request));
    });
}

void SandboxWorker::handleConnectionLost()
{
    juce::MessageManager::callAsync ([alive = active, callback = onConnectionLost]
    {
        if (alive->load() && callback)
            callback();
    });

    // The message thread may be stuck inside the plug-in, in which case the
    // call above never runs and this process would spin on as an orphan.
    if (const int grace = exitGraceMs.load(); grace >= 0 && ! exitArmed.exchange (true))
        std::thread ([grace] { juce::Thread::sleep (grace); ::_exit (0); }).detach();
}

void SandboxWorker::reply (const juce::ValueTree& request, juce::ValueTree answer)
{
    answer.setProperty (prop::id, request[prop::id], nullptr);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        answer.writeToStream (out);
    }
    sendMessageToCoordinator (block);
}

juce::ValueTree SandboxWorker::handle (const juce::ValueTree& request)
{
    auto& d = *impl;
    const auto type = request.getType();

    // Neither needs a plug-in.
    if (request.isValid() && type == msg::load)
        return d.load (request, *this);
    if (request.isValid() && type == msg::scan)
        return d.scan (request);

    if (d.plugin == nullptr)
        return failure (noPluginError);

    using Handler = juce::ValueTree (Impl::*) (const juce::ValueTree&);
    static const std::pair<juce::Identifier, Handler> handlers[] {
        { msg::prepare, &Impl::prepareAgain },
        { msg::sidechain, &Impl::switchSidechain },
        { msg::getState, &Impl::getState },
        { msg::setState, &Impl::setState },
        { msg::getControls, &Impl::getControls },
        { msg::setControl, &Impl::setControl },
        { msg::setControlTo, &Impl::setControl },
        { msg::showEditor, &Impl::showEditor },
    };
    for (const auto& [kind, handler] : handlers)
        if (kind == type)
            return (d.*handler) (request);

    // An unknown request (or an unreadable one) gets a reply with only its id.
    return juce::ValueTree (msg::reply);
}

void SandboxWorker::run()
{
    auto& d = *impl;
    auto* header = d.header;
    auto* signal = d.signal.get();
    if (header == nullptr || signal == nullptr)
        return;

    ChunkServer server;
    float* areas[block::maxChannels] {};

    while (! threadShouldExit())
    {
        if (signal->wait() != IpcSignal::WaitResult::signalled)
            break;
        if (threadShouldExit())
            break;

        const auto outcome = server.serve (*header, [&] (int channels, int samples)
        {
            // Never wait: while a prepare or a layout change holds the plug-in,
            // the chunk goes back untouched (dry) and acknowledged, so the
            // host does not count it as missed.
            const juce::ScopedTryLock stl (d.audioLock());
            if (! stl.isLocked())
                return;

            auto& plugin = *d.plugin;

            // A plug-in with more enabled buses than the host knows of reads
            // and writes every channel of its layout: give it all of them,
            // the ones the host did not send silent.
            const int wanted = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            const int count = juce::jmin (block::maxChannels, juce::jmax (channels, wanted));
            for (int c = 0; c < count; ++c)
            {
                areas[c] = block::channel (header, c);
                if (c >= channels)
                    juce::FloatVectorOperations::clear (areas[c], samples);
            }

            if (samples > 0)
            {
                juce::AudioBuffer<float> buffer (areas, count, samples);
                d.midi.clear();
                const auto started = platform::clockTicks();
                plugin.processBlock (buffer, d.midi);
                // Stored before the chunk's ack (which releases it), so the
                // host reads the time of every chunk it sees answered.
                const auto micros = (platform::clockTicks() - started) * 1000000 / platform::clockTicksPerSecond();
                header->busyMicros.store (header->busyMicros.load (std::memory_order_relaxed) + (std::uint32_t) micros,
                                          std::memory_order_relaxed);
            }
        });

        if (outcome == ChunkServer::Outcome::quit)
            break;
    }
}
} // namespace cindral::sandbox
