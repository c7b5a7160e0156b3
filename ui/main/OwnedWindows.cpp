// Plug-in editor windows, the plug-in manager and the other windows the main
// window opened. An in-process plug-in's editor lives in a PluginWindow kept
// here, one per slot; a sandboxed plug-in's editor lives in its worker, which
// is only asked to show or hide it.

#include "ui/main/OwnedWindows.h"

#include "engine/AudioEngine.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxedPlugin.h"
#include "telemetry/Session.h"
#include "ui/main/WindowEffects.h"

namespace cindral
{
namespace
{
    using Self = juce::WeakReference<OwnedWindows>;

    /** The worker of a sandboxed plug-in that can still take a request, or null. */
    sandbox::SandboxProcess* liveWorker (const InsertSlot& slot)
    {
        auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot.plugin.get());
        if (proxy == nullptr || proxy->hasFailed() || proxy->isStalled())
            return nullptr;
        auto* process = proxy->getProcess();
        return process != nullptr && process->isRunning() ? process : nullptr;
    }

    void askWorkerToShow (const InsertSlot& slot, const juce::String& title, bool toggle)
    {
        auto* worker = liveWorker (slot);
        if (worker == nullptr)
            return;
        juce::ValueTree request (sandbox::msg::showEditor);
        request.setProperty (sandbox::prop::title, title, nullptr);
        if (toggle)
            request.setProperty (sandbox::field::toggle, true, nullptr);
        // A worker that does not answer in time only costs the editor.
        worker->call (request, sandbox::timeout::request);
    }

    /** The slot at `index` of a chain when it holds a plug-in, or null. */
    InsertSlot* pluginSlot (AudioEngine& engine, int chainId, int index)
    {
        auto* chain = engine.chainFor (chainId);
        auto* slot = chain != nullptr ? chain->getSlot (index) : nullptr;
        return slot != nullptr && slot->plugin != nullptr ? slot : nullptr;
    }

    /** An editor's title: the chain's name, "  ·  " and the plug-in's name. */
    juce::String editorTitle (AudioEngine& engine, int chainId, const InsertSlot& slot)
    {
        return engine.chainName (chainId) + juce::String::fromUTF8 ("  \xc2\xb7  ") + slot.description.name;
    }
} // namespace

OwnedWindows::OwnedWindows (Window& w, AudioEngine& e, const juce::File& folder, juce::PropertiesFile* s)
    : owner (w), engine (e), dataFolder (folder), settings (s)
{
}

SidechainHooks OwnedWindows::sidechainHooks (InsertSlot* slot)
{
    SidechainHooks hooks;
    hooks.isOn = [slot] { return ! slot->keys.empty(); };
    hooks.onSidechain = [self = Self (this), slot] (juce::Rectangle<int> from)
    {
        if (self == nullptr)
            return;
        // The plug-in may have moved since its window opened.
        auto& e = self->engine;
        for (const int id : e.getAllChainIds())
            if (auto* c = e.chainFor (id))
                for (int i = 0; i < c->getNumSlots(); ++i)
                    if (c->getSlot (i) == slot)
                    {
                        self->owner.insertSidechain (id, i, from);
                        return;
                    }
    };
    return hooks;
}

//==============================================================================
// Plug-in editors

void OwnedWindows::open (int chainId, int index)
{
    auto* slot = pluginSlot (engine, chainId, index);
    if (slot == nullptr)
        return;

    halvo::telemetry::Session::get().count ("plugin_editor_open");
    const auto title = editorTitle (engine, chainId, *slot);

    if (slot->sandboxed != nullptr)
    {
        askWorkerToShow (*slot, title, false);
        return;
    }

    if (const auto open = editors.find (slot); open != editors.end())
    {
        if (open->second->isMinimised())
            open->second->setMinimised (false);
        open->second->toFront (true);
        return;
    }

    auto editor = createPluginEditor (*slot->plugin);
    if (editor == nullptr)
        return;

    slot->editorOpen = true;
    auto editorWindow = std::make_unique<PluginWindow> (title);
    editorWindow->onClose = [self = Self (this), slot]
    {
        // Never deleted from inside its own close button's handler.
        if (self != nullptr)
            self->owner.windowEffects().later ([self, slot]
            {
                if (self != nullptr)
                    self->close (slot);
            });
    };

    const bool hasSidechain = slot->plugin->getBusCount (true) >= 2;
    auto hooks = sidechainHooks (slot);
    showEditor (*editorWindow, std::move (editor), hasSidechain ? &hooks : nullptr);
    editors[slot] = std::move (editorWindow);
}

