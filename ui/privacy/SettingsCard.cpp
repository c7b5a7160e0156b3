/*
 * Shows the stored consent as two switches, writes it back when either is clicked, then tells the
 * telemetry session and the owner. A status line reports the outcome of some actions, and because
 * its presence changes the card's height, setting it makes the parent lay out again. The functions
 * at the end link this card and DetailsCard into a loop inside one overlay; each step builds a new
 * card, so returning from the details reads the stored consent afresh.
 */
#include "ui/privacy/SettingsCard.h"

#include "telemetry/Consent.h"
#include "telemetry/Session.h"
#include "ui/privacy/DetailsCard.h"

namespace halvo::privacy
{
const juce::String SettingsCard::allOffStatus = "Sharing is off. Anything waiting to be sent from this computer was deleted.";
const juce::String SettingsCard::nothingSharedStatus = "Nothing has been shared from this computer, so there is nothing to delete.";

SettingsCard::SettingsCard (const AppText& appText)
    : text (appText)
{
    setTitle ("Privacy");
    usageSwitch.setTitle ("Share anonymous usage");
    crashSwitch.setTitle ("Send crash reports");

    const auto consent = telemetry::readConsent();
    // An unanswered consent shows as off whatever its other fields hold. No notification is sent,
    // because showing the stored choice is not a click and must not count as a change.
    usageSwitch.setToggleState (consent.answered && consent.usage, juce::dontSendNotification);
    crashSwitch.setToggleState (consent.answered && consent.crash, juce::dontSendNotification);

    usageSwitch.onClick = [this] { switchChanged(); };
    crashSwitch.onClick = [this] { switchChanged(); };
    whatWeCollect.onClick = [this] { if (onDetails) onDetails(); };
    deleteData.onClick = [this] { requestDeletion(); };
    doneButton.onClick = [this] { done(); };

    // The list type is spelled out because the pointers have different types, from which no common
    // one would be deduced.
    for (auto* child : std::initializer_list<juce::Component*> { &usageSwitch, &crashSwitch, &whatWeCollect, &deleteData, &doneButton })
        addAndMakeVisible (child);
}

SettingsCard::~SettingsCard() = default;

void SettingsCard::switchChanged()
{
    const bool usage = usageSwitch.getToggleState();
    const bool crash = crashSwitch.getToggleState();
    // Both values are written together as the card shows them, whichever switch was clicked, and
    // before the session and the owner hear of the change.
    telemetry::writeConsent (usage, crash);
    telemetry::Session::get().consentChanged();

    // Only both switches off brings up the message; any other combination clears the line,
    // including one left by requestDeletion.
    setStatus (! usage && ! crash ? allOffStatus : juce::String());

    if (onChanged)
        onChanged();
}

juce::String SettingsCard::deletionMailto (const juce::String& deviceId)
{
    const juce::String subject = "Delete this computer's data";
    const juce::String body = "Please delete the usage and crash data from this computer.\n\nDevice ID: " + deviceId;
    // Escaping turns spaces into %20 and also covers line breaks and any "&" in the ID, which
    // would otherwise end the body early.
    return "mailto:" + juce::String (contactEmail) + "?subject=" + juce::URL::addEscapeChars (subject, false)
         + "&body=" + juce::URL::addEscapeChars (body, false);
}

void SettingsCard::requestDeletion()
{
    // Read again at each click, since an ID may have been stored after the card was built. Nothing
    // is deleted here: the user gets a draft e-mail to send, or the status line when there is no
    // ID to quote.
    const auto consent = telemetry::readConsent();
    if (consent.deviceId.isNotEmpty())
        openAddress (deletionMailto (consent.deviceId));
    else
        setStatus (nothingSharedStatus);
}

void SettingsCard::setStatus (const juce::String& next)
{
    // Has to be stored before the parent lays out, because heightFor reads it: 377 when empty, 403
    // with a message.
    status = next;
    // The card's height follows the status line.
    if (auto* parent = getParentComponent())
        parent->resized();
    // Swapping one message for another leaves the size at 403, so the layout alone would not cause
    // a redraw.
    repaint();
}

void SettingsCard::drawRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                            const juce::String& subtitle) const
{
    g.setColour (colours::panelFill);
    g.fillRoundedRectangle (area.toFloat(), 12.0f);
    g.setColour (colours::panelBorder);
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 12.0f, 1.0f);

    // Of the 116 taken off, 20 is the left inset and 96 is kept free on the right, where the
    // 56-pixel switch stands with 20 on either side of it.
    juce::Rectangle<int> column (area.getX() + 20, area.getY() + 16, juce::jmax (0, area.getWidth() - 116),
                                 juce::jmax (0, area.getHeight() - 32));
    g.setColour (colours::heading);
    g.setFont (look::font (15.0f, true));
    g.drawText (title, column.removeFromTop (22), juce::Justification::centredLeft, true);
    column.removeFromTop (4);
    g.setColour (colours::muted);
    g.setFont (look::font (13.0f, false));
    g.drawText (subtitle, column.removeFromTop (18), juce::Justification::centredLeft, true);
}

