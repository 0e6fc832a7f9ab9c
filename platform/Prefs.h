#pragma once
// The preferences store: integers and strings kept as JSON in the per-user data folder.
// The player's settings live beside it in a store of their own.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Json.h"

namespace platform {

class Prefs {
public:
    // Reads `dir`/prefs.json. A file that cannot be read as a JSON object is set aside under
    // another name and the store starts empty: the game never stops on it.
    explicit Prefs(std::filesystem::path dir, std::string fileName = "prefs.json");

    int getInt(const std::string& key, int fallback = 0) const;
    void setInt(const std::string& key, int value);
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setString(const std::string& key, const std::string& value);
    bool has(const std::string& key) const { return data_.contains(key); }
    void remove(const std::string& key) { data_.erase(key); }
    const Json& all() const { return data_; }

    // Writes atomically: a crash at any moment leaves the old file or the new one, never a torn one.
    // Returns false (and keeps the values in memory) when the folder cannot be written.
    bool save();

    const std::filesystem::path& file() const { return file_; }
    // Where an unreadable file was set aside, if one was.
    const std::filesystem::path& setAside() const { return setAside_; }

    // Test hook: runs after the new contents are on disk and before they replace the old file.
    std::function<void()> beforeReplace;

    // The folder for the store: $SWARM_PREFS_DIR, else the per-user data folder.
    static std::filesystem::path defaultDir();

private:
    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::filesystem::path setAside_;
    Json data_ = Json::object();
};

}  // namespace platform
