// Save, Save as, Open, New and the autosave over a real controller, a real
// engine and a real settings file in a temporary folder. The choosers and
// boxes are answered through the recorded window effects.

#include "tests/common/StubProcessor.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/PluginWindow.h"

#include "app/core/Autosave.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "ui/setup/QuickSetupWizard.h"

using cindral::MainComponent;

namespace main_test
{
namespace
{
    /** A window that notes, as it goes, whether its slot still held a plug-in:
        an editor must never outlive what it shows. */
    struct EditorProbe : cindral::PluginWindow
    {
        // Keeps a reference to the caller's log, so the vector has to outlive the window.
        EditorProbe (cindral::InsertSlot* s, std::vector<bool>& log)
            : PluginWindow ("editor"), slot (s), closedWithPlugin (log) {}
        // Runs when the window is closed and reads through the slot, so the slot itself must still
        // be alive then. True in the log means that the window went first, false that the plug-in
        // had already been taken out.
        ~EditorProbe() override { closedWithPlugin.push_back (slot != nullptr && slot->plugin != nullptr); }
        cindral::InsertSlot* slot;
        std::vector<bool>& closedWithPlugin;
    };
} // namespace

// Puts a recorder in place of the window's choosers and boxes, so no dialog opens: a command
// leaves a request behind, and the test answers it by calling chosen or answer. Effects are then
// checked in the engine, the settings and the files of the temporary folder.
class SessionCommands : public ControllerFixture
{
protected:
    void SetUp() override
    {
        engine->sandboxThirdParty = false;   // a missing plug-in fails in process, no worker needed
        build();
        auto recorded = std::make_unique<RecordedEffects>();
        // The window owns the recorder after the move; this pointer is for looking at it and is
        // good only while the window has it.
        screen = recorded.get();
        controller->useEffects (std::move (recorded));
    }

    /** A session written by another engine, with its first channel named. */
    juce::File writeSession (const juce::String& fileName, const juce::String& firstChannel)
    {
        // A separate engine leaves the one under test untouched. It is prepared with 8 inputs and
        // outputs but set to 6 channels, a count that the open test can recognise after loading.
        cindral::AudioEngine other;
        other.prepare (48000.0, 256, 8, 8);
        other.setChannelCount (6);
        other.channels[0]->name = firstChannel;
        const auto file = folder.getChildFile (fileName);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE (cindral::session::saveToFile (cindral::session::capture (other), file));
        return file;
    }

    /** Every way the whole mix is replaced: opening `show`, New, going home
        and the quick setup's "Build my mix". */
    struct Replacement
    {
        const char* what;
        std::function<void()> replace;
    };
    std::vector<Replacement> replacements (const juce::File& show)
    {
        // The lambdas are called after this function has returned. The file is copied into the one
        // that needs it, and w refers to the window itself, not to a local object. They must not
        // be kept past the window.
        auto& w = *controller;
        return {
            { "open", [&w, show] { w.loadSessionFile (show); } },
            { "new", [&w, this] { w.newSession ({}); screen->answer (0); } },
            { "home", [&w] { w.getWelcomeView().setVisible (false); w.closeSessionToHome(); } },
            { "quick setup", [&w, this]
              {
                  w.showQuickSetup();
                  auto* wizard = openWizard();
                  // Inside the lambda a failed ASSERT leaves only the lambda. The test goes on,
                  // and its own checks then fail too because nothing was replaced.
                  ASSERT_NE (wizard, nullptr);
                  // Jumps to the last step and calls the button's handler directly, so the build
                  // has happened by the time replace returns.
                  wizard->showPage (2);
                  wizard->nextButton().onClick();   // "Build my mix"
              } },
        };
    }

    /** The wizard the window opened last; the recorder holds it. */
    cindral::QuickSetupWizard* openWizard() const
    {
        // Gives null when no window was opened or when the last one shows something other than the
        // wizard; callers have to check.
        return screen->windows.empty() ? nullptr : dynamic_cast<cindral::QuickSetupWizard*> (screen->windows.back().view.get());
    }

