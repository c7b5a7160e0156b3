#pragma once

#include "ui/userkeys/UserKeyEditor.h"

#include <functional>

namespace cindral
{
/** The kinds in their eight groups; the key's kind is highlighted and a
    click on another row picks it. Message thread. */
class UserKeyEditor::Kinds : public juce::Component
{
public:
    explicit Kinds (UserKey& key);

    /** The picker's full height: 8 + the groups' titles and rows. */
    static int preferredHeight();

    /** The kind whose row holds y, or -1 for titles and the space below. */
    static int kindAt (int y);

    std::function<void (UserKey::Kind)> onPick;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    UserKey& key;
    JUCE_DECLARE_NON_COPYABLE (Kinds)
};
} // namespace cindral
