// Session files: Save, Save as, New, Open, loading a file, the recent list and
// the autosave. The document itself is the session model's; here is which
// file is current, what the user is asked and told, and what is counted.

#include "ui/main/MainComponent.h"

#include "app/core/Autosave.h"
#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "model/SessionRestore.h"
#include "telemetry/Session.h"
#include "ui/main/SessionRules.h"

namespace cindral
{
namespace
{
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::String patternOf (const char* extension)
    {
        return juce::String ("*") + extension;
    }
} // namespace

void MainComponent::saveSession (bool asNewFile)
{
    if (! asNewFile && sessionFile != juce::File())
    {
        // A quick Save keeps the file, the setting and the recent list as they are.
        if (session::saveToFile (session::capture (engine), sessionFile))
            halvo::telemetry::Session::get().count ("session_save");
        else
            effects->showMessage ("Couldn't save", "Pondera couldn't write " + sessionFile.getFullPathName());
        return;
    }

    WindowEffects::FileRequest request;
    request.title = "Save Pondera session";
    request.initial = sessionFile != juce::File() ? sessionFile
                                                  : documentsFolder().getChildFile (juce::String ("Untitled") + sessionrules::extension);
    request.patterns = patternOf (sessionrules::extension);
    request.save = true;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->chooseFile (request, [self] (const juce::File& chosen)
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
                self->effects->showMessage ("Couldn't save", "Pondera couldn't write " + file.getFullPathName());
                return;
            }
            self->setSessionFile (file);
            self->rememberSession (file);
        };
        // The chooser asked about the name as typed; the extension made it
        // another file, which may hold a session of its own.
        if (file != chosen && file.exists())
            self->effects->ask ({ "Replace \"" + file.getFileName() + "\"?",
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

void MainComponent::newSession (std::function<void()> done)
{
    juce::Component::SafePointer<MainComponent> self (this);
    effects->ask ({ "New session", "Clear every channel and remove all plugins?", { "Clear", "Cancel" } },
                  [self, done] (int button)
                  {
                      if (button != 0 || self == nullptr)
                          return;
                      self->mixAboutToBeReplaced();
                      session::resetToDefault (self->engine);
                      halvo::telemetry::Session::get().count ("session_new");
                      self->setSessionFile ({});
                      self->applyRoutingModeQuietly();
                      self->rebuildStrips();
                      self->refreshAll();
                      if (done)
                          done();
                  });
}

void MainComponent::openSession (std::function<void()> done)
{
    WindowEffects::FileRequest request;
    request.title = "Open a Pondera session";
    request.initial = sessionFile.existsAsFile() ? sessionFile : documentsFolder();
    request.patterns = patternOf (sessionrules::extension) + ";" + patternOf (".cindral");

    juce::Component::SafePointer<MainComponent> self (this);
    effects->chooseFile (request, [self, done] (const juce::File& chosen)
    {
        if (self == nullptr || ! chosen.existsAsFile())
            return;
        self->loadSessionFile (chosen);
        if (done)
            done();
    });
}

bool MainComponent::loadSessionFile (const juce::File& file)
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
        effects->showMessage ("Couldn't open", juce::String (session::notASessionMessage) + "\n\n" + file.getFullPathName()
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

    setSessionFile (file);
    rememberSession (file);
    rebuildStrips();
    refreshAll();

    if (! failed.isEmpty())
        effects->showMessage ("Some plugins didn't load",
                              failed.joinIntoString ("\n") + "\n\nTheir settings are kept. Click a red slot to try again.");
    return true;
}

juce::StringArray MainComponent::recentSessions (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue ("recentSessions");
    if (text.isEmpty())
        return {};
    return juce::StringArray::fromLines (text);
}

void MainComponent::rememberSession (const juce::File& file)
{
    if (auto* settings = context.userSettings)
        settings->setValue ("recentSessions",
                            sessionrules::remembered (recentSessions (*settings), file.getFullPathName()).joinIntoString ("\n"));
}

void MainComponent::autosave()
{
    rememberCurrentRouting();
    const auto tree = session::capture (engine);
    juce::String why;
    // The newest file is ours once this run has written it; before that it
    // may be a damaged one the start could not move out of the way.
    const bool checkNewest = ! autosaveWrittenThisRun;
    const bool written = shell::writeAutosave (
        context.dataFolder, [&tree] (const juce::File& f) { return session::saveToFile (tree, f); }, checkNewest,
        [] (const juce::File& f) { return session::loadFromFile (f).isValid(); }, juce::Time::getCurrentTime(), why);
    autosaveWrittenThisRun = autosaveWrittenThisRun || written;
    if (written || autosaveFailureShown)
        return;

    // A full or read-only disk fails every two minutes: say it once a run,
    // and keep it on screen until the user has seen it.
    autosaveFailureShown = true;
    halvo::telemetry::Session::get().error ("autosave_failed");
    banner.show (RouteBanner::amber, "Autosave failed", why + " Save your session with Save as to keep it safe.", {}, 0);
}

void MainComponent::setSessionFile (const juce::File& file)
{
    sessionFile = file;
    if (auto* settings = context.userSettings)
        settings->setValue ("sessionFile", file == juce::File() ? juce::String() : file.getFullPathName());
}

void MainComponent::mixAboutToBeReplaced()
{
    closeAllEditors();
    // The one-step Undo of a channel change holds the old mix: it must never
    // write that into a newly opened or cleared one.
    dropChannelUndo();
}
} // namespace cindral
