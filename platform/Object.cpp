#include "platform/Object.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <typeindex>

#include "platform/Behaviour.h"
#include "platform/Scene.h"

namespace platform {

ObjectRef::ObjectRef(const GameObject* object) {
    if (!object || object->destroyed()) return;
    scene_ = &object->scene();
    slot_ = object->slot_;
    serial_ = object->serial_;
}

GameObject* ObjectRef::get() const { return scene_ ? scene_->resolve(slot_, serial_) : nullptr; }

void RefRemap::add(const GameObject& original, GameObject& copy) { map_[original.serial()] = &copy; }

ObjectRef RefRemap::operator()(const ObjectRef& ref) const {
    auto it = map_.find(ref.serial());
    return it == map_.end() ? ref : ObjectRef(it->second);
}

std::uint32_t componentKind(const std::type_info& type) {
    static std::mutex guard;
    static std::unordered_map<std::type_index, std::uint32_t> kinds;
    const std::lock_guard lock(guard);
    return kinds.try_emplace(type, static_cast<std::uint32_t>(kinds.size() + 1)).first->second;
}

std::uint32_t Component::lookUpKind() const {
    kind_.value = componentKind(typeid(*this));
    return kind_.value;
}

Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }

GameObject::GameObject(Scene& scene, std::uint32_t slot, std::uint64_t serial, std::string name)
    : scene_(&scene), slot_(slot), serial_(serial), name_(std::move(name)) {}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    component->objectActive_ = activeInHierarchy();
    component->sequence_ = scene_->nextComponentSequence();
    Component& c = *component;
    kinds_.push_back(c.kind());
    components_.push_back(std::move(component));
    c.registerIn(*scene_);
    return c;
}

void GameObject::setName(std::string name) {
    name_ = std::move(name);
    if (parent_) parent_->childrenChanged();
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    scene_->retag(*this, old);
}

void GameObject::refreshActiveInHierarchy() {
    const bool active = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    showActiveToComponents();
    if (active) makePendingChildren();
    for (GameObject* c : children_) c->refreshActiveInHierarchy();
}

void GameObject::makePendingChildren() const {
    if (pendingChildren_) scene_->makePendingChildren(const_cast<GameObject&>(*this));
}

const std::vector<GameObject*>& GameObject::children() const {
    makePendingChildren();
    return children_;
}

GameObject* GameObject::child(std::size_t index) const {
    const auto& made = children();
    return index < made.size() ? made[index] : nullptr;
}

void GameObject::showActiveToComponents() {
    const bool active = activeInHierarchy();
    for (const auto& c : components_) {
        if (c->objectActive_ == active) continue;
        c->objectActive_ = active;
        c->activityChanged(active);
    }
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshActiveInHierarchy();
    scene_->activeChanged(*this);
}

namespace {
// Stamps only grow, so the newest stamp along the parent chain changes whenever anything on it
// moves, and a move costs the same however many children an object has.
std::uint64_t lastTransformStamp = 0;
}  // namespace

void GameObject::touchTransform() { transformStamp_ = ++lastTransformStamp; }

void GameObject::childrenChanged() { childrenStamp_ = ++lastTransformStamp; }

std::uint64_t GameObject::transformVersion() const {
    std::uint64_t version = transformStamp_;
    for (const GameObject* o = parent_; o; o = o->parent_) version = std::max(version, o->transformStamp_);
    return version;
}

namespace {
Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0) return v;
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

Vec3 GameObject::position() const {
    if (!parent_) return localPosition_;
    const Vec3 p = parent_->position();
    const Vec2 scale = parent_->lossyScale();
    const Vec2 offset = rotate({localPosition_.x * scale.x, localPosition_.y * scale.y}, parent_->rotation());
    return {p.x + offset.x, p.y + offset.y, p.z + localPosition_.z};
}

void GameObject::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    const Vec3 p = parent_->position();
    const Vec2 scale = parent_->lossyScale();
    const Vec2 offset = rotate({world.x - p.x, world.y - p.y}, -parent_->rotation());
    setLocalPosition({scale.x != 0 ? offset.x / scale.x : 0, scale.y != 0 ? offset.y / scale.y : 0, world.z - p.z});
}

void GameObject::setLocalPosition(Vec3 local) {
    localPosition_ = local;
    touchTransform();
}

float GameObject::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }

void GameObject::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    touchTransform();
}

Vec2 GameObject::lossyScale() const {
    Vec2 s{localScale_.x, localScale_.y};
    for (const GameObject* o = parent_; o; o = o->parent_) {
        s.x *= o->localScale_.x;
        s.y *= o->localScale_.y;
    }
    return s;
}

void GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
    const Vec3 world = position();
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_->childrenChanged();
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->childrenChanged();
    }
    refreshActiveInHierarchy();
    if (keepWorldPosition) setPosition(world);
    else touchTransform();
    scene_->activeChanged(*this);
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (GameObject* c : children())
        if (c->name_ == name) return c;
    return nullptr;
}

}  // namespace platform
