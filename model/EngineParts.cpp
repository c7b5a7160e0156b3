// The model parts the engine owns, made here so that the engine's own files
// need none of the model's headers.

#include "engine/ModelParts.h"

#include "model/SceneManager.h"
#include "model/UserKeys.h"

namespace cindral
{
OwnedPart<UserKeys> makeUserKeys()
{
    return { new UserKeys(), [] (UserKeys* keys) { delete keys; } };
}

OwnedPart<SceneManager> makeSceneManager (AudioEngine& owner)
{
    return { new SceneManager (owner), [] (SceneManager* scenes) { delete scenes; } };
}
} // namespace cindral
