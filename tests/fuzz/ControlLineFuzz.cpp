// The automation interface's line handler: whatever a line holds, exactly one reply line, a JSON
// object with "ok". Each line of an input is one command. Loading a game takes longer than most
// commands, so one game serves many inputs and a fresh one comes every kInputsPerGame: a finding
// may need the inputs run just before it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/Control.h"
#include "app/GameRun.h"
#include "tests/BotGame.h"

namespace {

void expectOneJsonLine(const std::string& reply) {
    const swarm::Json parsed = swarm::Json::parse(reply, nullptr, false);
    if (reply.find('\n') != std::string::npos || !parsed.is_object() || !parsed.contains("ok") ||
        !parsed["ok"].is_boolean())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kInputsPerGame = 100;
    static const std::filesystem::path prefs = swarm::test::freshPrefsDir();
    static std::unique_ptr<swarm::GameRun> run;
    static std::unique_ptr<swarm::Control> control;
    static int inputs = 0;
    if (inputs++ % kInputsPerGame == 0) {
        control.reset();
        run = std::make_unique<swarm::GameRun>(swarm::test::freshSession(1, prefs));
        control = std::make_unique<swarm::Control>(*run);
        expectOneJsonLine(control->handle(R"({"cmd":"load","scene":"game"})"));
    }
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        expectOneJsonLine(control->handle(std::string(input.substr(0, end))));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return 0;
}
