/*
 * Picks a card by exact, case-sensitive name and hands it to showOver. The settings card stays
 * live here, so its switches write the real consent, while its details link does nothing because
 * onDetails is not set.
 */
#include "ui/privacy/NamedCard.h"

#include "ui/privacy/CrashCard.h"
#include "ui/privacy/DetailsCard.h"
#include "ui/privacy/SettingsCard.h"

namespace halvo::privacy
{
bool showNamedCard (juce::Component& host, const juce::String& name, const AppText& text)
{
    std::unique_ptr<Card> card;
    if (name == "details")
        card = std::make_unique<DetailsCard> (text);
    else if (name == "crash")
        card = std::make_unique<CrashCard> (text);
    else if (name == "thanks")
        card = std::make_unique<ThanksCard> (true);
    else if (name == "settings")
        card = std::make_unique<SettingsCard> (text);

    if (card == nullptr)
        return false;

    showOver (host, std::move (card), {});
    return true;
}
} // namespace halvo::privacy
