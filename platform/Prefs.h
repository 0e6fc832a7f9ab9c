#pragma once
// The preferences store: integers and strings kept as JSON in the per-user data folder.
// The player's settings live beside it in a store of their own.
//
// Several games may share the folder. A save takes the lock on the store's lock file
// (FILE.lock), reads the file as it is on disk, applies this game's changes since its last save
// to what it read, and writes the result back (write, fsync, rename, fsync the folder), so no
// game's values overwrite another's.
//
// A file holding more than kLargestFile bytes, nesting deeper than kDeepestNesting or not a
// JSON object is damaged: it is set aside as FILE.unreadable-N and the store starts empty. A file
// that exists but cannot be read (no rights, a read error) is not damage: it is left as it is,
// problem() says so and no save replaces it until it can be read again.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace platform {

class Prefs {
public:
    // Far beyond what the game writes (a few hundred bytes, one level of nesting).
    static constexpr std::size_t kLargestFile = 1 << 20;
    static constexpr int kDeepestNesting = 8;

    // A change whose result depends on the values it meets, such as a score entered into a
    // table. True when it dropped something of theirs that could not be read: the file is then
    // copied aside before it is replaced.
    using Change = std::function<bool(Json& values)>;

    explicit Prefs(std::filesystem::path dir, std::string fileName = "prefs.json");

    int getInt(const std::string& key, int fallback = 0) const;
    void setInt(const std::string& key, int value);
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setString(const std::string& key, const std::string& value);
    bool has(const std::string& key) const { return data_.contains(key); }
    void remove(const std::string& key);
    const Json& all() const { return data_; }

    // Applied to the values in memory at once, and to the values on disk at the next save that
    // succeeds; every save until then tries again.
    void change(Change change);

    // Writes atomically: a crash at any moment leaves the old file or the new one, never a torn
    // one. False, with the reason in problem(), when the values could not be put on disk; they
    // are kept in memory and the next save tries again.
    bool save();

    // Why the values cannot be kept now, with the file and the system's reason; empty while
    // they can. Set when the file cannot be read or a save fails, cleared by a save that works.
    const std::string& problem() const { return problem_; }
    // How many saves have failed in this run.
    int failedSaves() const { return failedSaves_; }
    // Creates the folder and writes a probe into it: false, with problem() set, when the store
    // could not be saved there.
    bool checkWritable();

    const std::filesystem::path& file() const { return file_; }
    // Where something unreadable was last set aside, if anything was.
    const std::filesystem::path& setAside() const { return setAside_; }

    // Test hook: runs after the new contents are on disk and before they replace the old file.
    std::function<void()> beforeReplace;

    // The folder for the store: $SWARM_PREFS_DIR, else the per-user data folder.
    static std::filesystem::path defaultDir();

private:
    bool trySave();
    bool fail(std::string why);
    bool setDamagedAside();
    bool copyAside(const std::string& text);

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::filesystem::path setAside_;
    Json data_ = Json::object();
    std::vector<Change> pending_;  // changes not yet on disk, in order
    std::string problem_;
    int failedSaves_ = 0;
};

}  // namespace platform
