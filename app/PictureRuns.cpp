// Runs that serve documentation and performance work: a picture of the main
// window, and timed full redraws. Both end with the ordinary quit, so
// shutdown autosaves and removes the marker as after any clean exit. The
// scheduled work finds the window through the running application when it
// fires and does nothing visible once the window has gone.

#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "app/PrivacyStart.h"
#include "ui/privacy/NamedCard.h"

#include <cstdio>

namespace cindral
{
void CindralApplication::schedulePictureRuns()
{
    if (juce::SystemStats::getEnvironmentVariable ("CINDRAL_PAINT_BENCH", {}).isNotEmpty())
        juce::Timer::callAfterDelay (8000, [] { if (auto* app = running()) app->runPaintBench(); });

    if (options.shot)
        juce::Timer::callAfterDelay (options.shotDelaySeconds * 1000, [] { if (auto* app = running()) app->writeShot(); });

    // Pictures of the privacy cards for documentation; any other name shows
    // nothing.
    if (options.privacyScreen)
        juce::Timer::callAfterDelay (1500, [] {
            if (auto* app = running())
                if (auto* content = app->mainWindow != nullptr ? app->mainWindow->mainComponent : nullptr)
                    halvo::privacy::showNamedCard (*content, app->options.privacyCard, appPrivacyText());
        });
}

void CindralApplication::writeShot()
{
    const auto file = shell::shotFile (options);
    auto* content = mainWindow != nullptr ? mainWindow->mainComponent : nullptr;

    if (content != nullptr && file != juce::File())
    {
        file.deleteFile();
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk())
        {
            const auto image = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
    quit();
}

void CindralApplication::runPaintBench()
{
    if (auto* content = mainWindow != nullptr ? mainWindow->mainComponent : nullptr)
    {
        constexpr int redraws = 40;
        juce::Image image (juce::Image::ARGB, juce::jmax (1, content->getWidth()), juce::jmax (1, content->getHeight()),
                           true, juce::NativeImageType());

        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < redraws; ++i)
        {
            juce::Graphics g (image);
            content->paintEntireComponent (g, true);
        }
        const auto end = juce::Time::getMillisecondCounterHiRes();

        std::printf ("PAINT_BENCH %.2f ms per full redraw\n", (end - start) / redraws);
        std::fflush (stdout);
    }
    quit();
}
} // namespace cindral
