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

struct Harness {
    std::filesystem::path prefs = swarm::test::freshPrefsDir();
    std::unique_ptr<swarm::GameRun> run;
    std::unique_ptr<swarm::Control> control;
    int inputs = 0;

    void freshGame() {
        control.reset();
        run = std::make_unique<swarm::GameRun>(swarm::test::freshSession(1, prefs));
        control = std::make_unique<swarm::Control>(*run);
        expectOneJsonLine(control->handle(R"({"cmd":"load","scene":"game"})"));
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

}  // namespace

// The first game makes every sound, which takes longer than the fuzzer lets an input take.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    harness().freshGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kInputsPerGame = 100;
    Harness& h = harness();
    if (++h.inputs % kInputsPerGame == 0) h.freshGame();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        expectOneJsonLine(h.control->handle(std::string(input.substr(0, end))));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return 0;
}
