#include "platform/SharedStatics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/Json.h"

namespace platform {

namespace {

template <class T>
bool fits(const Json& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<T>::max());
        if (!value.is_number_integer()) return false;
        const std::int64_t v = value.get<std::int64_t>();
        return v >= std::numeric_limits<T>::lowest() && v <= std::numeric_limits<T>::max();
    } else {
        return value.is_number() && std::isfinite(value.get<double>()) &&
               std::abs(value.get<double>()) <= std::numeric_limits<T>::max();
    }
}

}  // namespace

Json SharedStatics::Entry::value() const {
    return std::visit([](auto* f) { return Json(*f); }, field);
}

Json SharedStatics::Entry::startValue() const {
    return std::visit([](auto v) { return Json(v); }, start);
}

SharedStatics& SharedStatics::all() {
    static SharedStatics registry;
    return registry;
}

void SharedStatics::add(std::string owner, std::string key, Field field, Role role) {
    if (find(key)) throw std::logic_error("two shared statics are named " + key);
    if (std::find(reserved_.begin(), reserved_.end(), key) != reserved_.end())
        throw std::logic_error("a shared static may not be named " + key + ": the state reply has a field of that name");
    Entry entry{std::move(key), std::move(owner), field, role, Value{}};
    entry.start = std::visit([](auto* f) { return Value(*f); }, field);
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry.key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    entries_.insert(at, std::move(entry));
}

void SharedStatics::reserve(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (find(key))
            throw std::logic_error("a shared static is named " + std::string(key) +
                                   ": the state reply has a field of that name");
        reserved_.emplace_back(key);
    }
}

const SharedStatics::Entry* SharedStatics::find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

Json SharedStatics::values() const {
    Json out = Json::object();
    for (const Entry& e : entries_) out[e.key] = e.value();
    return out;
}

Json SharedStatics::valuesAsAGameBegins() const {
    Json out = Json::object();
    for (const Entry& e : entries_) out[e.key] = e.role == Role::Game ? e.startValue() : e.value();
    return out;
}

Json SharedStatics::stateOfPlay() const {
    Json out = Json::object();
    for (const Entry& e : entries_)
        if (e.role != Role::Tuning) out[e.key] = e.value();
    return out;
}

Json SharedStatics::startValues() const {
    Json out = Json::object();
    for (const Entry& e : entries_) out[e.key] = e.startValue();
    return out;
}

bool SharedStatics::check(const Json& values, std::string& error) const {
    if (!values.is_object()) {
        error = "the statics must be a JSON object";
        return false;
    }
    for (const auto& item : values.items()) {
        const std::string& key = item.key();
        const Json& value = item.value();
        const Entry* known = find(key);
        if (!known) {
            error = "unknown static \"" + key + "\"";
            return false;
        }
        const bool typed = std::visit([&](auto* f) { return fits<std::remove_pointer_t<decltype(f)>>(value); },
                                      known->field);
        if (!typed) {
            error = "static \"" + key + "\" has the wrong type";
            return false;
        }
    }
    return true;
}

void SharedStatics::restore(const Json& values) {
    for (const auto& item : values.items())
        if (const Entry* e = find(item.key())) {
            const Json& value = item.value();
            std::visit([&](auto* f) { *f = value.get<std::remove_pointer_t<decltype(f)>>(); }, e->field);
        }
}

void SharedStatics::resetToStart() { restore(startValues()); }

void SharedStatics::resetForNewGame() {
    for (const Entry& e : entries_)
        if (e.role == Role::Game)
            std::visit([&](auto* f) { *f = std::get<std::remove_pointer_t<decltype(f)>>(e.start); }, e.field);
}

}  // namespace platform
