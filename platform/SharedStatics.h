#pragma once
// Statics that behaviours share: counters, flags and limits that outlive scenes. Each is declared
// once, right after its owner's class, with
//
//     SWARM_SHARED_STATIC(Owner, field);   // state of one game: back to its start when a game starts
//     SWARM_SHARED_LASTING(Owner, field);  // state that outlives a game, which its owner resets
//     SWARM_SHARED_TUNING(Owner, field);   // a value the game is tuned to, which nothing writes
//
// A field whose name another owner's static has already is registered under a key of its own:
//
//     SWARM_SHARED_LASTING_AS(Owner, field, "Owner.field");
//
// and everything that looks at the game as a whole finds it here: the state hash, replays (which
// record the values a run started from and restore them), the automation interface's state reply
// (all but tuning), the start of a game, and tests that put every static back to its start.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/JsonFwd.h"

namespace platform {

class SharedStatics {
public:
    using Field = std::variant<bool*, std::int32_t*, float*>;
    using Value = std::variant<bool, std::int32_t, float>;
    enum class Role { Game, Lasting, Tuning };
    struct Entry {
        std::string key;  // the field's name, unique among the statics
        std::string owner;
        Field field;
        Role role;
        Value start;  // the value it had when the program started
        Json value() const;
        Json startValue() const;
    };

    static SharedStatics& all();

    // Refuses a key that is taken or reserved: the statics are looked up by it.
    void add(std::string owner, std::string key, Field field, Role role);
    // Keys a report puts beside the statics' own, which no static may take; refuses a key that a
    // static has already. Whichever registers first, the other is refused.
    void reserve(std::initializer_list<std::string_view> keys);
    // In key order, whatever order the program's files registered them in.
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* find(std::string_view key) const;

    // Every static by key; the state of play (all but tuning).
    Json values() const;
    // The same with the statics of one game at their start, as they are once a new game begins.
    Json valuesAsAGameBegins() const;
    Json stateOfPlay() const;
    Json startValues() const;
    // Whether `values` names only statics there are, each with a value of its type.
    bool check(const Json& values, std::string& error) const;
    // Sets the statics named in `values`, which check() has accepted.
    void restore(const Json& values);
    void resetToStart();
    // The statics of one game back to their start, as a new game begins.
    void resetForNewGame();

private:
    std::vector<Entry> entries_;
    std::vector<std::string> reserved_;
};

// Registers one static; made by the macros below.
struct SharedStatic {
    template <class T>
    SharedStatic(const char* owner, const char* key, T& field, SharedStatics::Role role) {
        SharedStatics::all().add(owner, key, &field, role);
    }
};

}  // namespace platform

#define SWARM_SHARED_KEYED(Owner, field, key, role) \
    inline const ::platform::SharedStatic sharedStatic_##Owner##_##field{#Owner, key, Owner::field, role}
#define SWARM_SHARED_AS(Owner, field, role) SWARM_SHARED_KEYED(Owner, field, #field, role)
#define SWARM_SHARED_STATIC(Owner, field) SWARM_SHARED_AS(Owner, field, ::platform::SharedStatics::Role::Game)
#define SWARM_SHARED_LASTING(Owner, field) SWARM_SHARED_AS(Owner, field, ::platform::SharedStatics::Role::Lasting)
#define SWARM_SHARED_TUNING(Owner, field) SWARM_SHARED_AS(Owner, field, ::platform::SharedStatics::Role::Tuning)
#define SWARM_SHARED_LASTING_AS(Owner, field, key) \
    SWARM_SHARED_KEYED(Owner, field, key, ::platform::SharedStatics::Role::Lasting)
