/*
 * Shows the scenes as rows and turns clicks, menu choices and buttons into calls on the
 * SceneManager. The panel is its own list model: rows are counted and painted straight from the
 * manager, so nothing has to be kept in step except by calling refresh after a change. Menus and
 * the rename question answer later through callbacks, which hold a weak reference to the panel and
 * a row index and look the scene up again. Fade times travel through the menu as item ids that
 * stand for positions in fadeChoices.
 */
#include "ui/SceneList.h"
#include "ui/main/WindowEffects.h"

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"
#include "model/SceneManager.h"
#include "telemetry/Session.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace cindral
{
namespace
{
using halvoui::FontKind;
namespace colour = theme::colour;

// The width matches what paintListBoxItem draws: 4 px of body inset, 12 px of content inset and 24
// px for the symbol make 40. Change them together, or clicks on the symbol miss the strip.
constexpr int menuStrip = 40;  // the rightmost strip of a row, where it draws "⋯"
// The position of an entry is its menu id less fadeCut, so these seven give ids 100 to 106.
// Entries must not be negative, because fadeForItem uses -1 for "no fade item".
constexpr double fadeChoices[] { 0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0 };

const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");
} // namespace

// The refresh at the end runs before the owner can have set `learnLabel`, so both learn buttons
// start as "not set" until the owner sets it and calls refresh again.
SceneListPanel::SceneListPanel (SceneManager& s, juce::PropertiesFile& p, WindowEffects& e)
    : scenes (s), settings (p), effects (e)
{
    list.setModel (this);
    list.setRowHeight (46);
    list.setColour (juce::ListBox::backgroundColourId, colour::well);
    list.setOutlineThickness (0);

    storeButton.getProperties().set (CindralLookAndFeel::primaryButton, true);
    storeButton.setTooltip ("Save the mix as it is now as a new scene, after the current one");
    storeButton.onClick = [this] { store(); };
    updateButton.setTooltip ("Overwrite the current scene with the mix as it is now");
    updateButton.onClick = [this] { updateCurrent(); };
    learnGoButton.onClick = [this] {
        if (onLearn)
            onLearn (true);
    };
    learnBackButton.onClick = [this] {
        if (onLearn)
            onLearn (false);
    };

    addAndMakeVisible (list);
    addAndMakeVisible (storeButton);
    addAndMakeVisible (updateButton);
    addAndMakeVisible (learnGoButton);
    addAndMakeVisible (learnBackButton);
    setSize (440, 520);
    refresh();
}

SceneListPanel::~SceneListPanel()
{
    // The panel is the list's model, so it is detached before the members go; otherwise the list
    // could still ask a half-destroyed panel for rows.
    list.setModel (nullptr);
}

void SceneListPanel::refresh()
{
    // Hiding the empty list uncovers the panel beneath it, where paint puts the "No scenes yet"
    // message.
    list.setVisible (scenes.getNumScenes() > 0);
    // updateContent picks up a changed number of rows; the repaint after it is for changes that
    // leave the number alone, such as a new name or another current scene.
    list.updateContent();
    list.repaint();
    repaint();
    updateButton.setEnabled (scenes.getCurrentIndex() >= 0);

    // Covers both an unset callback and one that returns an empty text.
    auto label = [this] (bool go) {
        const auto text = learnLabel ? learnLabel (go) : juce::String();
        return text.isNotEmpty() ? text : juce::String ("not set");
    };
    const auto goText = "GO: " + label (true);
    const auto backText = "Back: " + label (false);
    if (learnGoButton.getButtonText() != goText)
        learnGoButton.setButtonText (goText);
    if (learnBackButton.getButtonText() != backText)
        learnBackButton.setButtonText (backText);
    learnGoButton.setTooltip ("Click, then press your footswitch or pad to use it for GO");
    learnBackButton.setTooltip ("Click, then press your footswitch or pad to use it for Back");
}

//==============================================================================
juce::String SceneListPanel::fadeText (double seconds)
{
    // Zero and negative times both read "Cut". Below 10 s there is one decimal, so 3 gives "3.0 s
    // fade".
    if (seconds <= 0.0)
        return "Cut";
    return juce::String (seconds, seconds < 10.0 ? 1 : 0) + " s fade";
}

int SceneListPanel::tickedFadeItem (double seconds)
{
    // The tolerance lets a time that picked up a small rounding error still find its entry: 2.005
    // ticks item 103. A time between the choices, such as 4.0, ticks nothing and returns 0, which
    // is no item's id.
    for (int i = 0; i < (int) std::size (fadeChoices); ++i)
        if (std::abs (seconds - fadeChoices[i]) < 0.01)
            return fadeCut + i;
    return 0;
}

double SceneListPanel::fadeForItem (int id)
{
    // Id 103 gives i = 3 and so 2.0 s; id 107 is past the end, and a command id such as 7 gives
    // -93. Both fail the range test. The failure value is -1 because 0.0 is a real choice, the
    // cut.
    const int i = id - fadeCut;
    return juce::isPositiveAndBelow (i, (int) std::size (fadeChoices)) ? fadeChoices[i] : -1.0;
}

juce::String SceneListPanel::triggerText (const juce::String& trigger)
{
    const auto parts = juce::StringArray::fromTokens (trigger, ":", {});
    if (trigger.isEmpty() || parts.size() != 3)
        return "not set";

    const auto& kind = parts[0];
    const int channel = parts[1].getIntValue();
    const int number = parts[2].getIntValue();
    const auto ch = " (ch " + juce::String (channel) + ")";
    // The last argument makes 3 the octave of middle C, so "note:1:60" reads "note C3 (ch 1)".
    if (kind == "note")
        return "note " + juce::MidiMessage::getMidiNoteName (number, true, true, 3) + ch;
    if (kind == "cc")
        return "CC " + juce::String (number) + ch;
    // A kind other than "note" or "cc" ends up here. Programs are counted from 0 in the trigger
    // and shown from 1, so "program:2:0" reads "program 1 (ch 2)".
    return "program " + juce::String (number + 1) + ch;
}

juce::String SceneListPanel::learnText (bool go, int learnTarget, const juce::String& trigger)
{
    // Target 1 is GO and 2 is Back; with another value neither button is waiting, and both show
    // their trigger.
    return learnTarget == (go ? 1 : 2) ? juce::String ("press it now...") : triggerText (trigger);
}

//==============================================================================
void SceneListPanel::store()
{
    halvo::telemetry::Session::get().count ("scene_store");
    // The manager names it "Scene " + (count + 1), captures the mix now (plug-in
    // states included), puts it after the current scene and makes it current;
    // nothing is recalled.
    scenes.add ({});
    // The list has to learn of the new row before it can scroll to it. The current index is that
    // row, since the new scene has just become current.
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (scenes.getCurrentIndex());
}

void SceneListPanel::updateCurrent()
{
    const int current = scenes.getCurrentIndex();
    // Asking for the scene rather than testing the index covers -1 and a stale index in one go.
    if (scenes.getScene (current) != nullptr)
        scenes.update (current);
}

void SceneListPanel::applyMenuResult (int index, int id)
{
    // The answer comes some time after the menu opened, so the scene may be gone by now. Id 0 is
    // what a menu returns when it is closed without a choice.
    const auto* scene = scenes.getScene (index);
    if (scene == nullptr || id == 0)
        return;

    switch (id)
    {
        case recallNow:     scenes.recall (index); return;
        case updateScene:   scenes.update (index); return;
        case renameItem:    renameScene (index); return;
        case recallPlugins: scenes.togglePlugins (index); return;
        case moveUp:        scenes.move (index, -1); return;
        case moveDown:      scenes.move (index, 1); return;
        case deleteScene:   scenes.remove (index); return;
        // Each command above returns, so only ids that are not commands go on to the fade lookup.
        default: break;
    }

    // The test must be >= 0 and not > 0, or choosing "Cut" (id 100, 0.0 s) would do nothing. An
    // unknown id gives -1 and is dropped.
    if (const double seconds = fadeForItem (id); seconds >= 0.0)
        scenes.setFadeTime (index, seconds);
}

void SceneListPanel::showSceneMenu (int index)
{
    const auto* scene = scenes.getScene (index);
    if (scene == nullptr)
        return;

    juce::PopupMenu fades;
    // At most one entry is ticked. A fade that is not among the choices leaves the submenu without
    // a tick, while its title still shows the time.
    const int ticked = tickedFadeItem (scene->fade);
    for (int i = 0; i < (int) std::size (fadeChoices); ++i)
        fades.addItem (fadeCut + i, fadeText (fadeChoices[i]), true, ticked == fadeCut + i);

    juce::PopupMenu menu;
    menu.addSectionHeader (scene->name);
    menu.addItem (recallNow, "Recall now");
    menu.addItem (updateScene, "Update with the current mix");
    menu.addItem (renameItem, "Rename...");
    menu.addSeparator();
    menu.addSubMenu ("Fade time: " + fadeText (scene->fade), fades);
    menu.addItem (recallPlugins, "Recall plugin settings", true, scene->plugins);
    menu.addSeparator();
    // The first scene can't go up nor the last one down; with 3 scenes, index 2 fails 2 < 2 and
    // "Move down" is greyed.
    menu.addItem (moveUp, "Move up", index > 0);
    menu.addItem (moveDown, "Move down", index < scenes.getNumScenes() - 1);
    menu.addSeparator();
    menu.addItem (deleteScene, "Delete scene");

    // The menu may outlive the call-out box that holds this panel, so the callback must not keep
    // `this`. It carries the index and not the scene pointer, which an edit in the meantime could
    // leave dangling; applyMenuResult looks the scene up again.
    juce::WeakReference<SceneListPanel> weak (this);
    effects.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                      [weak, index] (int result) {
                          if (auto* panel = weak.get())
                              panel->applyMenuResult (index, result);
                      });
}

