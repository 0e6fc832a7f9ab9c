// The push-notification service: what the menu's start-up leaves in the settings, and how an
// arriving notification is shown.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/Executable.h"
#include "tests/FrontEndFixture.h"

namespace swarm::test {
namespace {

using PushTest = FrontEndTest;

// Notes each argument it is run with, one a line, beside itself.
struct FakeNotifySend {
    // Members are initialised in the order of declaration, so dir must stay above program, whose
    // path is built from it.
    std::filesystem::path dir = freshPrefsDir();
    std::filesystem::path program = dir / "notify-send";
    FakeNotifySend() {
        std::filesystem::create_directories(dir);
        // The quoted "$@" keeps an argument with spaces whole, and $0.args puts the notes beside
        // the script. The temporary stream closes here, which matters because Linux refuses to
        // execute a file still open for writing.
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    ~FakeNotifySend() { std::filesystem::remove_all(dir); }
    std::string args() const { return readWhole(dir / "notify-send.args"); }
};

TEST_F(PushTest, TheMenusStartUpRegistersAndKeepsThePlayersAnswer) {
    // static_cast does not check the type, so this holds only as long as the test engine's push
    // service is a LocalPushService.
    platform::LocalPushService& push = static_cast<platform::LocalPushService&>(t.engine.push());
    EXPECT_EQ(push.receive({"Hi", "there"}), "not set up");
    load("menu");
    const Settings& settings = t.engine.settings();
    EXPECT_EQ(settings.text(platform::LocalPushService::kAppIdSetting, ""), "5f2c8e4a-9b1d-4c7e-a3f6-0d8b2e1c7a94");
    EXPECT_EQ(settings.text(platform::LocalPushService::kDisplaySetting, ""), "notification");
    EXPECT_EQ(settings.text(platform::LocalPushService::kPermissionSetting, ""), "granted");
    EXPECT_EQ(push.receive({"Hi", "there"}), "no desktop service");

    // Turned off in the settings, it stays off the next time the menu asks.
    ASSERT_TRUE(press("settings"));
    ASSERT_TRUE(press("notifications"));
    // Loading the menu again repeats its start-up request for permission, which must not turn the
    // stored "denied" back into "granted".
    load("menu");
    EXPECT_EQ(settings.text(platform::LocalPushService::kPermissionSetting, ""), "denied");
    // The same notification was refused above for want of a desktop service, so the missing
    // permission takes precedence over that.
    EXPECT_EQ(push.receive({"Hi", "there"}), "not permitted");
}

TEST(DesktopNotifier, GivesTheTextsToTheProgramAsTheyAreWithoutAShell) {
    FakeNotifySend fake;
    platform::Audio audio;
    platform::Device device;
    platform::Settings settings(fake.dir / "settings", audio, device);
    {
        // A service that is not set up turns notifications away, so both set-up steps and the
        // permission come before receive().
        platform::LocalPushService push(settings, platform::notifySendAt(fake.program.string()));
        push.beginSetUp("5f2c8e4a-9b1d-4c7e-a3f6-0d8b2e1c7a94", "");
        push.finishSetUp();
        push.setInFocusDisplaying(platform::PushDisplay::Notification);
        push.promptForPermission({});
        // Two traps in one title: the leading "-u" would be taken for an option if no "--" came
        // before it, and a shell would run the $(touch ...) and leave a file behind.
        const std::string title = "-u critical $(touch " + (fake.dir / "injected").string() + ")";
        EXPECT_EQ(push.receive({title, "spiders; `touch oops` 'and' \"more\""}), "desktop");
    }  // waits for the program
    EXPECT_EQ(fake.args(), "--app-name=Spider Swarm\n--\n-u critical $(touch " + (fake.dir / "injected").string() +
                               ")\nspiders; `touch oops` 'and' \"more\"\n");
    EXPECT_FALSE(std::filesystem::exists(fake.dir / "injected"));
}

TEST(DesktopNotifier, IsFoundOnlyWithASessionBusAndTheProgram) {
    FakeNotifySend fake;
    // The values are copied into strings because setenv() and unsetenv() may invalidate what
    // getenv() returned. After that busBefore tells only whether the variable was set.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* busBefore = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string bus = busBefore ? busBefore : "";
    // With the fake's folder as the whole PATH, a notify-send installed on the machine cannot
    // affect the result.
    setenv("PATH", fake.dir.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(platform::findDesktopNotifier(), nullptr);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere", 1);
    EXPECT_NE(platform::findDesktopNotifier(), nullptr);
    setenv("PATH", "/nowhere", 1);
    EXPECT_EQ(platform::findDesktopNotifier(), nullptr);
    // The environment belongs to the whole test process, so it is put back for later tests; a bus
    // address that was unset is unset again, not left empty.
    setenv("PATH", path.c_str(), 1);
    if (busBefore) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace swarm::test
