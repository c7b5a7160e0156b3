#pragma once

#include <memory>

namespace cindral
{
class AudioEngine;
class SceneManager;
class UserKeys;

/** A part of the model that the engine owns but knows only by name: the
    model library makes it and gives it its own deleter, so no engine file
    needs the model's headers (the model includes the engine, never the
    other way round). */
template <typename Part>
using OwnedPart = std::unique_ptr<Part, void (*) (Part*)>;

/** The engine's user keys, empty (model/EngineParts.cpp). */
OwnedPart<UserKeys> makeUserKeys();

/** The engine's scene manager, with no scenes (model/EngineParts.cpp). */
OwnedPart<SceneManager> makeSceneManager (AudioEngine& owner);
} // namespace cindral
