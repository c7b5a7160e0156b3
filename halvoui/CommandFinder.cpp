#include "halvoui/CommandFinder.h"

#include <algorithm>

namespace halvo
{
namespace
{
const juce::String pathSeparator = juce::String::fromUTF8 (" \xe2\x80\xba ");  // " › "
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");          // "…"
const juce::String tickMark = juce::String::fromUTF8 ("\xe2\x9c\x93");          // "✓"

juce::String commandName (const juce::String& itemText)
{
    auto name = itemText.trimCharactersAtEnd (".").trimEnd();
    if (itemText.endsWith ("..."))
        name += ellipsis;
    return name;
}

int tierOf (const juce::String& name, const juce::String& q)
{
    if (name.startsWith (q))
        return 0;
    if (name.contains (" " + q) || name.contains (q))
        return 1;
    return 2;
}
} // namespace

CommandFinder::CommandFinder (std::vector<Command> allCommands, Look lookToUse)
    : commands (std::move (allCommands)), look (std::move (lookToUse))
{
    editor.setTextToShowWhenEmpty ("Type what you want: x32, crowd, save, skin, remote...", look.text3);
    editor.setFont (look.font.withHeight (17.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, look.text);
    editor.setColour (juce::CaretComponent::caretColourId, look.accent);
    editor.setDescription ("Find a command");
    editor.onTextChange = [this] { refresh(); };
    editor.onReturnKey = [this] { runHighlighted(); };
    editor.onEscapeKey = [this] { dismiss(); };

    setWantsKeyboardFocus (false);
    editor.addKeyListener (this);
    addAndMakeVisible (editor);
    refresh();
}

CommandFinder::~CommandFinder()
{
    editor.removeKeyListener (this);
}

void CommandFinder::collect (const juce::PopupMenu& menu, const juce::String& path, std::vector<Command>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || item.text.isEmpty())
            continue;

        if (item.subMenu != nullptr)
        {
            collect (*item.subMenu, path + pathSeparator + item.text, out);
            continue;
        }

        if (item.itemID == 0 || item.itemID == -1)
            continue;

        out.push_back ({ commandName (item.text), path, item.shortcutKeyDescription, item.itemID, item.isEnabled, item.isTicked });
    }
}

std::vector<CommandFinder::Command> CommandFinder::match (const std::vector<Command>& all, const juce::String& query, int limit)
{
    std::vector<Command> result;
    const auto q = query.trim().toLowerCase();
    const auto wanted = (size_t) juce::jmax (0, limit);

    if (q.isEmpty())
    {
        for (const auto& command : all)
            if (command.enabled && result.size() < wanted)
                result.push_back (command);
        return result;
    }

    juce::StringArray words;
    words.addTokens (q, " ", {});
    words.removeEmptyStrings();

    std::vector<std::pair<long, size_t>> ranked;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto name = all[i].name.toLowerCase();
        const auto hay = name + " " + all[i].path.toLowerCase();

        const bool hasEvery = std::all_of (words.begin(), words.end(), [&] (const juce::String& w) { return hay.contains (w); });
        if (! hasEvery)
            continue;

        const long tier = tierOf (name, q) + (all[i].enabled ? 0 : 3);
        ranked.emplace_back (tier * 100000L + (long) i, i);
    }

    std::sort (ranked.begin(), ranked.end());
    for (size_t k = 0; k < ranked.size() && k < wanted; ++k)
        result.push_back (all[ranked[k].second]);
    return result;
}

void CommandFinder::refresh()
{
    shown = match (commands, editor.getText(), maxShown);

    highlighted = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].enabled)
        {
            highlighted = (int) i;
            break;
        }

    resized();
    repaint();
}

void CommandFinder::runHighlighted()
{
    if (! juce::isPositiveAndBelow (highlighted, (int) shown.size()) || ! shown[(size_t) highlighted].enabled)
        return;

    // The owner may delete the finder: nothing of it is touched after the callbacks.
    const int id = shown[(size_t) highlighted].id;
    const auto run = onRun;
    const auto closed = onClose;
    setVisible (false);
    if (run)
        run (id);
    if (closed)
        closed();
}

void CommandFinder::dismiss()
{
    const auto closed = onClose;
    setVisible (false);
    if (closed)
        closed();
}

CommandFinder::Layout CommandFinder::layoutFor (int width, int height, int count)
{
    Layout layout;
    const int boxWidth = juce::jmin (width, 680) - 40;
    const int rows = juce::jmax (count, 1);
    layout.box = { width / 2 - boxWidth / 2, juce::jmin (juce::jmax (height / 7, 20), 120), boxWidth, rows * rowHeight + 114 };
    layout.editor = { layout.box.getX() + 48, layout.box.getY() + 10, boxWidth - 64, 40 };
    layout.list = { layout.box.getX() + 8, layout.box.getY() + 68, boxWidth - 16, rows * rowHeight };
    return layout;
}

CommandFinder::Columns CommandFinder::columnsFor (int x, int room, int pathWidth)
{
    Columns columns;
    int rest = room;
    const auto take = [&rest] (int amount) { const int w = juce::jmin (rest, amount); rest -= w; return w; };

    const int tickWidth = take (16);
    columns.tick = { x, x + tickWidth };

    int right = x + room;
    const int shortcutWidth = take (56);
    columns.shortcut = { right - shortcutWidth, right };
    right -= shortcutWidth + take (8);

    const int pathColumn = juce::jmin (pathWidth + 4, rest / 2, rest);
    rest -= pathColumn;
    columns.path = { right - pathColumn, right };
    take (10);

    columns.name = { x + tickWidth, x + tickWidth + rest };
    return columns;
}

