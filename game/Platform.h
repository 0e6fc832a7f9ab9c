#pragma once
// The engine layer as the game sees it.
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace swarm {
using namespace platform;
}
