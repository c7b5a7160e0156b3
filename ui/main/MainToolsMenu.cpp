// What the Tools menu's commands do: the user keys, vocal focus and crowd
// mics across the whole session, the phone remote and the volunteer lock.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/Usage.h"

namespace cindral
{
namespace cmd = menucommands;

// Carries out a Tools menu command from its id. Three id ranges carry a value in their offset and
// are tested first; the remaining ids are single commands handled by the switch, and an unknown id
// does nothing. Changes to the focus settings end in focusChanged(), which updates the engine's
// roles before the strips are redrawn from them.
void MainComponent::runToolsCommand (int id)
{
    auto focusChanged = [this]
    {
        engine.updateFocusRoles();
        refreshAll();
    };

    // The offset from the first id is the value in dB: leadDipFirst + 6 stores 6.
    if (id >= cmd::leadDipFirst && id <= cmd::leadDipLast)
    {
        engine.focusLeadDb.exchange ((float) (id - cmd::leadDipFirst));
        focusChanged();
        return;
    }
    if (id >= cmd::voicesDipFirst && id <= cmd::voicesDipLast)
    {
        engine.focusVoicesDb.exchange ((float) (id - cmd::voicesDipFirst));
        focusChanged();
        return;
    }
    if (id >= cmd::crowdModeFirst && id <= cmd::crowdModeLast)
    {
        settings::setCrowdMode (engine, crowdModeFromNumber (id - cmd::crowdModeFirst));
        usage::count ("focus_change");
        focusChanged();
        return;
    }

    switch (id)
    {
        case cmd::userKeys:  showUserKeyEditor (0); break;
        case cmd::volunteer: askToLock(); break;
        case cmd::focusOn:
            engine.focusOn.exchange (! engine.focusOn.load());
            usage::count ("focus_change");
            focusChanged();
            break;
        case cmd::crowdLearn: crowdLearn(); break;
        case cmd::remote:     showRemotePanel(); break;
        default: break;
    }
}
} // namespace cindral
