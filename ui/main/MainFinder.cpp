// The command finder: the four top menus flattened into one list the user
// searches by typing; whatever is picked runs through the menus' dispatcher.

#include "ui/main/MainComponent.h"

#include "halvoui/CommandFinder.h"
#include "halvoui/Fonts.h"
#include "ui/Theme.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/Usage.h"

#include <memory>

namespace cindral
{
namespace
{
    halvo::CommandFinder::Look finderLook()
    {
        namespace c = theme::colour;
        halvo::CommandFinder::Look look;   // the dimming and the disabled text keep the finder's own colours
        look.panel = c::panel;
        look.edge = c::line2;
        look.line = c::line;
        look.text = c::text;
        look.text2 = c::text2;
        look.text3 = c::text3;
        look.accent = c::brassHi;
        look.highlight = c::brassDark;
        look.font = halvoui::font (halvoui::FontKind::regular, 14.0f);
        look.smallFont = halvoui::font (halvoui::FontKind::regular, 11.5f);
        return look;
    }
} // namespace

std::vector<halvo::CommandFinder::Command> MainComponent::finderCommands()
{
    std::vector<halvo::CommandFinder::Command> commands;
    for (int menu = 0; menu < menucommands::menuCount; ++menu)
    {
        juce::PopupMenu popup;
        fillMenu (menucommands::menuAt (menu), popup);
        halvo::CommandFinder::collect (popup, TopBar::menuName (menu), commands);
    }
    // The finder is already open: finding the finder would only close it.
    commands.erase (std::remove_if (commands.begin(), commands.end(),
                                    [] (const auto& c) { return c.id == menucommands::findCommand; }),
                    commands.end());
    return commands;
}

void MainComponent::showFinder()
{
    if (volunteerMode)
    {
        showLockedMenu (topBar.findButton);
        return;
    }
    if (finder != nullptr && finder->isVisible())
    {
        // The same key or button that opened it closes it.
        finder.reset();
        grabKeyboardFocus();
        return;
    }
    if (finder != nullptr)
    {
        // Closed already (it hides itself at once), its deletion still
        // posted: this key opens a new one. The old one goes after the
        // current event, as its posted close would have done.
        std::shared_ptr<halvo::CommandFinder> closing (finder.release());
        effects->later ([closing] {});
    }

    finder = std::make_unique<halvo::CommandFinder> (finderCommands(), finderLook());

    juce::Component::SafePointer<MainComponent> self (this);
    finder->onRun = [self] (int id)
    {
        // Run after the finder has returned from its key or click handler.
        if (self != nullptr)
            self->effects->later ([self, id]
            {
                if (self != nullptr)
                    self->runMenuCommand (id);
            });
    };
    // The close acts on the finder that asked for it, never on one opened
    // again meanwhile.
    finder->onClose = [self, closing = finder.get()]
    {
        if (self != nullptr)
            self->effects->later ([self, closing]
            {
                if (self == nullptr || self->finder.get() != closing)
                    return;
                self->finder.reset();
                self->grabKeyboardFocus();
            });
    };

    addAndMakeVisible (*finder);
    finder->setBounds (getLocalBounds());
    finder->toFront (true);
    usage::count ("find_open");
}
} // namespace cindral
