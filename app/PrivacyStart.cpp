// The consent question waits for a free window: the prompter is made over the
// window's content once the window is open, and its gate keeps it from
// covering anything while the window is gone.

#include "app/PrivacyStart.h"

#include "app/CindralApplication.h"
#include "app/MainWindow.h"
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

    // The volunteer lock joins this gate with the window controller that owns it.
    privacyPrompter = std::make_unique<halvo::privacy::Prompter> (*content, appPrivacyText(), [] {
        auto* app = running();
        return app != nullptr && app->mainWindow != nullptr;
    });
}
} // namespace cindral
