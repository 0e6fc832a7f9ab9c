#include "platform/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

namespace {
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path freeName(const fs::path& base) {
    for (int n = 1;; ++n) {
        fs::path candidate = base;
        candidate += ".unreadable-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}
}  // namespace

fs::path Prefs::defaultDir() {
    if (const char* dir = std::getenv("SWARM_PREFS_DIR"); dir && *dir) return dir;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "spider-swarm";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/spider-swarm";
    return fs::current_path() / "spider-swarm-data";
}

Prefs::Prefs(fs::path dir, std::string fileName) : dir_(std::move(dir)), file_(dir_ / fileName) {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (in && !parsed.is_discarded() && parsed.is_object()) {
        data_ = std::move(parsed);
        return;
    }
    // Keep the unreadable file for whoever wants to look at it, and start afresh.
    setAside_ = freeName(file_);
    fs::rename(file_, setAside_, ec);
    if (ec) setAside_.clear();
}

int Prefs::getInt(const std::string& key, int fallback) const {
    auto it = data_.find(key);
    return it != data_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

void Prefs::setInt(const std::string& key, int value) { data_[key] = value; }

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
    auto it = data_.find(key);
    return it != data_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void Prefs::setString(const std::string& key, const std::string& value) { data_[key] = value; }

bool Prefs::save() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    fs::path temp = file_;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, data_.dump()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        fs::remove(temp, ec);
        return false;
    }
    if (beforeReplace) beforeReplace();
    if (::rename(temp.c_str(), file_.c_str()) != 0) {
        fs::remove(temp, ec);
        return false;
    }
    syncFolder(dir_);
    return true;
}

}  // namespace platform
