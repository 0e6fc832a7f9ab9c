#include "app/Launch.h"

namespace swarm {

SessionConfig sessionConfigOf(const Options& options, std::uint64_t seed) {
    SessionConfig config;
    config.seed = options.seed.value_or(seed);
    config.prefsDir = options.prefsDir;
    config.firstScene = options.scene;
    return config;
}

bool startRecording(const Options& options, Session& session, std::unique_ptr<ReplayRecorder>& recorder, std::string& error) {
    recorder.reset();
    if (options.record.empty()) return true;
    recorder = ReplayRecorder::open(options.record, replayStartOf(session, options.fixedDt, options.scene), error);
    return recorder != nullptr;
}

}  // namespace swarm