void SceneListPanel::renameScene (int index)
{
    const auto* scene = scenes.getScene (index);
    if (scene == nullptr)
        return;

    // As with the menu, the reply can come after the panel has closed, hence the weak reference
    // and the index in place of a scene pointer.
    juce::WeakReference<SceneListPanel> weak (this);
    effects.askText ({ "Rename scene", {}, { "Rename", "Cancel" } }, scene->name, false,
                     [weak, index] (int button, const juce::String& name)
                     {
                         // Button 0 is "Rename", the first in the list given above; any other
                         // answer leaves the name as it was.
                         auto* panel = weak.get();
                         if (button != 0 || panel == nullptr)
                             return;
                         // The manager ignores a blank name and a stale index.
                         panel->scenes.rename (index, name);
                     });
}

//==============================================================================
bool SceneListPanel::inMenuStrip (const juce::MouseEvent& e) const
{
    // The event arrives in the row's coordinates and is converted to the list's, which are those
    // of getVisibleRowWidth. The cast is needed because getEventRelativeTo takes a non-const
    // component while this method is const.
    const auto pos = e.getEventRelativeTo (const_cast<juce::ListBox*> (&list)).getPosition();
    // The visible width leaves out the scroll bar, so the strip moves with the drawn symbol. With
    // 408 px visible it starts at x = 368.
    return pos.x >= list.getVisibleRowWidth() - menuStrip;
}

