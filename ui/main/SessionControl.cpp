// Session files: Save, Save as, New, Open, loading a file, the recent list and
// the autosave, and the Undo of the last channel change. The document itself
// is the session model's; here is which file is current, what the user is
// asked and told, and what is counted.

#include "ui/main/SessionControl.h"

#include "app/core/Autosave.h"
#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "model/SessionRestore.h"
#include "telemetry/Session.h"
#include "ui/main/SessionRules.h"
#include "ui/main/WindowEffects.h"

#include <utility>

namespace cindral
{
namespace
{
    /** How long the banner offers the Undo of a channel change. */
    constexpr int undoSeconds = 20;

    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::String patternOf (const char* extension)
    {
        return juce::String ("*") + extension;
    }
} // namespace

SessionControl::SessionControl (Window& w, AudioEngine& e, juce::PropertiesFile* s, const juce::File& folder)
    : window (w), engine (e), settings (s), dataFolder (folder)
{
}

//==============================================================================
// The current file

void SessionControl::setFile (const juce::File& file)
{
    current = file;
    if (settings != nullptr)
        settings->setValue ("sessionFile", file == juce::File() ? juce::String() : file.getFullPathName());
}

void SessionControl::startWith (const juce::String& storedPath)
{
    current = juce::File::isAbsolutePath (storedPath) ? juce::File (storedPath) : juce::File();
}

//==============================================================================
// Files

void SessionControl::save (bool asNewFile)
{
    if (! asNewFile && current != juce::File())
    {
        // A quick Save keeps the file, the setting and the recent list as they are.
        if (session::saveToFile (session::capture (engine), current))
            halvo::telemetry::Session::get().count ("session_save");
        else
            window.windowEffects().showMessage ("Couldn't save", "Pondera couldn't write " + current.getFullPathName());
        return;
    }

    WindowEffects::FileRequest request;
    request.title = "Save Pondera session";
    request.initial = current != juce::File() ? current
                                              : documentsFolder().getChildFile (juce::String ("Untitled") + sessionrules::extension);
    request.patterns = patternOf (sessionrules::extension);
    request.save = true;

    juce::WeakReference<SessionControl> self (this);
    window.windowEffects().chooseFile (request, [self] (const juce::File& chosen)
    {
        if (self == nullptr || chosen == juce::File())
            return;
        const auto file = sessionrules::withSessionExtension (chosen);
        auto write = [self, file]
        {
            if (self == nullptr)
                return;
            if (! session::saveToFile (session::capture (self->engine), file))
            {
                self->window.windowEffects().showMessage ("Couldn't save", "Pondera couldn't write " + file.getFullPathName());
                return;
            }
            self->setFile (file);
            self->remember (file);
        };
        // The chooser asked about the name as typed; the extension made it
        // another file, which may hold a session of its own.
        if (file != chosen && file.exists())
            self->window.windowEffects().ask ({ "Replace \"" + file.getFileName() + "\"?",
                                         "A file with this name already exists in " + file.getParentDirectory().getFullPathName()
                                             + ". Saving replaces it.",
                                         { "Replace", "Cancel" } },
                                       [write] (int button)
                                       {
                                           if (button == 0)
                                               write();
                                       });
        else
            write();
    });
}

void SessionControl::newSession (std::function<void()> done)
{
    juce::WeakReference<SessionControl> self (this);
    window.windowEffects().ask ({ "New session", "Clear every channel and remove all plugins?", { "Clear", "Cancel" } },
                  [self, done] (int button)
                  {
                      if (button != 0 || self == nullptr)
                          return;
                      self->mixAboutToBeReplaced();
                      session::resetToDefault (self->engine);
                      halvo::telemetry::Session::get().count ("session_new");
                      self->setFile ({});
                      self->window.followNewMix();
                      if (done)
                          done();
                  });
}

void SessionControl::open (std::function<void()> done)
{
    WindowEffects::FileRequest request;
    request.title = "Open a Pondera session";
    request.initial = current.existsAsFile() ? current : documentsFolder();
    request.patterns = patternOf (sessionrules::extension) + ";" + patternOf (".cindral");

    juce::WeakReference<SessionControl> self (this);
    window.windowEffects().chooseFile (request, [self, done] (const juce::File& chosen)
    {
        if (self == nullptr || ! chosen.existsAsFile())
            return;
        self->load (chosen);
        if (done)
            done();
    });
}

bool SessionControl::load (const juce::File& file)
{
    auto& usage = halvo::telemetry::Session::get();
    const auto document = session::loadFromFile (file);
    if (document.isValid())
        usage.count ("session_open");

    // Anything but a session leaves the mix, the current file and the recent
    // list alone, so that a later Save never writes over it, and says so in
    // its own words: it is no plug-in failure.
    if (! document.hasType (session::ids::session))
    {
        usage.error (document.isValid() ? "session_not_a_session" : "session_load_failed");
        window.windowEffects().showMessage ("Couldn't open", juce::String (session::notASessionMessage) + "\n\n" + file.getFullPathName()
                                                   + "\n\nYour mix is unchanged.");
        return false;
    }

    mixAboutToBeReplaced();
    // Opened by hand, a session loads every plug-in, also after an unclean exit.
    session::RestoreOptions options;
    options.safeMode = false;
    const auto failed = session::restore (engine, document, options);
    if (! failed.isEmpty())
        usage.error ("plugin_load_failed");

    setFile (file);
    remember (file);
    window.followOpenedMix();

    if (! failed.isEmpty())
        window.windowEffects().showMessage ("Some plugins didn't load",
                              failed.joinIntoString ("\n") + "\n\nTheir settings are kept. Click a red slot to try again.");
    return true;
}

juce::StringArray SessionControl::recent (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue ("recentSessions");
    if (text.isEmpty())
        return {};
    return juce::StringArray::fromLines (text);
}

void SessionControl::remember (const juce::File& file)
{
    if (settings != nullptr)
        settings->setValue ("recentSessions",
                            sessionrules::remembered (recent (*settings), file.getFullPathName()).joinIntoString ("\n"));
}

void SessionControl::autosave()
{
    window.rememberCurrentRouting();
    const auto tree = session::capture (engine);
    juce::String why;
    // The newest file is ours once this run has written it; before that it
    // may be a damaged one the start could not move out of the way.
    const bool checkNewest = ! autosaveWrittenThisRun;
    const bool written = shell::writeAutosave (
        dataFolder, [&tree] (const juce::File& f) { return session::saveToFile (tree, f); }, checkNewest,
        [] (const juce::File& f) { return session::loadFromFile (f).isValid(); }, juce::Time::getCurrentTime(), why);
    autosaveWrittenThisRun = autosaveWrittenThisRun || written;
    if (written || autosaveFailureShown)
        return;

    // A full or read-only disk fails every two minutes: say it once a run,
    // and keep it on screen until the user has seen it.
    autosaveFailureShown = true;
    halvo::telemetry::Session::get().error ("autosave_failed");
    window.tell (RouteBanner::amber, "Autosave failed", why + " Save your session with Save as to keep it safe.", 0);
}

void SessionControl::mixAboutToBeReplaced()
{
    window.closeEditorsBeforeReplacing();
    // The one-step Undo of a channel change holds the old mix: it must never
    // write that into a newly opened or cleared one.
    dropChannelUndo();
}

//==============================================================================
// The Undo of the last channel change

void SessionControl::channelsChanged (const juce::String& title, const juce::String& detail, const juce::ValueTree& before)
{
    window.followChannelStructure();

    // The snapshot lives in the Undo action alone: when another message
    // replaces the banner the snapshot goes with it. This part keeps a weak
    // handle only to drop it when the whole mix is replaced.
    auto snapshot = std::make_shared<juce::ValueTree> (before);
    channelUndo = snapshot;
    channelUndoTitle = title;
    juce::WeakReference<SessionControl> self (this);
    window.offerChannelUndo (title, detail, [self, snapshot]
    {
        if (self == nullptr || ! snapshot->isValid())
            return;
        const auto tree = std::exchange (*snapshot, juce::ValueTree());
        auto& w = self->window;
        w.closeEditorsBeforeReplacing();
        session::restore (self->engine, tree, {});   // what fails to load again stays an offline slot
        w.followChannelStructure();
        // Also hides a banner that remembering the routing may have shown.
        w.hideChannelUndoBanner();
    }, undoSeconds);
}

void SessionControl::dropChannelUndo()
{
    if (auto snapshot = channelUndo.lock())
    {
        *snapshot = juce::ValueTree();
        if (window.bannerOffersChannelUndo (channelUndoTitle))
            window.hideChannelUndoBanner();
    }
    channelUndo.reset();
    channelUndoTitle.clear();
}
} // namespace cindral
