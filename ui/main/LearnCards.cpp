// The texts of the learn panel. Shortcuts read as this system's keyboard
// has them (Ctrl where a Mac shows its command key), as in the menus.

#include "ui/main/LearnCards.h"

namespace cindral
{
namespace
{
    // Builds one card from literals. The list's array lives only until the end of the calling
    // expression, which is enough because the points are turned into strings here.
    halvoui::LearnCard card (const char* title, const char* lead, std::initializer_list<const char*> points, bool isNew = false)
    {
        halvoui::LearnCard c;
        // The literals are read as UTF-8, since JUCE's plain constructor from const char* expects
        // ASCII. That way a text can take an accent or a dash without a change here.
        c.title = juce::String::fromUTF8 (title);
        c.body = juce::String::fromUTF8 (lead);
        // The points keep the order they are written in. Neighbouring literals without a comma
        // between them would be joined by the compiler into one step, without an error.
        for (const auto* p : points)
            c.steps.add (juce::String::fromUTF8 (p));
        c.isNew = isNew;
        return c;
    }
} // namespace

// Cards are returned by value, so a caller can change its copy without touching what the next call
// gives.
std::vector<halvoui::LearnCard> learnCards()
{
    std::vector<halvoui::LearnCard> cards;
    // The only card that passes true for isNew; the others take the default. The shortcuts named
    // in its steps are bound in actionFor, and the text is fixed, so a changed binding has to be
    // changed here by hand as well.
    cards.push_back (card ("Tidier menus, and Find",
        "The one long Menu is now four short menus at the top right, the same four as in Ostrelle.",
        { "Session: new, open, save, close, the welcome page and Quick setup.",
          "Setup: audio, your desk (WING, X32 / M32), routing, the engine and the skin.",
          "Tools: User Keys, vocal focus, crowd mics, the phone remote and volunteer mode.",
          "Help: Learn, Find, help cards, privacy and about.",
          "Find (Ctrl+K): type a word such as x32, crowd or skin. Enter runs it, and it shows which menu it lives in.",
          "New shortcuts: Ctrl+N new, Ctrl+O open, Ctrl+S save, Ctrl+Shift+S save as." },
        true));
    // The quoted strip line needs escaped quotes, as it sits inside a literal. The control names
    // in capitals are plain text too and don't follow a renamed button.
    cards.push_back (card ("One-click sidechain",
        "A plug-in with a sidechain input (a compressor, a ducker, a gate) can now be fed from any channel, group, mix, Main L/R or input.",
        { "Click SC on the plug-in's slot (or SIDECHAIN in its window, or right-click > Sidechain), and tick what should drive it. Several are added together.",
          "Ducking the band under the pastor: a ducker on the band's group, SIDECHAIN, tick the pastor's mic. The pastor's strip then shows the line \"SC -> ... on Band\"; click it to open the plug-in.",
          "PRE / POST: before or after the mic's fader (PRE is the usual). MUTE lit: a muted mic keys nothing; unlit, the band still ducks when the mic is muted at the desk.",
          "Anything that would feed back into itself is greyed. The key is lined up with what the plug-in hears, and ticking or unticking fades over 10 ms. It is saved with the session." }));
    // Opens with arming because the REC choice in the next step refers to the armed channels.
    // Arming one selected strip arms the whole selection, through channelSwitched.
    cards.push_back (card ("Multitrack recording",
        "Pondera now records the service, as Ostrelle does: the main mix and every channel you arm.",
        { "Press R on the channels you want as their own files. A stereo channel makes one stereo file.",
          "REC (top right): record the main mix and the armed channels, or the main mix only. The button shows the time.",
          "Recordings go to Music / Pondera / Recordings, or a folder you choose in the REC menu.",
          "While recording: Save keeps everything so far safe, Save as moves it, and you can add a marker. Scene changes are marked.",
          "The files are crash-safe. If Pondera closes unexpectedly, the recording is repaired at the next start and a new take begins." }));
    // The 128 is written out here and is also the ceiling in MainComponent::addChannels; raising
    // the limit means changing both.
    cards.push_back (card ("Up to 128 channels",
        "Pondera now takes up to 128 channels and 128 outputs (it was 64).",
        { "Click the channels button (top of the strips): pick 96 or 128, or Other number.",
          "Match my interface uses every input, up to 128: a large Dante or MADI system works as it is.",
          "Channels you don't use cost nothing. A session from an earlier version opens as it was." }));
    // The longest card, with eight points. Nothing in card() limits the number, so how far a card
    // can grow is up to the panel that shows it.
    cards.push_back (card ("One look with Brightfold",
        "Pondera now looks and moves like the rest of the Halvo family.",
        { "Gold on charcoal, Inter type, and Brightfold's panels, buttons, faders and meters.",
          "Skins: Setup > Skin. Dark, Bright, Grey, Slate or Black. It changes at once and is kept.",
          "The knobs are the plug-ins' analog knobs: an 11-dot scale, a knurled skirt and a white pointer.",
          "A knob or fader follows your hand exactly. A scene, a typed value or a double-click glides there in about a tenth of a second.",
          "Meters rise at once, fall smoothly, and the peak holds for 1.2 seconds.",
          "Point at a control for a moment: a card says what it does. Turn the cards off in Help > Help cards.",
          "Reduce Motion on your computer turns the glides off.",
          "On a small screen the top bar keeps its buttons clear of the status." }));
    // From here on the cards are guides to tasks, beginning with the setup that the later ones
    // build on.
    cards.push_back (card ("Set up for a service",
        "Quick setup walks you through it in three steps.",
        { "Session > Quick setup: pick your audio interface (48 kHz, 64 or 128 samples is a good start).",
          "Choose a starting list (Worship band, Service & speech...) and edit the channel names.",
          "Pick your mixes, then Finish. Save the session (Session > Save session)." }));
    // The footer legend's hint names the same dragging and the same Alt key for copying, so the
    // two texts should stay in step.
    cards.push_back (card ("Add plug-ins to a channel",
        "Every strip has a column of slots for plug-ins.",
        { "Click + Insert on a strip and choose a plug-in. Halvo Audio plug-ins run with zero latency.",
          "Drag a plug-in to another strip to move it; hold Alt to copy it.",
          "Click a plug-in to open its window. Right-click for bypass, replace and remove." }));
    // The keyboard does this as well: actionFor gives Page Down and Space for go, and Page Up for
    // back.
    cards.push_back (card ("Scenes",
        "A scene remembers the faders, mutes and plug-ins of the whole mix.",
        { "Click the scene list at the top to add a scene.",
          "Pick the next scene and press GO: everything glides there.",
          "The arrow goes back one scene." }));
    // "Mixing For" is the label paintMainBackground draws over the target bar. With a bus chosen
    // there, faderMoved changes the sends to it and leaves the main faders as they are.
    cards.push_back (card ("Mixes for monitors and the stream",
        "Mixing For at the top chooses what the faders control.",
        { "+ Add bus makes a monitor mix, the stream mix, or a group.",
          "Choose it in Mixing For: the faders now set each channel's level in that mix (a gold line on the fader).",
          "Main L/R goes back to the main mix." }));
    // Red and amber are the colours the footer legend gives to crashed and auto-bypassed plug-ins;
    // a change of colour there has to reach this text.
    cards.push_back (card ("If a plug-in crashes",
        "Safe Mode keeps the service going.",
        { "Third-party plug-ins run in a sandbox: if one crashes, only it stops, and its slot turns red.",
          "A plug-in that keeps failing is bypassed (amber). Setup > Engine > Turn auto-bypassed plugins back on.",
          "After a crash of the whole app, Pondera restarts with third-party plug-ins held back (Safe Mode: Recovering)." }));
    // In volunteer mode actionFor also drops the shortcuts for saving, new and open, while the
    // scene keys stay.
    cards.push_back (card ("Volunteers and the phone remote",
        "Lock the mixer for a volunteer, or mix from a phone.",
        { "Tools > Volunteer mode: only scenes and mutes stay unlocked.",
          "Tools > Phone & tablet remote: scan the code with a phone on the same Wi-Fi." }));
    return cards;
}
} // namespace cindral