void SceneListPanel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A right-click opens the menu anywhere on the row, a plain click only in the strip; other
    // clicks are left to the list's own row selection.
    if (e.mods.isPopupMenu() || inMenuStrip (e))
        showSceneMenu (row);
}

void SceneListPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    // Two quick clicks on the menu symbol also arrive as a double-click, and they must not recall
    // a scene in the middle of a show.
    if (! inMenuStrip (e) && scenes.getScene (row) != nullptr)
        scenes.recall (row);
}

int SceneListPanel::getNumRows()
{
    return scenes.getNumScenes();
}

//==============================================================================
void SceneListPanel::resized()
{
    // The strips cut here (44 for the header, 28 for the footer with 44 at its left for "MIDI", 26
    // for the key hints) are cut again in paint and must stay equal, or texts and buttons overlap.
    // At 440 x 520 the list is left with 408 x 344, a little over seven rows.
    auto inner = getLocalBounds().reduced (16);
    inner.removeFromTop (44);

    auto footer = inner.removeFromBottom (28);
    footer.removeFromLeft (44);
    const int goW = (footer.getWidth() - 6) / 2;
    learnGoButton.setBounds (footer.removeFromLeft (juce::jmax (0, goW)));
    footer.removeFromLeft (6);
    learnBackButton.setBounds (footer);

    inner.removeFromBottom (26);
    auto buttons = inner.removeFromBottom (34);
    storeButton.setBounds (buttons.removeFromLeft (juce::jmin (190, buttons.getWidth())));
    buttons.removeFromLeft (8);
    updateButton.setBounds (buttons.removeFromLeft (juce::jmin (130, buttons.getWidth())));

    inner.removeFromBottom (12);
    list.setBounds (inner);
}

