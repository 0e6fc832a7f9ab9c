/*
 * Shows notifications on the desktop by running an external program, and keeps the choices that
 * decide whether one may be shown. The service borrows the settings store, so that store must
 * outlive it, and owns the notifier, which may be null. Set-up has to begin with a non-empty id
 * and then finish, and permission has to be stored, before a notification gets through. Each one
 * received then passes a row of checks and ends as a child process, with a short text telling the
 * caller how far it got.
 */
#include "platform/Push.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/Settings.h"

extern char** environ;

namespace platform {

const char* toString(PushDisplay display) {
    switch (display) {
        case PushDisplay::None: return "none";
        case PushDisplay::InAppAlert: return "inAppAlert";
        case PushDisplay::Notification: return "notification";
    }
    return "?";
}

namespace {

class NotifySend final : public DesktopNotifier {
public:
    explicit NotifySend(std::string program) : program_(std::move(program)) {}
    NotifySend(const NotifySend&) = delete;
    NotifySend& operator=(const NotifySend&) = delete;
    ~NotifySend() override { reap(true); }

    bool show(const PushNotification& notification) override {
        reap(false);
        // "--" ends the options: a title that begins with a dash is still a title.
        std::vector<std::string> args = {program_, "--app-name=Spider Swarm", "--", notification.title,
                                         notification.body};
        // These pointers borrow the strings in args, so args must not change or go away before the
        // spawn returns. The list must end in a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        // Success means only that the child was started; its exit status is never looked at.
        if (posix_spawn(&child, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
        children_.push_back(child);
        return true;
    }

private:
    // The program answers at once; its exit is collected by the next notification or at the end.
    void reap(bool wait) {
        // With WNOHANG, waitpid gives 0 for a child still running, which stays listed. A collected
        // child gives its pid and an error gives -1, and both are dropped, so no pid is waited for
        // again after it may have been reused.
        std::erase_if(children_, [&](pid_t child) { return ::waitpid(child, nullptr, wait ? 0 : WNOHANG) != 0; });
    }

    std::string program_;
    std::vector<pid_t> children_;
};

std::string onPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view dirs = path;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // "/a::/b" yields "/a", an empty entry that is skipped, then "/b"; with no colon left, the
        // rest becomes empty and the loop ends.
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = (std::filesystem::path(dir) / program).string();
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace

std::unique_ptr<DesktopNotifier> notifySendAt(std::string path) { return std::make_unique<NotifySend>(std::move(path)); }

std::unique_ptr<DesktopNotifier> findDesktopNotifier() {
    // The desktop's notification service answers on the session bus.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    std::string program = onPath("notify-send");
    if (program.empty()) return nullptr;
    return notifySendAt(std::move(program));
}

LocalPushService::LocalPushService(Settings& settings, std::unique_ptr<DesktopNotifier> desktop)
    : settings_(settings), desktop_(std::move(desktop)) {}

void LocalPushService::beginSetUp(const std::string& appId, const std::string&) {
    appId_ = appId;
    setUp_ = false;
}

void LocalPushService::handleNotificationOpened(std::function<void(const PushNotification&)> handler) {
    opened_ = std::move(handler);
}

void LocalPushService::finishSetUp() {
    if (appId_.empty()) return;
    settings_.setText(kAppIdSetting, appId_);
    setUp_ = true;
}

void LocalPushService::setInFocusDisplaying(PushDisplay display) {
    display_ = display;
    settings_.setText(kDisplaySetting, toString(display));
}

void LocalPushService::promptForPermission(std::function<void(bool accepted)> answer) {
    // With nothing stored the answer is yes, and it is written down because receive() takes a
    // missing value as no permission. A stored "denied" stays denied.
    const bool accepted = settings_.text(kPermissionSetting, "granted") == "granted";
    settings_.setText(kPermissionSetting, accepted ? "granted" : "denied");
    if (answer) answer(accepted);
}

std::string LocalPushService::receive(const PushNotification& notification) {
    // The first check that fails names the result, so the order decides which reason is reported
    // when several apply.
    if (!setUp_) return "not set up";
    if (settings_.text(kPermissionSetting, "") != "granted") return "not permitted";
    if (display_ != PushDisplay::Notification) return "not shown in front";
    if (!desktop_) return "no desktop service";
    return desktop_->show(notification) ? "desktop" : "desktop refused";
}

}  // namespace platform
