// The consent question waits for a free window: the prompter is made over the
// window's content once the window is open, and its gate keeps it from
// covering anything while the window is gone or locked for volunteers.

#include "app/PrivacyStart.h"

#include "app/CindralApplication.h"
#include "app/MainWindow.h"
#include "app/core/StartRules.h"
#include "ui/main/MainComponent.h"
#include "ui/main/PrivacyText.h"

namespace cindral
{
halvo::privacy::AppText appPrivacyText()
{
    return privacyText();
}

void CindralApplication::startPrivacyPrompter()
{
    privacyPrompter.reset();

    auto* content = mainWindow != nullptr ? mainWindow->mainComponent : nullptr;
    if (content == nullptr)
        return;

    // Asked at every tick: a lock switched on or off later counts at once.
    privacyPrompter = std::make_unique<halvo::privacy::Prompter> (*content, appPrivacyText(), [] {
        auto* app = running();
        auto* window = app != nullptr ? app->mainWindow.get() : nullptr;
        auto* controller = window != nullptr ? window->controller : nullptr;
        const bool locked = controller != nullptr && controller->isVolunteerMode();
        const bool startBox = controller != nullptr && controller->getRecoveryNote().isVisible();
        return shell::mayAskAboutPrivacy (window != nullptr, locked, startBox);
    });
}
} // namespace cindral