juce::KeyPress CommandFinder::shortcutKey()
{
    return juce::KeyPress ('k', juce::ModifierKeys::commandModifier, 0);
}

juce::String CommandFinder::describeKey (const juce::KeyPress& key)
{
    juce::String text;
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown())  text << "Ctrl+";
    if (mods.isAltDown())   text << "Alt+";
    if (mods.isShiftDown()) text << "Shift+";

    const int code = key.getKeyCode();
    if (code >= 'a' && code <= 'z')
        text << juce::String::charToString ((juce::juce_wchar) (code - 'a' + 'A'));
    else if (code > ' ' && code < 127)
        text << juce::String::charToString ((juce::juce_wchar) code);
    else
        text << juce::KeyPress (code).getTextDescription();
    return text;
}

int CommandFinder::rowAt (juce::Point<int> position) const
{
    if (! listArea.contains (position))
        return -1;
    const int row = (position.y - listArea.getY()) / rowHeight;
    return juce::isPositiveAndBelow (row, (int) shown.size()) ? row : -1;
}

void CommandFinder::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row >= 0 && row != highlighted)
    {
        highlighted = row;
        repaint (listArea);
    }
}

void CommandFinder::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (this).getPosition();
    if (! box.contains (at))
    {
        dismiss();
        return;
    }

    const int row = rowAt (at);
    if (row >= 0)
    {
        highlighted = row;
        runHighlighted();
    }
}

void CommandFinder::visibilityChanged()
{
    if (! isVisible())
        return;

    juce::MessageManager::callAsync ([field = juce::Component::SafePointer<juce::TextEditor> (&editor)] {
        if (field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
    });
}

bool CommandFinder::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int count = (int) shown.size();
    if (count == 0)
        return false;

    if (key.isKeyCode (juce::KeyPress::upKey))
        highlighted = (highlighted + count - 1) % count;
    else if (key.isKeyCode (juce::KeyPress::downKey))
        highlighted = (highlighted + 1) % count;
    else
        return false;

    repaint (listArea);
    return true;
}

void CommandFinder::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight(), (int) shown.size());
    box = layout.box;
    listArea = layout.list;
    editor.setBounds (layout.editor);
}

void CommandFinder::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void CommandFinder::paint (juce::Graphics& g)
{
    using juce::Justification;
    const auto b = box.toFloat();
    const auto l = listArea;

    g.fillAll (look.scrim);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (b.getX() - 6.0f, b.getY() + 6.0f, b.getWidth() + 12.0f, b.getHeight() + 12.0f, 18.0f);
    g.setColour (look.panel);
    g.fillRoundedRectangle (b, 14.0f);
    g.setColour (look.edge);
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f, 14.0f, 1.0f);

    g.setColour (look.accent);
    g.drawEllipse (b.getX() + 19.0f, b.getY() + 22.0f, 12.0f, 12.0f, 1.8f);
    g.drawLine (b.getX() + 29.5f, b.getY() + 32.5f, b.getX() + 34.0f, b.getY() + 37.0f, 1.8f);

    g.setColour (look.line);
    g.fillRect (box.getX(), box.getY() + 58, box.getWidth(), 1);

    if (shown.empty())
    {
        g.setColour (look.text2);
        g.setFont (look.font.withHeight (13.5f));
        g.drawText ("Nothing by that name. Try another word.",
                    juce::Rectangle<int> (l.getX() + 12, l.getY(), juce::jmax (l.getWidth() - 24, 0), l.getHeight()),
                    Justification::centredLeft, true);
    }

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto& command = shown[i];
        const int y = l.getY() + (int) i * rowHeight + 1;
        const int rh = juce::jmax (rowHeight - 2, 0);

        if ((int) i == highlighted)
        {
            g.setColour (look.highlight);
            g.fillRoundedRectangle (juce::Rectangle<int> (l.getX(), y, l.getWidth(), rh).toFloat(), 8.0f);
        }

        const int x = l.getX() + 12;
        const int room = juce::jmax (l.getWidth(), 24) - 24;
        const auto columns = columnsFor (x, room, (int) look.smallFont.getStringWidthFloat (command.path));
        const auto cell = [y, rh] (juce::Range<int> r) { return juce::Rectangle<int> (r.getStart(), y, r.getLength(), rh); };

        g.setFont (look.smallFont);
        if (command.ticked)
        {
            g.setColour (look.accent);
            g.drawText (tickMark, cell (columns.tick), Justification::centredLeft, false);
        }

        g.setColour (look.text3);
        g.drawText (command.shortcut, cell (columns.shortcut), Justification::centredRight, true);

        g.setColour (look.text2);
        g.drawFittedText (command.path, cell (columns.path), Justification::centredRight, 1, 0.85f);

        g.setColour (command.enabled ? look.text : look.disabled);
        g.setFont (look.font.withHeight (13.5f));
        g.drawFittedText (command.name, cell (columns.name), Justification::centredLeft, 1, 0.85f);
    }

    g.setColour (look.line);
    g.fillRect (box.getX(), l.getBottom() + 8, box.getWidth(), 1);
    g.setColour (look.text3);
    g.setFont (look.smallFont.withHeight (11.0f));
    g.drawText (juce::String::fromUTF8 ("Enter runs it  \xc2\xb7  \xe2\x86\x91 \xe2\x86\x93 move  \xc2\xb7  Esc closes  \xc2\xb7  it shows which menu each command is in"),
                juce::Rectangle<int> (box.getX() + 16, l.getBottom() + 9, box.getWidth() - 32, 28),
                Justification::centredLeft, true);
}
} // namespace halvo
