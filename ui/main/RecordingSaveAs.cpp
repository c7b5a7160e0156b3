// "Save as..." for the take being recorded: the take folder moves to the
// new name when a rename can do it, otherwise saving goes to the new folder
// while the recorder keeps writing where it was.

#include "ui/main/RecordingControl.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/RouteBanner.h"
#include "ui/main/RecordMenus.h"
#include "ui/main/WindowEffects.h"

#include <filesystem>

namespace cindral
{
namespace
{
    namespace fs = std::filesystem;
    using Self = juce::WeakReference<RecordingControl>;

    /** How often and how long "Save as..." looks again while the recording's
        job thread still works on earlier saving. The message thread is never
        held meanwhile. */
    constexpr int pollMs = 20;
    constexpr int waitLimitMs = 5 * 60 * 1000;

    fs::path rebased (const fs::path& path, const fs::path& from, const fs::path& to)
    {
        if (path.empty())
            return path;
        const auto relative = path.lexically_normal().lexically_relative (from.lexically_normal());
        if (relative.empty() || *relative.begin() == "..")
            return path;
        return to / relative;
    }

    juce::String quotedName (const juce::File& f) { return "\"" + f.getFileName() + "\""; }

    void refuse (WindowEffects& effects, const juce::String& error)
    {
        effects.showMessage ("Could not save the recording there", error + "\n\nThe recording carries on where it was.");
    }

    /** Moves or redirects the take; false with `error` set when the target
        cannot take it. The job thread is idle and joined. */
    bool moveTake (Recording& rec, const juce::File& target, juce::String& error)
    {
        const fs::path to = target.getFullPathName().toStdString();
        const fs::path take = rec.folder;
        const fs::path saveFolder = rec.savedFolder;

        if (saveFolder.lexically_normal() == take.lexically_normal())
        {
            std::error_code ec;
            fs::rename (take, to, ec);
            if (! ec)
            {
                // The writer keeps its open handles: the files moved with the folder.
                if (rec.saves != nullptr)
                    for (auto& t : *rec.saves)
                    {
                        t.finalPath = rebased (t.finalPath, take, to);
                        t.leftPath = rebased (t.leftPath, take, to);
                        t.rightPath = rebased (t.rightPath, take, to);
                    }
                rec.folder = to.string();
                rec.savedFolder = to.string();
                return true;
            }
        }

        // Another drive, or a take already redirected: save there from now on.
        if (const auto made = target.createDirectory(); made.failed())
        {
            error = "Cannot create \"" + target.getFullPathName() + "\": " + made.getErrorMessage();
            return false;
        }
        if (rec.saves != nullptr)
            for (auto& t : *rec.saves)
            {
                t.finalPath = rebased (t.finalPath, saveFolder, to);
                t.framesDone = 0;
            }
        const auto index = juce::File (juce::String (rec.folder)).getChildFile ("Pondera Tracks.txt");
        index.copyFileTo (target.getChildFile ("Pondera Tracks.txt"));
        rec.savedFolder = to.string();
        return true;
    }
} // namespace

void RecordingControl::saveTakeTo (const juce::File& target, int waitedMs)
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
        return;

    auto& effects = window.windowEffects();
    if (! rec.joinIdleJobThread())
    {
        if (waitedMs >= waitLimitMs)
        {
            refuse (effects, "The recording is still busy saving earlier work. Try again when it has finished.");
            return;
        }
        effects.afterDelay (pollMs, [self = Self (this), target, waitedMs]
        {
            if (auto* me = self.get())
                me->saveTakeTo (target, waitedMs + pollMs);
        });
        return;
    }

    juce::String error;
    if (target.exists())
    {
        refuse (effects, quotedName (target) + " already exists: choose another name.");
        return;
    }
    if (! moveTake (rec, target, error))
    {
        refuse (effects, error);
        return;
    }
    // The take may have moved: the launch repair must find it where it is
    // now if the program stops before the settings are saved again.
    if (settings != nullptr)
    {
        settings->setValue ("recording.active", juce::String (rec.folder));
        settings->saveIfNeeded();
    }

    std::string saveError;
    if (! rec.save (saveError))
    {
        refuse (effects, juce::String (saveError));
        return;
    }
    halvo::telemetry::Session::get().count ("record_save_as");
    window.recordingBanner().show (RouteBanner::brass, "Saving the recording as " + quotedName (target) + "...", "Still recording.", {}, 4);
}

void RecordingControl::saveAs()
{
    auto& rec = engine.recording;
    if (! rec.isTakeRunning())
        return;
    const juce::File saveFolder (juce::String (rec.savedFolder));

    WindowEffects::FileRequest request;
    request.title = "Save the recording as";
    request.initial = recmenu::freeChild (saveFolder.getParentDirectory(), saveFolder.getFileName());
    request.save = true;
    Self self (this);
    window.windowEffects().chooseFile (request, [self] (const juce::File& chosen)
    {
        auto* me = self.get();
        if (me == nullptr || chosen == juce::File() || ! me->engine.recording.isTakeRunning())
            return;
        const auto target = chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension());
        if (target.exists())
        {
            me->window.windowEffects().showMessage ("Save the recording as", quotedName (target) + " already exists. Choose another name.");
            return;
        }
        me->saveTakeTo (target, 0);
    });
}
} // namespace cindral
