#pragma once
// The push-notification service: the game registers with its identifier and asks the player's
// permission; a notification arriving while the game runs is shown as the game asked.
//
// The local back end keeps what it was told in the settings and shows notifications on the
// desktop, where the desktop has a notification service; where it has none it does nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Settings;

// How a notification arriving while the game is in front shows.
enum class PushDisplay { None, InAppAlert, Notification };
const char* toString(PushDisplay display);

struct PushNotification {
    std::string title;
    std::string body;
};

class PushService {
public:
    virtual ~PushService() = default;
    // The set-up, in this order: begin with the game's identifier at the service (and a sender
    // number where the service wants one), name the handler of a notification the player opened,
    // finish.
    virtual void beginSetUp(const std::string& appId, const std::string& senderNumber) = 0;
    virtual void handleNotificationOpened(std::function<void(const PushNotification&)> handler) = 0;
    virtual void finishSetUp() = 0;
    virtual void setInFocusDisplaying(PushDisplay display) = 0;
    virtual void promptForPermission(std::function<void(bool accepted)> answer) = 0;
};

// Shows a notification on the desktop; false when it could not.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual bool show(const PushNotification& notification) = 0;
};

// The desktop's notification service, reached through the program `notify-send` run with the
// notification's texts as plain arguments (never through a shell). Null without a session bus
// or the program.
std::unique_ptr<DesktopNotifier> findDesktopNotifier();
// The same through the program at `path`.
std::unique_ptr<DesktopNotifier> notifySendAt(std::string path);

class LocalPushService final : public PushService {
public:
    // The settings it keeps.
    static constexpr const char* kAppIdSetting = "pushRegisteredAppId";
    static constexpr const char* kDisplaySetting = "pushDisplay";
    static constexpr const char* kPermissionSetting = "pushPermission";  // "granted" or "denied"

    // `desktop` may be null: there is nowhere to show notifications then.
    LocalPushService(Settings& settings, std::unique_ptr<DesktopNotifier> desktop);

    void beginSetUp(const std::string& appId, const std::string& senderNumber) override;
    void handleNotificationOpened(std::function<void(const PushNotification&)> handler) override;
    void finishSetUp() override;
    void setInFocusDisplaying(PushDisplay display) override;
    // A player who has answered once is not asked again: the settings keep the answer, which the
    // player may change there. The first time a desktop player is taken to accept.
    void promptForPermission(std::function<void(bool accepted)> answer) override;

    // A notification reaching the game from the service's side. Says how it was shown:
    // "desktop", or why not ("not set up", "not permitted", "not shown in front", "no desktop
    // service", "desktop refused").
    std::string receive(const PushNotification& notification);

private:
    Settings& settings_;
    std::unique_ptr<DesktopNotifier> desktop_;
    std::string appId_;
    bool setUp_ = false;
    PushDisplay display_ = PushDisplay::InAppAlert;
    std::function<void(const PushNotification&)> opened_;
};

}  // namespace platform
