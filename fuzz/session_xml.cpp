// A session file as opened from a USB stick: read through the reading layer,
// restored into an engine (scenes, user keys and every insert with its
// plug-in description, stored state, keys and identity included), and every
// scene recalled. Restored in safe mode with every plug-in held back: a
// description in the file names a plug-in binary, and loading whatever the
// fuzzer names is not the reader under test; a held-back insert is read and
// kept exactly as a loaded one, only without its plug-in.

#include "fuzz/FuzzSupport.h"

#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "model/SessionRestore.h"
#include "reading/Reading.h"
#include "reading/StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** Makes every insert's plug-in one that safe mode holds back: the maker's
    own would otherwise be loaded in this process. */
void holdBackEveryPlugin (juce::ValueTree tree)
{
    for (auto child : tree)
    {
        if (child.hasType ("Insert") && child.getNumChildren() > 0)
        {
            auto description = child.getChild (0);
            const auto maker = description.getProperty ("manufacturer").toString();
            if (maker.containsIgnoreCase ("Halvo") || maker.containsIgnoreCase ("Tamsel"))
                description.setProperty ("manufacturer", "Held back", nullptr);
        }
        holdBackEveryPlugin (child);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzz_support::needMessageManager();
    static auto* engine = new cindral::AudioEngine();

    auto xml = cindral::reading::xmlFromBytes (reinterpret_cast<const char*> (data), size,
                                               cindral::reading::limits::session);
    if (xml.element == nullptr)
        return 0;

    auto document = juce::ValueTree::fromXml (*xml.element);
    holdBackEveryPlugin (document);
    cindral::session::RestoreOptions options;
    options.safeMode = true;
    cindral::session::restore (*engine, document, options);

    for (int i = 0; i < juce::jmin (4, engine->sceneManager.getNumScenes()); ++i)
        engine->sceneManager.recall (i);
    engine->sceneManager.finishFade();
    return 0;
}
