#include "app/GameState.h"

#include <array>
#include <bit>
#include <cstdio>
#include <variant>

#include "frontend/PauseMenu.h"
#include "game/Starter.h"
#include "powerups/Freeze.h"
#include "powerups/Injection.h"
#include "spiders/Spider.h"

namespace swarm {

namespace {

class Fnv1a {
public:
    template <class T>
    void add(const T& value) {
        const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
        for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ULL;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::uint32_t spiderFlags(const Spider& s) {
    const bool flags[] = {s.isSleep,   s.isSleepOffset, s.isAngry,  s.isPhaseTwo,   s.IsDestroy,
                          s.IsBeamHit, s.isVibrating,   s.isSmoked, s.takenPill,    s.tooOld,
                          s.isInfected, s.isSplitting,  s.touched,  s.bladeTouched, s.startedDestroying};
    std::uint32_t bits = 0;
    for (bool f : flags) bits = (bits << 1) | (f ? 1u : 0u);
    return bits;
}

using StaticField = std::variant<float*, std::int32_t*, bool*>;
struct NamedStatic {
    const char* name;
    StaticField field;
};

constexpr NamedStatic kStatics[] = {
    {"gameoverLimit", &Starter::gameoverLimit}, {"victoryScore", &Starter::victoryScore},
    {"spiderCounter", &Starter::spiderCounter}, {"score", &Starter::score},
    {"inRow", &Starter::inRow},                 {"handActive", &Starter::handActive},
    {"adPlayed", &Starter::adPlayed},           {"GameIsPaused", &PauseMenu::GameIsPaused},
    {"frozenActive", &frozenScript::frozenActive}, {"cure", &injectionScript::cure},
};

// Taken before main, while every static still holds its initial value.
const Json kStartingStatics = sharedStatics();

}  // namespace

std::uint64_t stateHash(Engine& engine) {
    Fnv1a h;
    h.add(engine.time().frameCount);
    h.add(engine.time().time);
    h.add(engine.time().timeScale);
    h.add(Starter::score);
    h.add(Starter::spiderCounter);
    h.add(Starter::inRow);
    if (!engine.hasScene()) return h.value();
    h.add(engine.activeSceneIndex());
    for (GameObject* o : engine.scene().findWithTag("spider")) {
        const Spider* s = o->get<Spider>();
        if (!s) continue;
        const Vec3 p = o->position();
        h.add(o->serial());
        h.add(p.x);
        h.add(p.y);
        h.add(s->skinIndex());
        h.add(s->timer);
        h.add(s->speed);
        h.add(spiderFlags(*s));
    }
    return h.value();
}

std::string hashText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

Json sharedStatics() {
    Json out = Json::object();
    for (const NamedStatic& s : kStatics) std::visit([&](auto* field) { out[s.name] = *field; }, s.field);
    return out;
}

namespace {
// Checks every value and, with `assign`, sets the statics it names.
bool applyStatics(const Json& values, std::string& error, bool assign) {
    if (!values.is_object()) {
        error = "the statics must be a JSON object";
        return false;
    }
    for (const auto& [name, value] : values.items()) {
        const NamedStatic* known = nullptr;
        for (const NamedStatic& s : kStatics)
            if (name == s.name) known = &s;
        if (!known) {
            error = "unknown static \"" + name + "\"";
            return false;
        }
        const bool fits = std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                const bool typed = std::is_same_v<T, bool>       ? value.is_boolean()
                                   : std::is_integral_v<T>       ? value.is_number_integer()
                                                                 : value.is_number();
                if (typed && assign) *field = value.get<T>();
                return typed;
            },
            known->field);
        if (!fits) {
            error = "static \"" + name + "\" has the wrong type";
            return false;
        }
    }
    return true;
}
}  // namespace

bool checkSharedStatics(const Json& values, std::string& error) { return applyStatics(values, error, false); }

void restoreSharedStatics(const Json& values) {
    std::string unused;
    applyStatics(values, unused, true);
}

const Json& startingStatics() { return kStartingStatics; }

}  // namespace swarm