void SettingsCard::paint (juce::Graphics& g)
{
    Card::paint (g);
    const int cw = juce::jmax (0, getWidth() - 72);
    const int contentBottom = getHeight() - 30;

    g.setColour (colours::heading);
    g.setFont (look::font (22.0f, true));
    g.drawText ("Settings", juce::Rectangle<int> (36, 30, cw, 30), juce::Justification::centredLeft, true);

    g.setColour (colours::panelBorder);
    g.fillRect (36, 74, cw, 1);

    g.setColour (colours::muted);
    g.setFont (look::spaced (look::font (13.0f, true), 0.08f));
    g.drawText ("PRIVACY", juce::Rectangle<int> (36, 91, cw, 16), juce::Justification::centredLeft, true);

    drawRow (g, { 36, 123, cw, 78 }, "Share anonymous usage", "Which features are used, and system details.");
    drawRow (g, { 36, 217, cw, 78 }, "Send crash reports", "Technical details when something closes unexpectedly.");

    int y = 345;
    g.setFont (look::font (13.0f, false));
    if (status.isNotEmpty())
    {
        g.setColour (colours::teal);
        g.drawText (status, juce::Rectangle<int> (36, y, cw, 26), juce::Justification::centredLeft, true);
        // The same 26 pixels that heightFor adds when there is a message.
        y += 26;
    }

    g.setColour (colours::muted);
    g.drawText ("One setting for every Halvo Audio plug-in and app on this computer.",
                juce::Rectangle<int> (36, y, cw, juce::jlimit (0, 18, contentBottom - y)),
                juce::Justification::centredLeft, true);
}

void SettingsCard::resized()
{
    const int cw = juce::jmax (0, getWidth() - 72);
    const int doneWidth = juce::jmin (96, cw);
    doneButton.setBounds (36 + cw - doneWidth, 30, doneWidth, 30);

    // Centred on the row that paint draws: the row spans 123 to 201 and the switch 145 to 179,
    // both with their middle at 162. The second switch sits 94 lower, as does its row, so moving a
    // row means moving its switch.
    usageSwitch.setBounds (getWidth() - 112, 145, 56, 34);
    crashSwitch.setBounds (getWidth() - 112, 239, 56, 34);

    const int first = juce::jmin (cw, whatWeCollect.widthNeeded());
    whatWeCollect.setBounds (36, 311, first, 18);
    // Takes what the first link and the 20-pixel gap leave of the row, down to zero on a narrow
    // card.
    deleteData.setBounds (36 + first + 20, 311, juce::jmax (0, juce::jmin (cw - first - 20, deleteData.widthNeeded())), 18);
}

namespace
{
    std::unique_ptr<SettingsCard> wiredSettings (juce::Component::SafePointer<Overlay> overlay, const AppText& text,
                                                 std::function<void()> onChanged)
    {
        auto card = std::make_unique<SettingsCard> (text);
        card->onChanged = onChanged;
        // Captures copies and a safe pointer but never the card itself, so the function can
        // outlive the card it was made for; showSettings depends on this.
        card->onDetails = [overlay, text, onChanged]
        {
            if (overlay == nullptr)
                return;
            auto details = std::make_unique<DetailsCard> (text);
            details->onBack = [overlay, text, onChanged]
            {
                // The recursion advances only when Back is clicked, so each call builds a single
                // settings card.
                if (overlay != nullptr)
                    overlay->show (wiredSettings (overlay, text, onChanged));
            };
            overlay->show (std::move (details));
        };
        return card;
    }
} // namespace

void showSettings (juce::Component& host, const AppText& text, std::function<void()> onChanged)
{
    auto first = std::make_unique<SettingsCard> (text);
    // Stays usable after the move below, which passes on ownership without moving the card itself.
    auto* card = first.get();
    card->onChanged = onChanged;
    auto& overlay = showOver (host, std::move (first), {});
    // The overlay exists only now, so the details callback is set last. It is copied from a
    // temporary wired card that is destroyed at the end of this statement.
    card->onDetails = wiredSettings (&overlay, text, onChanged)->onDetails;
}
} // namespace halvo::privacy
