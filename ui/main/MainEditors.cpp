// The window's editor and window operations, carried out by its OwnedWindows.

#include "ui/main/MainComponent.h"

namespace cindral
{
void MainComponent::openEditor (int chainId, int slot) { ownedWindows.open (chainId, slot); }
void MainComponent::toggleEditor (int chainId, int slot) { ownedWindows.toggle (chainId, slot); }
void MainComponent::closeEditor (InsertSlot* slot) { ownedWindows.close (slot); }
void MainComponent::showPluginManager() { ownedWindows.showPluginManager(); }
} // namespace cindral
