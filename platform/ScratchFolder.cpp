#include "platform/ScratchFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The folders a signal's end removes; a handler may only look at what is set before it runs.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
Slot slots[8];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The folder and the files in it, with nothing but what a signal handler may call.
void removeFolder(const char* path) {
#ifdef __linux__
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char entries[4096];
        // Removing entries while listing them may skip some: list again until none is left.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(dir, 0, SEEK_SET);
            for (long n; (n = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0;) {
                for (long at = 0; at < n;) {
                    // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
                    unsigned short length = 0;
                    std::memcpy(&length, entries + at + 16, sizeof length);
                    const char* name = entries + at + 19;
                    const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
                    if (!dots && ::unlinkat(dir, name, 0) == 0) removed = true;
                    at += length;
                }
            }
        }
        ::close(dir);
    }
#endif
    ::rmdir(path);
}

void onEndingSignal(int signal) {
    for (Slot& slot : slots)
        if (slot.used.load()) removeFolder(slot.path);
    // Ended by the signal, as without this handler.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void handleEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kEndingSignals) {
            struct sigaction now {};
            // One the program was told to ignore stays ignored.
            if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
            struct sigaction handler {};
            handler.sa_handler = onEndingSignal;
            sigemptyset(&handler.sa_mask);
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

int takeSlot(const fs::path& path) {
    if (path.native().size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        Slot& slot = slots[i];
        if (slot.used.load()) continue;
        std::memcpy(slot.path, path.c_str(), path.native().size() + 1);
        slot.used.store(true);
        return i;
    }
    return -1;
}

}  // namespace

std::unique_ptr<ScratchFolder> ScratchFolder::make(const std::string& prefix, std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    const fs::path base = tmpdir && *tmpdir ? fs::path(tmpdir) : fs::path("/tmp");
    std::string name = (base / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) {
        error = "cannot make a scratch folder in " + base.string() + (tmpdir && *tmpdir ? " (TMPDIR)" : "") + ": " +
                std::strerror(errno);
        return nullptr;
    }
    handleEndingSignals();
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(name, takeSlot(name)));
}

ScratchFolder::~ScratchFolder() {
    if (slot_ >= 0) slots[slot_].used.store(false);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool ScratchFolder::write(const std::string& name, std::string_view text, std::string& error) const {
    const fs::path file = path_ / name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written) error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return written;
}

}  // namespace platform