    // Read from the settings on each call, so the tests see what was stored and not a copy held by
    // the window.
    juce::StringArray recent() const { return MainComponent::recentSessions (*settings); }
    juce::String firstName() const { return engine->channels[0]->name; }

    RecordedEffects* screen = nullptr;
};

TEST_F (SessionCommands, SaveWithoutAFileAsksForANameAndAppendsTheExtension)
{
    auto& w = *controller;
    engine->channels[0]->name = "Kick";

    w.saveSession (false);
    ASSERT_EQ (screen->files.size(), 1u);
    const auto& asked = screen->files.back().request;
    EXPECT_EQ (asked.title, "Save Pondera session");
    EXPECT_TRUE (asked.save);
    EXPECT_EQ (asked.patterns, "*.pondera");
    EXPECT_EQ (asked.initial, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Untitled.pondera"));

    // A dot in the name is part of the name: nothing of it is replaced.
    screen->files.back().chosen (folder.getChildFile ("Service 10.5"));
    // The extension is appended to the whole name: "Service 10.5" becomes "Service 10.5.pondera".
    // Taking ".5" for an extension would give "Service 10.pondera", which the second check rules
    // out.
    const auto written = folder.getChildFile ("Service 10.5.pondera");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Service 10.pondera").exists());
    // The first channel child of the document is channel 0, the one named above.
    EXPECT_EQ (cindral::session::loadFromFile (written).getChildWithName (cindral::session::ids::channel)
                   .getProperty (cindral::session::ids::name).toString(), "Kick");
    // A successful save under a new name sets three things together: the current file, the stored
    // path and the recent list.
    EXPECT_EQ (w.sessions().file(), written);
    EXPECT_EQ (settings->getValue ("sessionFile"), written.getFullPathName());
    EXPECT_EQ (recent(), juce::StringArray (written.getFullPathName()));

    // Now Save writes there without asking and leaves the recent list alone;
    // Save as asks again, starting at the current file.
    settings->setValue ("recentSessions", "/elsewhere/a.pondera\n" + written.getFullPathName());
    engine->channels[0]->name = "Snare";
    w.saveSession (false);
    EXPECT_EQ (screen->files.size(), 1u);
    EXPECT_TRUE (cindral::session::loadFromFile (written).toXmlString().contains ("Snare"));
    // The other path was put on top by hand. A quick Save that touched the list would have moved
    // the written file above it.
    EXPECT_EQ (recent()[0], "/elsewhere/a.pondera");
    w.saveSessionAs();
    ASSERT_EQ (screen->files.size(), 2u);
    EXPECT_EQ (screen->files.back().request.initial, written);
    // An empty File is how the chooser reports Cancel; the current file has to stay as it was.
    screen->files.back().chosen (juce::File());   // cancelled
    EXPECT_EQ (w.sessions().file(), written);
    EXPECT_TRUE (screen->questions.empty() && screen->messages.empty());
}

TEST_F (SessionCommands, SaveAsAsksBeforeReplacingTheFileTheExtensionLeadsTo)
{
    auto& w = *controller;
    const auto existing = writeSession ("Sunday.pondera", "Old");
    // The text of the file is kept so that Cancel can be shown to leave it exactly as it was.
    const auto before = existing.loadFileAsString();
    engine->channels[0]->name = "New";

    w.saveSessionAs();
    // The chooser only saw "Sunday", which doesn't exist, so it had no reason to ask. The file
    // written would be "Sunday.pondera", which does, and the window has to ask about that one
    // itself.
    screen->files.back().chosen (folder.getChildFile ("Sunday"));
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_TRUE (screen->questions[0].question.title.contains ("Sunday.pondera"));
    EXPECT_EQ (screen->questions[0].question.buttons, juce::StringArray ({ "Replace", "Cancel" }));
    // Button 1 is Cancel: nothing is written, and the chosen file doesn't become the current one.
    screen->answer (1);
    EXPECT_EQ (existing.loadFileAsString(), before);
    EXPECT_EQ (w.sessions().file(), juce::File());
    EXPECT_TRUE (recent().isEmpty());

    w.saveSessionAs();
    screen->files.back().chosen (folder.getChildFile ("Sunday"));
    screen->answer (0);
    EXPECT_TRUE (existing.loadFileAsString().contains ("New"));
    EXPECT_EQ (w.sessions().file(), existing);

    // A chosen name that already carries the extension was asked about by
    // the chooser itself: no second question.
    w.saveSessionAs();
    screen->files.back().chosen (existing);
    // The two questions are those of the two rounds above; the third round added none.
    EXPECT_EQ (screen->questions.size(), 2u);
    EXPECT_EQ (recent(), juce::StringArray (existing.getFullPathName())) << "saved twice, listed once";
}

TEST_F (SessionCommands, AFailedWriteSaysWhereAndChangesNothing)
{
    auto& w = *controller;
    // A plain file where a folder is needed makes every write below it fail, without depending on
    // file permissions.
    const auto blocker = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto unwritable = blocker.getChildFile ("Show.pondera");

    // Save as to a place that cannot be written.
    w.saveSessionAs();
    screen->files.back().chosen (blocker.getChildFile ("Show"));
    ASSERT_EQ (screen->messages.size(), 1u);
    EXPECT_EQ (screen->messages[0].first, "Couldn't save");
    // The message names the path with the extension added, not the name as it was chosen.
    EXPECT_EQ (screen->messages[0].second, "Pondera couldn't write " + unwritable.getFullPathName());
    EXPECT_EQ (w.sessions().file(), juce::File());
    // The default "unset" tells a key that was never written from one that was written empty.
    EXPECT_EQ (settings->getValue ("sessionFile", "unset"), "unset");
    EXPECT_TRUE (recent().isEmpty());

    // A quick Save to a current file that has become unwritable.
    w.sessions().setFile (unwritable);
    w.saveSession (false);
    ASSERT_EQ (screen->messages.size(), 2u);
    EXPECT_EQ (screen->messages[1].second, "Pondera couldn't write " + unwritable.getFullPathName());
    // The one chooser is that of the Save as above.
    EXPECT_TRUE (screen->files.size() == 1u) << "no chooser for a quick Save";
}

TEST_F (SessionCommands, OpenLoadsTheChosenSessionAndRemembersIt)
{
    auto& w = *controller;
    const auto show = writeSession ("Show.pondera", "Lead vocal");
    int done = 0;

    w.openSession ([&] { ++done; });
    ASSERT_EQ (screen->files.size(), 1u);
    const auto& asked = screen->files.back().request;
    EXPECT_EQ (asked.title, "Open a Pondera session");
    EXPECT_FALSE (asked.save);
    // Opening accepts a second extension that saving doesn't offer.
    EXPECT_EQ (asked.patterns, "*.pondera;*.cindral");
    EXPECT_EQ (asked.initial, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    screen->files.back().chosen (show);
    // The callback runs once, after the session is loaded. The counter stays at 1 through the
    // cancelled chooser and the folder further down.
    EXPECT_EQ (done, 1);
    EXPECT_EQ (firstName(), "Lead vocal");
    EXPECT_EQ (engine->activeChannelCount.load(), 6);
    EXPECT_EQ (w.getStrips().size(), 6) << "the strips follow at once";
    EXPECT_EQ (w.sessions().file(), show);
    EXPECT_EQ (settings->getValue ("sessionFile"), show.getFullPathName());
    EXPECT_EQ (recent(), juce::StringArray (show.getFullPathName()));
    EXPECT_TRUE (screen->messages.empty());

    // The next chooser starts at the current file; Cancel and a folder do nothing.
    w.openSession ([&] { ++done; });
    EXPECT_EQ (screen->files.back().request.initial, show);
    screen->files.back().chosen (juce::File());
    w.openSession ([&] { ++done; });
    screen->files.back().chosen (folder);
    EXPECT_EQ (done, 1);

    // The same path spelt in other letters is another entry (exact text).
    const auto other = writeSession ("SHOW.pondera", "Other");
    EXPECT_TRUE (w.loadSessionFile (other));
    EXPECT_EQ (recent(), (juce::StringArray { other.getFullPathName(), show.getFullPathName() }));
}

TEST_F (SessionCommands, MissingPluginsAreListedAndTheFileStillBecomesCurrent)
{
    auto& w = *controller;
    // Starts from a real capture and adds one insert by hand, because a plug-in that can't be
    // loaded can't be put into an engine first. Its path lies in the temporary folder, where no
    // such file exists.
    auto document = cindral::session::capture (*engine);
    juce::PluginDescription gone;
    gone.name = "Gone Verb";
    gone.manufacturerName = "Nobody";
    gone.pluginFormatName = "VST3";
    gone.fileOrIdentifier = folder.getChildFile ("Gone Verb.vst3").getFullPathName();
    juce::ValueTree insert (cindral::session::ids::insert);
    insert.appendChild (juce::ValueTree::fromXml (*gone.createXml()), nullptr);
    // A ValueTree is a handle to shared data, so appending to the child returned here changes the
    // document itself.
    document.getChildWithName (cindral::session::ids::channel).appendChild (insert, nullptr);
    const auto file = folder.getChildFile ("Gig.pondera");
    ASSERT_TRUE (cindral::session::saveToFile (document, file));

    // Loading reports success although a plug-in is gone: the session counts as open, and the
    // message only lists what didn't load.
    EXPECT_TRUE (w.loadSessionFile (file));
    ASSERT_EQ (screen->messages.size(), 1u);
    EXPECT_EQ (screen->messages[0].first, "Some plugins didn't load");
    EXPECT_TRUE (screen->messages[0].second.contains ("Gone Verb"));
    EXPECT_TRUE (screen->messages[0].second.endsWith ("\n\nTheir settings are kept. Click a red slot to try again."));
    EXPECT_EQ (w.sessions().file(), file);
    EXPECT_EQ (recent(), juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (engine->chainFor (0)->getNumSlots(), 1) << "kept as an offline placeholder";
}

TEST_F (SessionCommands, AFileThatIsNoSessionChangesNothingAndSaysSo)
{
    auto& w = *controller;
    const auto current = writeSession ("Current.pondera", "Current");
    ASSERT_TRUE (w.loadSessionFile (current));
    // The edit isn't saved, so a failed open that reloaded or cleared the mix would show in the
    // name.
    engine->channels[0]->name = "Edited";
    const auto recentBefore = recent();

    const auto text = folder.getChildFile ("notes.pondera");
    ASSERT_TRUE (text.replaceWithText ("just some words"));
    // Two ways to be wrong: the first file is no XML at all, the second is well-formed XML with a
    // root that isn't a session's. Both must be refused before anything in the engine changes.
    const auto otherXml = folder.getChildFile ("chain.pondera");
    ASSERT_TRUE (otherXml.replaceWithText ("<?xml version=\"1.0\"?>\n<HALVOCHAIN/>"));

    for (const auto& file : { text, otherXml })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        // Emptied for each file, so that the message at index 0 belongs to this one.
        screen->messages.clear();
        EXPECT_FALSE (w.loadSessionFile (file));
        ASSERT_EQ (screen->messages.size(), 1u);
        EXPECT_EQ (screen->messages[0].first, "Couldn't open");
        EXPECT_TRUE (screen->messages[0].second.startsWith ("This file isn't a Pondera session."));
        EXPECT_TRUE (screen->messages[0].second.contains (file.getFullPathName()));
        EXPECT_EQ (firstName(), "Edited");
        EXPECT_EQ (w.sessions().file(), current);
        EXPECT_EQ (settings->getValue ("sessionFile"), current.getFullPathName());
        EXPECT_EQ (recent(), recentBefore);
    }

    // Save still goes to the session that was open, never over the text file.
    w.saveSession (false);
    // No chooser was opened, so the session from before the failed opens is still the current
    // file.
    EXPECT_TRUE (screen->files.empty());
    EXPECT_EQ (text.loadFileAsString(), "just some words");
    EXPECT_TRUE (current.loadFileAsString().contains ("Edited"));
}

TEST_F (SessionCommands, NewSessionClearsOnlyWhenConfirmed)
{
    auto& w = *controller;
    const auto show = writeSession ("Show.pondera", "Lead vocal");
    ASSERT_TRUE (w.loadSessionFile (show));
    int done = 0;

    w.newSession ([&] { ++done; });
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_EQ (screen->questions[0].question.title, "New session");
    EXPECT_EQ (screen->questions[0].question.message, "Clear every channel and remove all plugins?");
    EXPECT_EQ (screen->questions[0].question.buttons, juce::StringArray ({ "Clear", "Cancel" }));
    screen->answer (1);
    // The answer -1 is neither of the buttons and has to count as a refusal, like Cancel.
    screen->answer (-1);
    EXPECT_EQ (done, 0);
    EXPECT_EQ (firstName(), "Lead vocal");
    EXPECT_EQ (w.sessions().file(), show);

    w.newSession ([&] { ++done; });
    screen->answer (0);
    EXPECT_EQ (done, 1);
    EXPECT_NE (firstName(), "Lead vocal");
    EXPECT_EQ (w.sessions().file(), juce::File());
    // New stores an empty path instead of removing the key; a removed key would give "unset" here.
    EXPECT_EQ (settings->getValue ("sessionFile", "unset"), "");
    EXPECT_EQ (recent(), juce::StringArray (show.getFullPathName())) << "the recent list is never touched";

    // With no current file, Save turns into Save as.
    w.saveSession (false);
    EXPECT_EQ (screen->files.size(), 1u);
}

TEST_F (SessionCommands, EveryReplacementOfTheMixClosesTheEditorsFirst)
{
    auto& w = *controller;
    const auto show = writeSession ("Show.pondera", "Vocal");
    std::vector<bool> closedWithPlugin;
    // Puts a plug-in into the first channel and opens a probe window on it. The raw pointer is
    // taken before the slot moves into the chain, which owns it from then on, and the window only
    // refers to it.
    auto openEditor = [&]
    {
        auto slot = std::make_unique<cindral::InsertSlot>();
        slot->description.name = "Comp";
        slot->setPlugin (std::make_unique<testing_support::KeyedPlugin>());
        auto* raw = slot.get();
        engine->chainFor (0)->addInsert (std::move (slot), -1);
        raw->editorOpen = true;
        w.windows().adopt (raw, std::make_unique<EditorProbe> (raw, closedWithPlugin));
    };

    for (const auto& c : replacements (show))
    {
        SCOPED_TRACE (c.what);
        // Cleared for each way of replacing the mix, so the log holds the windows of this row
        // alone.
        closedWithPlugin.clear();
        openEditor();
        c.replace();
        EXPECT_TRUE (w.windows().noneOpen());
        // Exactly one entry, and it is true. An empty log would mean that the window stayed open,
        // false that the plug-in was gone before its editor closed.
        EXPECT_EQ (closedWithPlugin, std::vector<bool> { true });
    }
}

TEST_F (SessionCommands, ReplacingTheMixDropsTheChannelUndo)
{
    auto& w = *controller;
    const auto show = writeSession ("Show.pondera", "Vocal");
    for (const auto& c : replacements (show))
    {
        SCOPED_TRACE (c.what);
        // The Undo's snapshot names the first channel apart from every mix
        // that replaces it, so that an Undo that still worked would show.
        const auto previousName = engine->channels[0]->name;
        // The name is in the engine only while the snapshot is taken and is put back afterwards.
        // It therefore exists nowhere but in the Undo, and finding it later would prove that the
        // Undo ran.
        engine->channels[0]->name = "Before the change";
        const auto before = cindral::session::capture (*engine);
        engine->channels[0]->name = previousName;
        w.channelsChanged ("Added a channel", {}, before);
        ASSERT_TRUE (w.sessions().offersChannelUndo()) << "a channel change offers its Undo";
        ASSERT_TRUE (w.getBanner().isVisible());
        ASSERT_EQ (w.getBanner().getNumActionButtons(), 1);
        // A copy of the handler, which can still be called after the banner has dropped its
        // button.
        const auto undo = w.getBanner().getActionButton (0)->onClick;   // as a click that arrives late would find it
        ASSERT_TRUE (undo != nullptr);

        c.replace();
        EXPECT_FALSE (w.sessions().offersChannelUndo());
        // The banner may be up for another reason after the replacement, so only the old title
        // counts as a failure.
        EXPECT_FALSE (w.getBanner().isVisible() && w.getBanner().getTitle() == "Added a channel");

        const auto replacedName = engine->channels[0]->name;
        const auto replacedCount = engine->activeChannelCount.load();
        // Without this difference the comparison after the Undo would hold even if the snapshot
        // had been restored.
        ASSERT_NE (replacedName, "Before the change");
        undo();
        EXPECT_EQ (engine->channels[0]->name, replacedName) << "an Undo from before the replacement brings nothing back";
        EXPECT_EQ (engine->activeChannelCount.load(), replacedCount);
    }
}

TEST_F (SessionCommands, AutosaveWritesTheDataFolderAndReportsAFailureOnce)
{
    auto& w = *controller;
    engine->channels[0]->name = "Saved";
    // Holds another name than the engine, and is the current file during the autosave. The
    // autosave goes to a file of its own: the current file and the recent list stay as they are.
    const auto current = writeSession ("Show.pondera", "x");
    w.sessions().setFile (current);
    w.autosave();
    const auto autosave = cindral::shell::autosaveFile (folder);
    EXPECT_TRUE (cindral::session::loadFromFile (autosave).toXmlString().contains ("Saved"));
    EXPECT_EQ (w.sessions().file(), current);
    EXPECT_TRUE (recent().isEmpty());
    EXPECT_FALSE (w.getBanner().isVisible());

    // A folder with something in it takes the autosave's place: nothing can replace it.
    ASSERT_TRUE (autosave.deleteFile());
    // create also makes the folders above the file, so the autosave's path becomes a folder that
    // isn't empty.
    ASSERT_TRUE (autosave.getChildFile ("in the way").create());
    w.autosave();
    EXPECT_TRUE (w.getBanner().isVisible());
    EXPECT_EQ (w.getBanner().getTitle(), "Autosave failed");
    EXPECT_EQ (w.getBanner().getTone(), cindral::RouteBanner::amber);
    EXPECT_TRUE (screen->messages.empty()) << "no box every two minutes";

    // Hidden by hand, because a banner still up from the first failure couldn't show whether the
    // second one raised it again.
    w.getBanner().setVisible (false);
    w.autosave();
    EXPECT_FALSE (w.getBanner().isVisible()) << "once a run";
}

TEST_F (SessionCommands, AnswersArrivingAfterTheWindowIsGoneDoNothing)
{
    auto& w = *controller;
    w.saveSessionAs();
    w.openSession ({});
    w.newSession ({});
    // The requests are copied and the recorder is taken out of the window, so that the callbacks
    // are still there to call once the window has been destroyed.
    auto files = screen->files;
    auto questions = screen->questions;
    auto keepScreen = w.useEffects (nullptr);
    controller.reset();

    // The order is that of the commands: files[0] is the Save as, files[1] the open and
    // questions[0] the New, answered with 0 for Clear. Each callback has to notice by itself that
    // its window is gone; one that used it anyway would touch a destroyed object.
    files[0].chosen (folder.getChildFile ("Late"));
    files[1].chosen (writeSession ("Late open.pondera", "x"));
    questions[0].answered (0, {});
    EXPECT_FALSE (folder.getChildFile ("Late.pondera").exists());
    // The settings outlive the window, so a late open or New that still did its work would have
    // left a path or an empty text here.
    EXPECT_EQ (settings->getValue ("sessionFile", "unset"), "unset");
}
} // namespace main_test
