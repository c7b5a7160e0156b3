#pragma once

#include "desk/DeskDriver.h"
#include "desk/DeskJob.h"
#include "desk/OriginalRule.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

/** What the network desk panel decides, without any window: its pages, its
    desk jobs and their results, the texts it shows and the settings it keeps.
    The panel component draws this state and forwards its clicks here. Every
    member is the message thread's except `progress`, which the job writes. */
namespace cindral::deskpanel
{
enum class Page { searching = 0, choose, reading, planning, working, status, error };
enum class Action { setUp = 0, mirror, push, copyNames };

/** How a line of the plan table is drawn. */
enum class Tone { green, text, quiet, amber };

struct Line
{
    juce::String text;
    Tone tone = Tone::text;
    bool header = false;

    bool operator== (const Line& o) const { return text == o.text && tone == o.tone && header == o.header; }
};

/** The outcome of a desk change, for the main window. `through` is what the
    job found the desk switched to, so the host never guesses it from words. */
struct Report
{
    juce::String title, detail;
    bool ok = false;
    bool through = false;
};

/** The three footer buttons' texts, right to left; empty = hidden. */
struct Footer
{
    juce::String main, second, close;
};

class Core
{
public:
    /** `port` 0 talks to the desk on the driver's own control port. */
    Core (juce::PropertiesFile& settings, int hostChannels, std::unique_ptr<remote::Desk> driver, int port = 0);

    /** Drops any running job's result and waits for the job as it stops. */
    ~Core();

    // Callbacks; each is called only when set.
    std::function<void (const Report&)> onReport;
    std::function<void (const std::vector<wing::Strip>&)> onMirror;
    std::function<std::vector<wing::Strip>()> getHostStrips;
    std::function<void (const std::map<int, juce::String>&)> onNames;
    std::function<void()> onChanged;   ///< the page or its texts changed
    /** Asks the user a question before anything is sent; the answer is the
        index of the button pressed, -1 when none. Unset: nothing is sent. */
    std::function<void (const deskmemory::RenameQuestion&, std::function<void (int)>)> ask;

    // Entry points.
    void search (const juce::String& typedIp);
    void read (const wing::Console& desk);
    void startMode (Action a, const juce::String& typedIp = {});
    void setLastChannel (int last);    ///< the last-channel box: re-plans without a read
    void showPlan();
    void applyPlan();
    void matchStrips();
    void switchMode();
    void restore();
    /** The error page's main button: reads the desk back when an apply's
        read-back failed, reads the chosen desk again when Pondera waits to
        learn what it holds, else a new search. */
    void tryAgain (const juce::String& typedIp);
    /** The footer's second button: Restore, or reading the desk again. */
    void second();

    // What the panel shows.
    juce::String deskName() const;
    juce::String shownFamily() const;
    Footer footer() const;
    std::vector<Line> lines() const { return planLines; }
    juce::StringArray consoleButtonTexts() const;
    /** A kept original may go back onto the desk at hand. */
    bool originalSaved() const { return canRestore; }
    bool hasJob() const { return job != nullptr; }
    bool jobRunning() const { return job != nullptr && job->isRunning(); }

    juce::PropertiesFile& settings;
    const int hostChannels;
    const std::unique_ptr<remote::Desk> desk;
    const int port;

    Page page = Page::searching;
    int planMode = 0;
    Action action = Action::setUp;
    std::vector<wing::Strip> mirrorStrips;
    std::atomic<float> progress { 0.0f };
    std::vector<wing::Console> consoles;
    wing::Console console;
    juce::ValueTree state, original;
    wing::Plan plan;
    int lastChannel = 0;
    bool through = false;
    /** The last apply went through but the desk did not answer the read
        after it, so Pondera's strips were not matched to it yet. */
    bool readBackPending = false;
    /** What the desk holds is not known (an apply or restore it stopped
        answering during, or another desk at hand): the next step reads it. */
    bool rereadPending = false;
    /** Restore may put the kept original back on the desk at hand. */
    bool canRestore = false;
    /** What the read after an apply the desk stopped answering during
        learnt of it, a sentence a line; empty otherwise. */
    juce::StringArray answeredAgain;
    /** The last apply wrote the desk's routing over a kept original its desk no longer showed. */
    bool replacedStale = false;
    /** What the memory holds for the chosen desk and what the last read made of it. */
    deskmemory::Memory memory;
    deskmemory::Verdict verdict;
    juce::String title, detail;
    juce::StringArray problems;

private:
    void setPage (Page p);
    void startJob (DeskJob::Work work);
    /** Runs `result` on the message thread unless this core is gone by then. */
    void post (std::function<void (Core&)> result);
    juce::String prefix() const { return desk->settingsPrefix(); }
    int deskPort() const { return port > 0 ? port : desk->port(); }
    juce::String deskWord() const { return desk->family() == "X32" ? "X32" : "WING"; }
    void report (const juce::String& t, const juce::String& d, bool ok, bool deskThrough);
    struct RestoreOutcome;
    /** Shows what a restore job found; forgets the kept original once it went back. */
    void restoreDone (const RestoreOutcome& out);
    void readBack();
    /** The apply's outcome once the desk was read after it; the strips go to the host. */
    void showApplied (int channels, const std::vector<wing::Strip>& strips);
    void readDone (const juce::ValueTree& tree, int toShow, int shown);
    /** After a read of a desk Pondera sent changes to without learning what
        it took: the record learns it, and the sentence says it ("" when
        nothing was pending). */
    juce::String settleWhatWasSent();
    /** Runs `go` once the user said the desk at hand, under another name
        than the kept original's desk, is that desk renamed; with another
        answer nothing is sent and the panel says so. */
    void withUsersWord (std::function<void()> go);
    void switchNow();
    void restoreNow();
    /** The set-up desk's status after a read: the switch, and the strips when the host never had them. */
    void showSetUpStatus();
    void applyDone (bool ok, int channels, const juce::StringArray& found, const std::vector<wing::Strip>& strips,
                    bool readOk, const juce::String& readError, const std::vector<wing::Change>& confirmed,
                    const std::vector<wing::Change>& sent);
    /** Waits for a desk that stopped answering, then reads it. */
    void awaitDesk();
    /** Why Restore will not be able to put this desk back after Apply; empty when it will. */
    juce::String notRestorableText() const;
    juce::String pendingKey() const;
    /** Hands the strips of the last read to the host when it never had them
        and the desk goes through Pondera; their count, or -1 when nothing was due. */
    int handPendingStrips();

    std::vector<Line> planLines;
    std::unique_ptr<DeskJob> job;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Core)
};

/** The text of a desk button on the choose page. */
juce::String consoleButtonText (const juce::String& family, const wing::Console& desk);

/** "3" or, for a stereo side, "3/4". */
juce::String sideText (int channel, bool stereo);

/** The width of a determinate progress bar of `progress` across `trackWidth`. */
float progressWidth (float progress, float trackWidth);
} // namespace cindral::deskpanel