void SceneListPanel::paint (juce::Graphics& g)
{
    g.fillAll (colour::panel);
    auto inner = getLocalBounds().reduced (16);

    auto header = inner.removeFromTop (44);
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 17.0f));
    g.drawText ("Running order", header.removeFromTop (24), juce::Justification::centredLeft, true);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 12.0f));
    g.drawText ("Double-click a scene to recall it. Right-click for options.", header, juce::Justification::centredLeft, true);

    auto footer = inner.removeFromBottom (28);
    g.setColour (colour::text3);
    theme::drawTracked (g, "MIDI", footer.removeFromLeft (44).toFloat(), halvoui::font (FontKind::medium, 9.5f), 0.14f,
                        juce::Justification::centredLeft);

    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.5f));
    g.drawText (juce::String::fromUTF8 ("Keys:  Space / Page Down = GO  \xc2\xb7  Page Up = Back"), inner.removeFromBottom (26),
                juce::Justification::centredLeft, true);

    if (scenes.getNumScenes() == 0)
    {
        // The hidden list keeps its bounds, so the message fills exactly the place where the rows
        // will appear.
        const auto area = list.getBounds();
        g.setColour (colour::well);
        g.fillRoundedRectangle (area.toFloat(), 8.0f);
        g.setColour (colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 13.0f));
        g.drawFittedText ("No scenes yet.\nSet up the mix for the first part of the service,\nthen click \"Store current mix\".",
                          area.reduced (20), juce::Justification::centred, 4);
    }
}

void SceneListPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for a row beyond the last one, and the scene may have been removed since
    // the last update; such a row stays blank.
    const auto* scene = scenes.getScene (row);
    if (scene == nullptr)
        return;

    const int current = scenes.getCurrentIndex();
    const bool isCurrent = row == current;
    // With no current scene this marks row 0. When the last scene is current the sum lies past the
    // end, so no row gets the NEXT badge. The scene bar works out its next scene the same way.
    const bool isNext = row == juce::jmax (-1, current) + 1;

    const auto body = juce::Rectangle<float> (4.0f, 2.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 4));
    // The current scene's tint wins over the selection colour, so a click on another row can't
    // hide which scene is on.
    g.setColour (isCurrent ? halvoui::skin (juce::Colour (0xff221c10)) : selected ? colour::raised : colour::strip);
    g.fillRoundedRectangle (body, 6.0f);
    if (isCurrent)
    {
        g.setColour (colour::brass);
        g.fillRoundedRectangle (body.withWidth (3.0f), 1.5f);
    }

    // From here `content` is used up from both sides: number left, then menu symbol and badge
    // right. The name and the fade line share what remains, so a row without a badge has more room
    // for them.
    auto content = body.reduced (12.0f, 4.0f);

    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::medium, 12.0f));
    g.drawText (juce::String (row + 1).paddedLeft ('0', 2), content.removeFromLeft (28.0f), juce::Justification::centredLeft);

    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::semiBold, 16.0f));
    halvoui::drawText (g, juce::String::charToString (halvoui::midlineEllipsis), content.removeFromRight (24.0f),
                       juce::Justification::centred);

    if (isCurrent || isNext)
    {
        auto column = content.removeFromRight (juce::jmin (48.0f, content.getWidth()));
        const auto badge = column.withSizeKeepingCentre (44.0f, 18.0f);
        const auto tone = isCurrent ? colour::brass : colour::sage;
        g.setColour (tone.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (badge, 4.0f);
        g.setColour (isCurrent ? colour::brassHi : colour::sage);
        theme::drawTracked (g, isCurrent ? "NOW" : "NEXT", badge, halvoui::font (FontKind::semiBold, 9.0f), 0.12f,
                            juce::Justification::centred);
        content.removeFromRight (6.0f);
    }

    // In a 46 px row the content is 34 px high, of which about 19 go to the name and 15 to the
    // line below.
    auto nameArea = content.removeFromTop (content.getHeight() * 0.55f);
    g.setColour (colour::text);
    g.setFont (halvoui::font (isCurrent ? FontKind::semiBold : FontKind::medium, 14.0f));
    g.drawText (scene->name, nameArea, juce::Justification::bottomLeft, true);

    auto detail = fadeText (scene->fade);
    if (! scene->plugins)
        detail << "  " << dot << "  levels only (plugin settings untouched)";
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 11.5f));
    g.drawText (detail, content, juce::Justification::topLeft, true);
}
} // namespace cindral
