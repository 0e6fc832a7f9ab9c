/*
 * Replays a recording in a process of its own, so that a crash, an endless loop or a huge
 * allocation ends that process and not the server. verifyInChild is the server's half: it hands
 * the recording over as standard input, starts the executable, collects its output from a pipe and
 * turns whatever happened into a Decision. verifyOne is the child's half: it limits itself first,
 * then reads the recording and prints the verdict as one line of JSON. The two must agree on that
 * line and on exit status 0 for success.
 */
#include "board/VerifyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <vector>

#include "app/Verify.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define SWARM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWARM_ADDRESS_SANITIZER 1
#endif
#endif

namespace swarm::board {

namespace {

// A verdict is a line of a few hundred bytes; more is not one.
constexpr std::size_t kLongestVerdict = 64 * 1024;

// A write may take only part of the data, so the rest is offered again until none is left.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A folder for the child's temporary files, gone with the child however it ends.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "spider-swarm-verify-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's. If it fails, path stays empty and the
        // destructor removes nothing.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

Decision crashed(const std::string& what) { return Decision::rejected(kCrashed, "the replay " + what); }

}  // namespace

Decision verifyInChild(const std::string& executable, std::string_view text, std::int64_t submittedAt,
                       const VerifyLimits& limits, const std::atomic<bool>& stop, const std::function<void()>& waiting) {
    // A file in memory takes the whole recording before the child exists, so the parent never has
    // to feed a pipe while reading another. The child shares its offset, hence the seek back to
    // the start.
    const int input = ::memfd_create("recording", MFD_CLOEXEC);
    if (input < 0 || !writeAll(input, text) || ::lseek(input, 0, SEEK_SET) != 0) {
        if (input >= 0) ::close(input);
        return crashed("could not be handed its recording");
    }
    int out[2];
    // Close-on-exec keeps these ends out of children that other threads start at the same time; a
    // stray copy of the write end would hold back the end of the output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(input);
        return crashed("could not be started");
    }
    const ScratchFolder scratch;
    // Everything the child needs is made before it exists: after fork it may only call what a
    // signal handler may.
    const std::string seconds = std::to_string(limits.cpuSeconds);
    std::vector<char*> argv = {const_cast<char*>(executable.c_str()), const_cast<char*>("--verify-one"),
                               const_cast<char*>("--verify-seconds"), const_cast<char*>(seconds.c_str()), nullptr};
    std::vector<std::string> environment;
    // The old TMPDIR is left out, or the child would have two and could find the wrong one first.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 7) != "TMPDIR=") environment.emplace_back(*e);
    environment.push_back("TMPDIR=" + scratch.path);
    // Pointers are taken only once the list is complete, since adding a string may move the
    // others.
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the server died before prctl took effect, its death signal would never come; a
        // changed parent shows that.
        if (::getppid() != parent) ::_exit(127);
        // The copies on 0 and 1 do not inherit close-on-exec, so they outlast execve. Leaving with
        // 127 reaches the caller as "ended with status 127".
        if (::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(127);
        // Nothing of the server's (its sockets, its database) goes along.
        ::close_range(3, ~0u, 0);
        ::execve(executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input);
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return crashed("could not be started");
    }

    std::string reply;
    bool overran = false, flooded = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds());
    for (;;) {
        // A child killed because of stop reads as timed out further down, so the caller has to
        // look at stop before it uses the decision.
        if (stop || std::chrono::steady_clock::now() >= deadline) {
            overran = !stop;
            ::kill(child, SIGKILL);
            break;
        }
        waiting();
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 100 milliseconds, so stop, the deadline and the waiting callback get their
        // turn while the child is silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The output ends when the child's copies of the write end are closed, as the parent has
        // closed its own.
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.size() > kLongestVerdict) {
            flooded = true;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    // Each way out of the loop comes through here; a child not waited for would remain as a
    // zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Asked before the signal, because the parent's own SIGKILL would otherwise be taken for the
    // processor limit.
    if (flooded) return crashed("wrote more than a verdict");
    if (overran)
        return Decision::rejected(kTimedOut, "the replay took longer than " + std::to_string(limits.wallSeconds()) +
                                                 " seconds");
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return Decision::rejected(kTimedOut, "the replay took more than " + std::to_string(limits.cpuSeconds) +
                                                 " seconds of processor time");
    if (WIFSIGNALED(status)) return crashed("crashed (signal " + std::to_string(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return crashed("ended with status " + std::to_string(WEXITSTATUS(status)));
    // Parsing is told not to throw, so a broken line ends as a missing verdict.
    const Json line = Json::parse(reply, nullptr, false);
    const std::optional<Verdict> verdict = verdictFromJson(line);
    if (!verdict) return crashed("gave no verdict");
    // The time of submission is applied here and is not handed to the child.
    return decide(*verdict, submittedAt);
}

int verifyOne(const VerifyLimits& limits) {
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit noCore{0, 0};
    bool limited = ::setrlimit(RLIMIT_CPU, &cpuLimit) == 0 && ::setrlimit(RLIMIT_CORE, &noCore) == 0;
#ifndef SWARM_ADDRESS_SANITIZER
    // AddressSanitizer maps terabytes of shadow memory up front: its builds go without.
    const rlimit memory{limits.memoryBytes, limits.memoryBytes};
    limited = limited && ::setrlimit(RLIMIT_AS, &memory) == 0;
#endif
    // A replay without its limits is refused; the parent sees status 1.
    if (!limited) {
        std::cerr << "spider-swarm-board: cannot limit the replay's process\n";
        return 1;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // One byte more than a recording may have is enough to refuse it.
        if (text.size() > kLongestRecording) break;
    }
    try {
        // The endl flushes the line. An exception instead gives status 1, which the parent reports
        // as a crash and not as a verdict on the game.
        std::cout << toJson(verifyRecording(text)).dump() << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "spider-swarm-board: cannot replay here: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace swarm::board
