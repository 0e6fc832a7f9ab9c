#include <memory>
#include <string>

#include "game/GameScene.h"

#include "frontend/PausePanel.h"
#include "frontend/ShowWith.h"
#include "game/EndOfGame.h"
#include "game/Hand.h"
#include "game/Starter.h"
#include "presentation/PowerMeter.h"
#include "scenes/Ui.h"
#include "spiders/SpiderTemplate.h"

namespace swarm {

namespace {

// The camera frames the field x -3.2..3.2, y -5.8..5 on a portrait screen.
constexpr float kCameraSize = 5.7f;
constexpr Vec3 kCameraPosition{0, -0.4f, -10};
// The background picture is 1080 x 1920 pixels at 100 pixels per world unit.
constexpr float kBackgroundHeight = 19.2f;
// The ambient light hovers around this height.
constexpr Vec3 kLightPosition{0, 6.14f, 0};
constexpr float kBladeRadius = 0.45f;
constexpr int kBladeOrder = 1;
constexpr int kHandOrder = 20;
constexpr float kFirstBubbleScore = 120;
constexpr Vec2 kBeamMeterOffset{0, -200};
constexpr Vec2 kBeamMeterSize{760, 34};
constexpr Vec2 kMeterGlowMargin{60, 50};

const Color kBeamBlue{0.35f, 0.85f, 1.0f, 1};
const Color kStreakOrange{1.0f, 0.55f, 0.15f, 1};

std::shared_ptr<AnimationClip> makeClip(std::string name, float length, bool loop, std::vector<AnimationTrack> tracks) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    clip->tracks = std::move(tracks);
    return clip;
}

// Springs in, stays fully opaque for over a second, then fades. The gold shower watches for
// an alpha of exactly 1, so the hold is a flat key pair.
std::shared_ptr<AnimationClip> bonusPopClip() {
    return makeClip("pop", 1.6f, false,
                    {{"", AnimatedProperty::Scale, {{0, 0.4f}, {0.15f, 1.15f}, {0.3f, 1}}},
                     {"", AnimatedProperty::Alpha, {{0, 1}, {1.2f, 1}, {1.6f, 0}}}});
}

// A swell on filling, then a slow breath while the charge waits to be fired. Scale only: the
// meter owns the glow's colour.
std::shared_ptr<AnimationClip> meterFullClip() {
    return makeClip("full", 1.2f, true,
                    {{"", AnimatedProperty::ScaleY, {{0, 1.4f}, {0.6f, 1}, {1.2f, 1.15f}}},
                     {"", AnimatedProperty::ScaleX, {{0, 1.03f}, {0.6f, 1}, {1.2f, 1.01f}}}});
}

std::shared_ptr<AnimationClip> bladeSpinClip() {
    return makeClip("spin", 0.4f, true, {{"", AnimatedProperty::Rotation, {{0, 0}, {0.4f, -360}}}});
}

Slider& slider(GameObject& o, float maxValue, Color fill) {
    auto& s = o.add<Slider>();
    s.minValue = 0;
    s.maxValue = maxValue;
    s.fill = fill;
    return s;
}

ParticleEmitter& idleEmitter(Scene& scene, const std::string& name, Vec3 position) {
    GameObject& o = scene.create(name);
    o.setPosition(position);
    auto& emitter = o.add<ParticleEmitter>();
    emitter.playOnCreate = false;
    return emitter;
}

ObjectRef inactivePlaceholder(Scene& scene, const std::string& name) {
    GameObject& o = scene.create(name);
    o.setActive(false);
    return &o;
}

void buildView(Scene& scene) {
    GameObject& cameraObject = scene.create("Main Camera");
    cameraObject.setPosition(kCameraPosition);
    auto& camera = cameraObject.add<Camera>();
    camera.orthographicSize = kCameraSize;
    camera.aspect = 9.0f / 16.0f;

    GameObject& light = scene.create("Light");
    light.setPosition(kLightPosition);
    auto& glow = light.add<Light2D>();
    glow.color = Color::white();
    glow.intensity = 1;
    glow.outerRadius = 60;

    GameObject& background = scene.create("Background");
    background.setPosition({kCameraPosition.x, kCameraPosition.y, 0});
    const float cover = camera.visibleHeight() / kBackgroundHeight;
    background.setLocalScale({cover, cover, 1});
    auto& picture = background.add<SpriteRenderer>();
    picture.sprite = "sprites/background.svg";
    picture.sortingOrder = -10;
}

void bindHud(Scene& scene, Starter& starter) {
    GameObject& scoreBoard = ui::widget(scene, "scoreBoardObj", nullptr, ui::kTop, {0, -40}, {700, 150});
    ui::label(scoreBoard, "0", 120);
    starter.scoreBoardObj = &scoreBoard;

    starter.LoaderBar =
        &slider(ui::widget(scene, "LoaderBar", nullptr, ui::kTop, kBeamMeterOffset, kBeamMeterSize), 80, kBeamBlue);
    starter.bladeBar =
        &slider(ui::widget(scene, "bladeBar", nullptr, ui::kTop, {0, -250}, {520, 22}), 16, kStreakOrange);

    GameObject& bonus = ui::widget(scene, "bonus", nullptr, ui::kCentre, {0, 420}, {900, 160});
    ui::label(bonus, "", 96, ui::kGold);
    auto& pop = bonus.add<AnimationPlayer>();
    pop.addClip(bonusPopClip());
    pop.setDefaultClip("pop");
    pop.playDefaultOnEnable = true;
    bonus.setActive(false);
    starter.bonus = &bonus;

    GameObject& hint = ui::widget(scene, "TutText", nullptr, ui::kCentre, {0, -520}, {1000, 140});
    ui::label(hint, "Tap the sleeping spiders!", 72);
    hint.setActive(false);
    starter.TutText = &hint;

    // The hand points at spiders, so it lives on the field rather than on the canvas.
    starter.hand = &buildHand(scene, kHandOrder);
}

// Glows over the beam meter once it is full, and takes the streak colour while the blade is out.
void buildPowerMeter(Scene& scene, const Starter& starter) {
    GameObject& meter = ui::widget(scene, "PowerMeter", nullptr, ui::kTop,
                                   {kBeamMeterOffset.x, kBeamMeterOffset.y + kMeterGlowMargin.y / 2},
                                   {kBeamMeterSize.x + kMeterGlowMargin.x, kBeamMeterSize.y + kMeterGlowMargin.y});
    auto& glow = meter.add<Image>();
    glow.sprite = "sprites/meter_glow.svg";
    auto& player = meter.add<AnimationPlayer>();
    player.addClip(meterFullClip());
    player.setDefaultClip("full");
    auto& watcher = meter.add<powerup>();
    watcher.img = Ref<Image>(&glow);
    watcher.mainSlider = starter.LoaderBar;
    watcher.color0 = kStreakOrange;
    watcher.rotationPiece = starter.rotationPiece;
    watcher.dragPiece = starter.dragPiece;
}

void bindSound(Scene& scene, Starter& starter) {
    auto& music = scene.create("backGround").add<AudioSource>();
    music.music = true;
    music.loop = true;
    starter.backGround = &music;
    starter.audioSource = &scene.create("audioSource").add<AudioSource>();

    starter.bgmClip = {"bgm"};
    starter.dangerBgmClip = {"dangerBgm"};
    starter.gameoverClip = {"gameover"};
    starter.greenKillClip = {"greenKill"};
    starter.violetKillClip = {"violetKill"};
    starter.greenAngryClip = {"greenAngry"};
    starter.violetAngryClip = {"violetAngry"};
    starter.bonusClip = {"bonus"};
    starter.destoryWaveClip = {"destroyWave"};
    starter.prebeam = {"prebeam"};
}

void bindBlade(Scene& scene, Starter& starter) {
    GameObject& blade = scene.create("dragPiece");
    blade.add<CircleCollider>().radius = kBladeRadius;
    auto& body = blade.add<RigidBody>();
    body.type = RigidBody::Type::Dynamic;
    body.gravityScale = 0;
    body.constraints = FreezeRotation;

    GameObject& rotation = scene.create("rotationPiece", &blade);
    auto& spin = rotation.add<AnimationPlayer>();
    spin.addClip(bladeSpinClip());
    spin.setDefaultClip("spin");
    spin.playDefaultOnCreate = true;
    auto& picture = rotation.add<SpriteRenderer>();
    picture.sprite = "sprites/blade.svg";
    picture.sortingOrder = kBladeOrder;
    blade.setActive(false);

    starter.dragPiece = &blade;
    starter.dragBody = &body;
    starter.rotationPiece = &rotation;
    starter.bladeImg = &picture;
}

void bindEffects(Scene& scene, Starter& starter) {
    starter.DestructionEffect = &idleEmitter(scene, "DestructionEffect", {0, 0, 0});
    starter.LeftSmoke = &idleEmitter(scene, "LeftSmoke", {-3.2f, -5.8f, 0});
    starter.RightSmoke = &idleEmitter(scene, "RightSmoke", {3.2f, -5.8f, 0});
}

void bindPowerUps(Scene& scene, Starter& starter) {
    starter.smoke = inactivePlaceholder(scene, "smoke");
    starter.dark = inactivePlaceholder(scene, "dark");
    starter.frozen = inactivePlaceholder(scene, "frozen");
    starter.injection = inactivePlaceholder(scene, "injection");
    starter.vibrate = inactivePlaceholder(scene, "vibrate");
    starter.pill = inactivePlaceholder(scene, "pill");
    starter.bubble = inactivePlaceholder(scene, "bubble");
    starter.bubbleStart = kFirstBubbleScore;
}

}  // namespace

void buildGameScene(Scene& scene) {
    buildView(scene);
    // The controller is added once everything it binds exists; until then its bindings are
    // gathered on a detached instance.
    Starter bound;
    bound.spider = &buildSpiderTemplate(scene);
    bindHud(scene, bound);
    bindSound(scene, bound);
    bindBlade(scene, bound);
    bindEffects(scene, bound);
    bindPowerUps(scene, bound);
    Starter& starter = scene.create("Starter").add<Starter>(bound);
    buildPowerMeter(scene, starter);
    GameObject& pauseButton = buildPausePanel(scene);
    // Made after the pause panel, so it covers it, and bound to its close button.
    buildEndScreen(scene, starter);
    // The pause button shares the close button's rule: hidden while the revive offer or the
    // end screen holds the game.
    auto& follow = scene.create("PauseButtonShows").add<ShowWith>();
    follow.leader = starter.closeButton;
    follow.follower = &pauseButton;
}

}  // namespace swarm
