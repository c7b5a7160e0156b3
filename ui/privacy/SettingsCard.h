#pragma once

#include "ui/privacy/Card.h"
#include "ui/privacy/Controls.h"
#include "ui/privacy/Look.h"

namespace halvo::privacy
{
/** The two consent switches; every change is written at once. */
class SettingsCard : public Card
{
public:
    explicit SettingsCard (const AppText& text);
    ~SettingsCard() override;

    std::function<void()> onDetails;
    std::function<void()> onChanged;

    int preferredWidth() const override { return 640; }
    int heightFor (int) const override { return status.isEmpty() ? 377 : 403; }

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getStatus() const { return status; }

    /** The e-mail that asks the maker to delete deviceId's data. */
    static juce::String deletionMailto (const juce::String& deviceId);

    static const juce::String allOffStatus;
    static const juce::String nothingSharedStatus;

    Switch usageSwitch;
    Switch crashSwitch;
    Link whatWeCollect { "What we collect", 13.0f };
    Link deleteData { "Delete this computer's data", 13.0f };
    ChoiceButton doneButton { "Done", false };

private:
    void switchChanged();
    void requestDeletion();
    void setStatus (const juce::String&);
    void drawRow (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle) const;

    AppText text;
    juce::String status;
};

/** Opens the privacy settings over host; the details card it leads to comes
    back to a fresh settings card. */
void showSettings (juce::Component& host, const AppText& text, std::function<void()> onChanged);
} // namespace halvo::privacy
