#include "platform/Prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
// Another game holds the lock only while it writes a few hundred bytes.
constexpr auto kLongestLockWait = 2000ms;
constexpr auto kLockPoll = 10ms;

std::string systemReason() { return std::strerror(errno); }

// The store's file as it is on disk now.
struct StoredFile {
    enum class State { Absent, Readable, Damaged, Unreadable };
    State state = State::Absent;
    std::string text;
    Json values;
    std::string why;  // Unreadable: the system's reason
};

StoredFile readStored(const fs::path& file) {
    StoredFile out;
    // Not blocking: a pipe in the file's place must not hang the game.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.state = errno == ENOENT ? StoredFile::State::Absent : StoredFile::State::Unreadable;
        out.why = systemReason();
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        out.state = StoredFile::State::Unreadable;
        out.why = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a plain file";
        ::close(fd);
        return out;
    }
    char buffer[16384];
    while (out.text.size() <= Prefs::kLargestFile) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.state = StoredFile::State::Unreadable;
            out.why = systemReason();
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.state = StoredFile::State::Damaged;
    if (out.text.size() > Prefs::kLargestFile || !nestsNoDeeperThan(out.text, Prefs::kDeepestNesting)) return out;
    out.values = Json::parse(out.text, nullptr, false);
    if (!out.values.is_discarded() && out.values.is_object()) out.state = StoredFile::State::Readable;
    return out;
}

std::string cannotRead(const fs::path& file, const std::string& why) {
    return "cannot read " + file.string() + " (" + why + "), so it is left as it is";
}

// The lock every game sharing the folder takes around a save; the system lets go of it when
// its holder ends, however it ends.
class StoreLock {
public:
    explicit StoreLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            // A lock file made earlier locks as well read-only, where a new one cannot be made.
            why_ = systemReason();
            fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return;
            why_.clear();
        }
        for (auto waited = 0ms;; waited += kLockPoll) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                why_ = systemReason();
                return;
            }
            if (waited >= kLongestLockWait) {
                why_ = "another game kept " + file.string() + " locked";
                return;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return held_; }
    const std::string& why() const { return why_; }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string why_;
};

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts `text` in `target` by way of a temporary file, so `target` holds the old text or the
// new, never a mix. The folder still needs syncing for the rename to last.
bool replaceFile(const fs::path& target, const std::string& text, const std::function<void()>& beforeReplace,
                 std::string& why) {
    const fs::path temp = withSuffix(target, ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = systemReason();
        return false;
    }
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    if (!written) why = systemReason();
    if (::close(fd) != 0 && written) {
        written = false;
        why = systemReason();
    }
    if (written && beforeReplace) beforeReplace();
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
        written = false;
        why = systemReason();
    }
    if (!written) ::unlink(temp.c_str());
    return written;
}

bool syncFolder(const fs::path& dir, std::string& why) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced) why = systemReason();
    if (fd >= 0) ::close(fd);
    return synced;
}

fs::path freeName(const fs::path& base) {
    for (int n = 1;; ++n) {
        const fs::path candidate = withSuffix(base, ".unreadable-" + std::to_string(n));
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
    StoredFile stored = readStored(file_);
    if (stored.state == StoredFile::State::Damaged) {
        // Looked at again under the lock: a file another game has just written whole is not the
        // damaged one seen a moment ago.
        StoreLock lock(withSuffix(file_, ".lock"));
        if (lock.held()) stored = readStored(file_);
        if (stored.state == StoredFile::State::Damaged) setDamagedAside();
    }
    if (stored.state == StoredFile::State::Readable) data_ = std::move(stored.values);
    if (stored.state == StoredFile::State::Unreadable) problem_ = cannotRead(file_, stored.why);
}

int Prefs::getInt(const std::string& key, int fallback) const {
    auto it = data_.find(key);
    return it != data_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

void Prefs::setInt(const std::string& key, int value) {
    change([key, value](Json& values) {
        values[key] = value;
        return false;
    });
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
    auto it = data_.find(key);
    return it != data_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void Prefs::setString(const std::string& key, const std::string& value) {
    change([key, value](Json& values) {
        values[key] = value;
        return false;
    });
}

void Prefs::remove(const std::string& key) {
    change([key](Json& values) {
        values.erase(key);
        return false;
    });
}

void Prefs::change(Change c) {
    c(data_);
    pending_.push_back(std::move(c));
}

bool Prefs::save() {
    const bool saved = trySave();
    if (!saved) ++failedSaves_;
    return saved;
}

bool Prefs::fail(std::string why) {
    problem_ = std::move(why);
    return false;
}

bool Prefs::trySave() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) return fail("cannot save in " + dir_.string() + ": " + ec.message());
    const fs::path lockFile = withSuffix(file_, ".lock");
    const StoreLock lock(lockFile);
    if (!lock.held()) return fail("cannot save in " + dir_.string() + ": " + lock.why());
    StoredFile disk = readStored(file_);
    if (disk.state == StoredFile::State::Unreadable) return fail(cannotRead(file_, disk.why));
    Json values = disk.state == StoredFile::State::Readable ? std::move(disk.values) : Json::object();
    bool dropped = false;
    for (const Change& c : pending_) dropped = c(values) || dropped;
    // What this game shows from now on: the file as another game may have left it, with this
    // game's changes, whether or not they reach the disk this time.
    data_ = values;
    if (disk.state == StoredFile::State::Damaged && !setDamagedAside()) return false;
    if (dropped && disk.state == StoredFile::State::Readable && !copyAside(disk.text)) return false;
    std::string why;
    if (!replaceFile(file_, values.dump(-1, ' ', false, Json::error_handler_t::replace), beforeReplace, why))
        return fail("cannot save " + file_.string() + ": " + why);
    pending_.clear();
    // The changes are in the file now: a later save writes it again, it does not apply them twice.
    if (!syncFolder(dir_, why)) return fail("saved " + file_.string() + ", but its folder could not be synced: " + why);
    problem_.clear();
    return true;
}

bool Prefs::setDamagedAside() {
    const fs::path aside = freeName(file_);
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) return fail("cannot set the damaged " + file_.string() + " aside: " + ec.message());
    setAside_ = aside;
    return true;
}

bool Prefs::copyAside(const std::string& text) {
    const fs::path aside = freeName(file_);
    std::string why;
    if (!replaceFile(aside, text, {}, why)) return fail("cannot keep a copy of " + file_.string() + " aside: " + why);
    setAside_ = aside;
    return true;
}

bool Prefs::checkWritable() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string why = ec.message();
    bool writable = !ec;
    if (writable) {
        const fs::path probe = withSuffix(file_, ".probe");
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        writable = fd >= 0 && writeAll(fd, "ok") && ::fsync(fd) == 0;
        if (!writable) why = systemReason();
        if (fd >= 0) ::close(fd);
        ::unlink(probe.c_str());
    }
    if (!writable) problem_ = "cannot save in " + dir_.string() + ": " + why;
    return writable;
}

}  // namespace platform
