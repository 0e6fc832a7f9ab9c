#pragma once
// Runs the built game as a player's shell would, with a preferences folder of its own.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestEngine.h"

namespace swarm::test {

struct ExecutableRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `arguments` go to the shell as written; `input` is the program's standard input.
inline ExecutableRun runExecutable(const std::string& arguments, const std::string& input = "") {
    const std::filesystem::path dir = freshPrefsDir();
    std::filesystem::create_directories(dir / "prefs");
    std::ofstream(dir / "in") << input;
    const std::string command = std::string("'") + SWARM_EXECUTABLE + "' " + arguments + " --prefs '" +
                                (dir / "prefs").string() + "' < '" + (dir / "in").string() + "' > '" +
                                (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    ExecutableRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readWhole(dir / "out");
    run.err = readWhole(dir / "err");
    std::filesystem::remove_all(dir);
    return run;
}

}  // namespace swarm::test
