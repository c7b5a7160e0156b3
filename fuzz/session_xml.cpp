// A session file as opened from a USB stick: read through the reading layer,
// restored into an engine (scenes and user keys included), every stored
// state decoded, and every scene recalled. Plug-ins are taken out first: a
// description in the file names a plug-in binary, and loading whatever the
// fuzzer names is not the reader under test.

#include "fuzz/FuzzSupport.h"

#include "engine/AudioEngine.h"
#include "model/SessionRestore.h"
#include "reading/Reading.h"
#include "reading/StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
void takeInsertsOut (juce::ValueTree tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        if (child.hasType ("Insert"))
        {
            if (auto xml = child.getChild (0).createXml())
            {
                juce::PluginDescription description;
                description.loadFromXml (*xml);
            }
            (void) cindral::reading::decodeState (child.getProperty ("state").toString());
            tree.removeChild (i, nullptr);
        }
        else
        {
            if (child.hasType ("Ins"))
                (void) cindral::reading::decodeState (child.getProperty ("state").toString());
            takeInsertsOut (child);
        }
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
    takeInsertsOut (document);
    cindral::session::restore (*engine, document, {});

    for (int i = 0; i < juce::jmin (4, engine->sceneManager.getNumScenes()); ++i)
        engine->sceneManager.recall (i);
    engine->sceneManager.finishFade();
    return 0;
}