void OwnedWindows::toggle (int chainId, int index)
{
    auto* slot = pluginSlot (engine, chainId, index);
    if (slot == nullptr)
        return;

    if (slot->sandboxed != nullptr)
    {
        halvo::telemetry::Session::get().count ("plugin_editor_open");
        askWorkerToShow (*slot, editorTitle (engine, chainId, *slot), true);
    }
    else if (const auto shown = editors.find (slot); shown != editors.end() && ! shown->second->isMinimised())
    {
        close (slot);
        return;
    }
    else
    {
        open (chainId, index);
    }

    owner.refreshInsertRows();
}

void OwnedWindows::close (InsertSlot* slot)
{
    if (const auto open = editors.find (slot); open != editors.end())
    {
        // Out of the map before the window goes, so nothing it calls on its
        // way out can find it there.
        auto window = std::move (open->second);
        editors.erase (open);
        if (slot != nullptr)
            slot->editorOpen = false;
        window.reset();
    }
    owner.refreshInsertRows();
}

void OwnedWindows::closeAllOf (InsertChain& chain)
{
    for (int i = 0; i < chain.getNumSlots(); ++i)
        close (chain.getSlot (i));
}

void OwnedWindows::closeAll()
{
    forgetAll();
    owner.refreshInsertRows();
}

void OwnedWindows::forgetAll()
{
    for (auto& [slot, window] : editors)
        if (slot != nullptr)
            slot->editorOpen = false;
    // Out of the member before any window goes, so nothing a closing
    // window calls can find the others half gone.
    auto closing = std::move (editors);
    editors.clear();
    closing.clear();
}

std::vector<InsertSlot*> OwnedWindows::openSlots() const
{
    std::vector<InsertSlot*> slots;
    for (const auto& [slot, window] : editors)
        slots.push_back (slot);
    return slots;
}

PluginWindow* OwnedWindows::windowFor (const InsertSlot* slot) const
{
    const auto open = editors.find (const_cast<InsertSlot*> (slot));
    return open != editors.end() ? open->second.get() : nullptr;
}

void OwnedWindows::adopt (InsertSlot* slot, std::unique_ptr<PluginWindow> window)
{
    editors[slot] = std::move (window);
}

//==============================================================================
// The plug-in manager and the other windows of the window's own

void OwnedWindows::showPluginManager()
{
    // One manager at a time: a second one would take the scan marker of a
    // scan still running in the first for a leftover and delete it, and a
    // crash in that scan would then go unnoticed at the next start.
    if (auto* open = pluginManagerWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    // The component blacklists what a leftover marker names (a scan that took
    // the application down); the marker has then done its work.
    const auto marker = dataFolder.getChildFile ("plugin-scan.marker");
    auto list = std::make_unique<juce::PluginListComponent> (engine.pluginFormats(), engine.knownPlugins, marker, settings, true);
    marker.deleteFile();
    list->setSize (780, 560);
    halvo::telemetry::Session::get().count ("page_plugin_manager");

    auto* manager = owner.windowEffects().openWindow (std::move (list), { "Plugin manager", &owner.centreWindowsOver(), true, {} })->desktopWindow();
    pluginManagerWindow = manager;
    keepLaunched (manager);
}

void OwnedWindows::keepLaunched (juce::Component* window)
{
    launchedWindows.removeIf ([] (const auto& w) { return w == nullptr; });
    if (window != nullptr)
        launchedWindows.add (window);
}

void OwnedWindows::closeLaunched()
{
    // Deleted rather than dismissed: a dismissal is carried out by the
    // message loop, which may not run again. A modal window that is deleted
    // leaves the modal stack by itself.
    const auto windows = launchedWindows;
    launchedWindows.clear();
    for (const auto& window : windows)
        if (auto* w = window.getComponent())
            delete w;
}
} // namespace cindral
