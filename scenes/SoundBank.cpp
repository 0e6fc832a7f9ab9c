#include "scenes/SoundBank.h"

#include <algorithm>
#include <stdexcept>

namespace swarm {

namespace {

using platform::synth::Pcm;

// Target levels as measured by loudness(). Frequent effects sit a little under the other
// effects; the music sits well under all of them.
constexpr float kEffectLevel = 0.16f;
constexpr float kFrequentLevel = 0.12f;
constexpr float kMusicLevel = 0.06f;
constexpr float kPeakCeiling = 0.9f;
constexpr double kEffectWindow = 0.1;  // seconds over which loudness() is judged, see Synth.h
constexpr double kMusicWindow = 3.0;

struct Recipe {
    std::string_view name;
    Pcm (*make)();
    SoundKind kind;
    double seconds;
};

// Recipes register before main, from whichever files the program links, in name order.
struct Bank {
    std::vector<Recipe> recipes;
    std::vector<std::string_view> names;
};

Bank& bank() {
    static Bank b;
    return b;
}

const Recipe* findRecipe(std::string_view name) {
    const auto& recipes = bank().recipes;
    const auto it = std::find_if(recipes.begin(), recipes.end(), [&](const Recipe& r) { return r.name == name; });
    return it == recipes.end() ? nullptr : &*it;
}

float levelOf(SoundKind kind) {
    switch (kind) {
        case SoundKind::FrequentEffect: return kFrequentLevel;
        case SoundKind::Music: return kMusicLevel;
        case SoundKind::Effect:
        case SoundKind::Loop: return kEffectLevel;
    }
    return kEffectLevel;
}

}  // namespace

SoundRecipe::SoundRecipe(std::string_view name, Pcm (*make)(), SoundKind kind, double seconds) {
    if (findRecipe(name)) throw std::logic_error("two sounds are named " + std::string(name));
    Bank& b = bank();
    const auto at = std::lower_bound(b.recipes.begin(), b.recipes.end(), name,
                                     [](const Recipe& r, std::string_view n) { return r.name < n; });
    b.names.insert(b.names.begin() + (at - b.recipes.begin()), name);
    b.recipes.insert(at, Recipe{name, make, kind, seconds});
}

const std::vector<std::string_view>& soundNames() { return bank().names; }

Pcm makeSound(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    if (!recipe) throw std::out_of_range("no sound named '" + std::string(name) + "'");
    Pcm pcm = recipe->make();
    normalise(pcm, levelOf(recipe->kind), kPeakCeiling, recipe->kind == SoundKind::Music ? kMusicWindow : kEffectWindow);
    return pcm;
}

double soundLength(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    return recipe ? recipe->seconds : 0;
}

bool isMusic(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    return recipe && recipe->kind == SoundKind::Music;
}

bool isLoop(std::string_view name) {
    const Recipe* recipe = findRecipe(name);
    return recipe && (recipe->kind == SoundKind::Loop || recipe->kind == SoundKind::Music);
}

void writeAllSounds(const std::string& dir) {
    for (std::string_view name : soundNames()) writeWav(makeSound(name), dir + "/" + std::string(name) + ".wav");
}

}  // namespace swarm
