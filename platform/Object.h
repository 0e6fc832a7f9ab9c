#pragma once
// Scene objects, components and the handles that refer to them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Scene;
class Engine;
class GameObject;
struct Blueprint;

// A handle to a scene object. It resolves to nullptr once the object has been destroyed,
// so holders never dangle; every use re-checks it.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const GameObject* object);  // NOLINT: handles are made from objects everywhere

    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::uint64_t serial() const { return serial_; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.serial_ == b.serial_; }

private:
    friend class Scene;
    Scene* scene_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;
};

// Maps the objects of a copied tree to their copies, so references inside the tree follow the copy.
class RefRemap {
public:
    void add(const GameObject& original, GameObject& copy);
    ObjectRef operator()(const ObjectRef& ref) const;

private:
    std::unordered_map<std::uint64_t, GameObject*> map_;
};

class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;

    GameObject& object() const { return *owner_; }
    Scene& scene() const;
    Engine& engine() const;

    // Renderers show, colliders collide, behaviours run only while enabled (and their object is active).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // The object's activeInHierarchy(), kept here too: the frame loop asks it of every component.
    bool objectActive() const { return objectActive_; }

    // A copy for a copied object; behaviours carry their public fields only.
    virtual std::unique_ptr<Component> clone() const = 0;
    virtual void remapRefs(const RefRemap&) {}
    // Puts the component into the scene's per-system list, and keeps that list's record of the
    // components whose object is active.
    virtual void registerIn(Scene&) {}
    virtual void activityChanged(bool) {}

private:
    friend class GameObject;
    template <class T>
    friend T* componentCast(Component* component);
    friend class Scene;
    // A dense number for the component's class. Copies look theirs up afresh: a copy made
    // through a base class is of another class.
    struct Kind {
        std::uint32_t value = 0;  // 0: not looked up yet
        Kind() = default;
        Kind(const Kind&) {}
        Kind& operator=(const Kind&) { return *this; }
    };
    std::uint32_t kind() const { return kind_.value ? kind_.value : lookUpKind(); }
    std::uint32_t lookUpKind() const;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool objectActive_ = false;
    std::uint64_t sequence_ = 0;  // order of attachment in the scene
    mutable Kind kind_;
};

std::uint32_t componentKind(const std::type_info& type);

// Whether components of one class cast to T never changes, and lookups by type run for many
// objects in every frame, so dynamic_cast answers once for each class and T. `sample` is a
// component of the class, asked the first time.
template <class T>
bool kindCastsTo(std::uint32_t kind, Component& sample) {
    thread_local std::vector<std::int8_t> casts;  // by kind: 0 unknown, 1 casts, -1 does not
    if (kind >= casts.size()) casts.resize(kind + 1, 0);
    if (!casts[kind]) casts[kind] = dynamic_cast<T*>(&sample) ? 1 : -1;
    return casts[kind] > 0;
}

// dynamic_cast for components.
template <class T>
T* componentCast(Component* component) {
    if (!component) return nullptr;
    if constexpr (requires { static_cast<T*>(component); })
        return kindCastsTo<T>(component->kind(), *component) ? static_cast<T*>(component) : nullptr;
    else
        return dynamic_cast<T*>(component);
}

// A component copied with its whole state, listed in the scene under `Registry`.
template <class Derived, class Registry = void>
class ComponentOf : public Component {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void registerIn(Scene& scene) override;
    void activityChanged(bool active) override;
};

// A handle to a component of a scene object, resolved through the object's handle.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* component) : object_(component ? &component->object() : nullptr) {}
    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectRef& object() { return object_; }
    const ObjectRef& object() const { return object_; }

private:
    ObjectRef object_;
};

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);

    bool activeSelf() const { return active_; }
    // An object under an inactive parent is inactive.
    bool activeInHierarchy() const { return activeInHierarchy_ && !destroyed_; }
    void setActive(bool active);
    bool destroyed() const { return destroyed_; }

    // Transform. Positions are world units; rotation is degrees counter-clockwise about z.
    Vec3 position() const;
    void setPosition(Vec3 world);
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 local);
    float rotation() const;
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 scale) { localScale_ = scale; }
    // World scale on x and y, the product of the scales up the hierarchy.
    Vec2 lossyScale() const;

    GameObject* parent() const { return parent_; }
    void setParent(GameObject* parent, bool keepWorldPosition = false);
    std::size_t childCount() const { return children().size(); }
    GameObject* child(std::size_t index) const;
    GameObject* findChild(std::string_view name) const;
    const std::vector<GameObject*>& children() const;
    // The children made so far: the engine's own walks, which need no children that are yet to
    // be made (those are neither shown nor active).
    const std::vector<GameObject*>& madeChildren() const { return children_; }

    // The copies of this template object make their children only when they first show, or when
    // their children are asked for, so that a template with many looks shown one at a time is
    // cheap to copy. Nothing outside this object may refer to its children.
    void makeChildrenWhenShown() { childrenWhenShown_ = true; }

    template <class T, class... Args>
    T& add(Args&&... args) {
        return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    template <class T>
    T* get() const {
        if constexpr (requires(Component* c) { static_cast<T*>(c); }) {
            for (std::size_t i = 0; i < kinds_.size(); ++i)
                if (kindCastsTo<T>(kinds_[i], *components_[i])) return static_cast<T*>(components_[i].get());
            return nullptr;
        } else {
            for (const auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            return nullptr;
        }
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Scene& scene() const { return *scene_; }
    // Never reused within a run: a stable identity for the automation interface and replays.
    std::uint64_t serial() const { return serial_; }
    // Changes with every direct position change of this object or one above it, so physics
    // knows a script moved the object.
    std::uint64_t transformVersion() const;
    // Changes whenever a child comes, goes or is renamed, so lookups by name below this object
    // can keep what they found until then.
    std::uint64_t childrenStamp() const { return childrenStamp_; }

private:
    friend class Scene;
    friend class ObjectRef;
    GameObject(Scene& scene, std::uint32_t slot, std::uint64_t serial, std::string name);
    Component& attach(std::unique_ptr<Component> component);
    void touchTransform();
    void refreshActiveInHierarchy();
    void showActiveToComponents();
    void makePendingChildren() const;
    void childrenChanged();

    Scene* scene_;
    std::uint32_t slot_;
    std::uint64_t serial_;
    std::string name_;
    std::string tag_;
    bool active_ = true;
    // This object's and all its parents' active flags, kept up to date for the many per-frame
    // checks.
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    std::uint64_t transformStamp_ = 0;
    std::uint64_t childrenStamp_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::uint32_t> kinds_;  // the components' kinds, side by side, for get()
    bool childrenWhenShown_ = false;
    bool isTemplate_ = false;  // copied by Scene::instantiate, so it stays as built
    // Children still to be made, and the first of the serials kept for them, so that they get
    // the serials they would have had if made with the object.
    mutable std::shared_ptr<const Blueprint> pendingChildren_;
    std::uint64_t pendingSerial_ = 0;
};

template <class T>
T* Ref<T>::get() const {
    GameObject* o = object_.get();
    return o ? o->template get<T>() : nullptr;
}

}  // namespace platform
