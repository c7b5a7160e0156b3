/*
 * Makes the menus, labels, failure messages and folder names that recording shows the user. The
 * menus and texts are built from the values passed in; freeChild alone looks at the disk. The two
 * menus reuse the same small ids, 1 being recordAll in one and saveSoFar in the other, so a result
 * must be read with the enum of the menu that was shown.
 */
#include "ui/main/RecordMenus.h"

#include <cerrno>

namespace cindral::recmenu
{
const char* const defaultFolderText = "Music / Pondera / Recordings";

juce::PopupMenu idleMenu (const IdleState& state)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Record to " + state.folderText);
    // A disabled line with an id outside IdleId, there to explain the folder in the header.
    if (state.chosenFolderMissing)
        menu.addItem (-1, juce::String ("The chosen folder is not there (a drive unplugged?): recording to ") + defaultFolderText, false);

    const auto n = juce::String (state.armed);
    const auto all = state.armed == 0 ? juce::String ("Record the main mix and the armed channels (none armed: press R on a channel)")
                   : state.armed == 1 ? "Record the main mix and the " + n + " armed channel"
                                      : "Record the main mix and the " + n + " armed channels";
    // With nothing armed this item is greyed out, and its label says how to arm a channel.
    menu.addItem (recordAll, all, state.armed >= 1);
    menu.addItem (recordMainOnly, "Record the main mix only (stereo)");
    menu.addSeparator();
    menu.addItem (armAll, "Arm every channel");
    menu.addItem (disarmAll, "Disarm every channel", state.armed >= 1);
    menu.addSeparator();
    menu.addItem (showFolder, "Show the recordings folder");
    menu.addItem (chooseFolder, "Choose where recordings are saved...");
    if (state.ownFolder)
        menu.addItem (backToDefault, juce::String ("Save recordings in ") + defaultFolderText + " again");
    return menu;
}

juce::PopupMenu runningMenu (const juce::String& saveFolderPath)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Recording into " + saveFolderPath);
    menu.addItem (saveSoFar, "Save (everything recorded so far; keeps recording)");
    menu.addItem (saveAs, "Save as...");
    menu.addSeparator();
    menu.addItem (addMarker, "Add a marker here");
    menu.addSeparator();
    menu.addItem (stopTake, "Stop recording...");
    menu.addSeparator();
    menu.addItem (showTakeFolder, "Show the recording's folder");
    return menu;
}

juce::String elapsedLabel (std::uint64_t frames, double sampleRate)
{
    // Part seconds are dropped: 95999 frames at 48000 Hz count as 1 second. A rate of zero gives
    // 0:00 instead of a division by zero.
    const auto seconds = sampleRate > 0.0 ? (std::uint64_t) ((double) frames / sampleRate) : 0;
    const auto two = [] (std::uint64_t n) { return juce::String ((juce::int64) n).paddedLeft ('0', 2); };
    if (seconds < 3600)
        return juce::String ((juce::int64) (seconds / 60)) + ":" + two (seconds % 60);
    // 3725 seconds gives 1, then 62 % 60 = 2, then 5: "1:02:05".
    return juce::String ((juce::int64) (seconds / 3600)) + ":" + two ((seconds / 60) % 60) + ":" + two (seconds % 60);
}

namespace
{
juce::String failureReason (int code)
{
    switch (code)
    {
        case ENOSPC:
        case EDQUOT: return "the drive is full";
        case EFBIG:  return "a file reached the largest size the drive allows";
        case EACCES:
        case EPERM:
        case EROFS:  return "Pondera may no longer write there";
        case ENOENT: return "its folder was deleted";
        default:     return "the drive stopped answering (disconnected?)";
    }
}

juce::String quoted (const std::string& folder)
{
    return "\"" + juce::File (juce::String (folder)).getFileName() + "\"";
}
} // namespace

WriteFailureNotice writeFailureNotice (const halvo::RecorderStats& stats)
{
    WriteFailureNotice notice;
    const halvo::DestinationStatus* first = nullptr;
    juce::StringArray going;
    for (const auto& d : stats.destinations)
    {
        // The first failed destination supplies the reason and the kept time for the whole notice.
        if (! d.ok && first == nullptr)
            first = &d;
        if (d.ok)
            going.add (quoted (d.folder));
    }
    if (first == nullptr)
        return notice;

    notice.any = true;
    notice.allFailed = going.isEmpty();
    const auto reason = failureReason (first->errorCode);
    notice.title = (notice.allFailed ? "The recording stopped: " : "One recording folder stopped: ") + reason;
    const auto kept = elapsedLabel (first->framesKept, stats.sampleRate);
    // A deleted folder holds nothing any more, so its text must not promise a kept part as the
    // other one does.
    if (first->errorCode == ENOENT)
        notice.detail = "Nothing more goes into " + quoted (first->folder) + " since " + kept + ", and what it held was deleted.";
    else
        notice.detail = "Nothing more goes into " + quoted (first->folder) + " since " + kept + "; the first " + kept
                      + " of every track is kept there.";
    notice.detail << (notice.allFailed ? " Stop the take, then free space or choose another recordings folder and record again."
                                       : " Still recording to " + going.joinIntoString (", ") + ".");
    return notice;
}

juce::String takeFolderName (const juce::String& takeName, juce::Time localTime)
{
    // Only the take name needs making legal; the date part has dashes and no colons. One take name
    // used twice within a minute gives the same result, which freeChild can tell apart.
    return juce::File::createLegalFileName (takeName) + localTime.formatted (" %Y-%m-%d %H-%M");
}
juce::File freeChild (const juce::File& parent, const juce::String& name)
{
    // Only a path is returned and nothing is created, so a second call before the file exists
    // gives the same answer.
    auto file = parent.getChildFile (name);
    if (! file.exists())
        return file;

    auto stem = name;
    int number = 1;
    if (name.endsWithChar (')') && name.containsChar ('('))
    {
        const auto inside = name.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1);
        // Only digits count as a number, and something must stand before the bracket: "Take (4)"
        // goes on from 4, while "Mix (live)" and a bare "(2)" stay whole as the stem.
        if (inside.containsOnly ("0123456789") && inside.isNotEmpty() && name.fromLastOccurrenceOf ("(", true, false).length() < name.length())
        {
            stem = name.upToLastOccurrenceOf ("(", false, false).trimEnd();
            number = inside.getIntValue();
        }
    }
    // The number goes up before it is used, so a plain name tries "(2)" first and "Take (4)" tries
    // "Take (5)".
    do
        file = parent.getChildFile (stem + " (" + juce::String (++number) + ")");
    while (file.exists());
    return file;
}
} // namespace cindral::recmenu
