#include "platform/web/PageStore.h"

#include <emscripten.h>

#include <array>
#include <map>
#include <string>

#include "platform/Prefs.h"

namespace platform::web {

namespace {
// clang-format off
EM_JS(void, pageStoreBringIn, (const char* name), { SwarmPage.store.bringIn(UTF8ToString(name)); });
// 1: kept, 0: not kept (the reason in `why`), 2: answered later.
EM_JS(int, pageStoreKeep, (const char* name, char* why, int capacity), {
    const answer = SwarmPage.store.keep(UTF8ToString(name));
    if (answer.why) stringToUTF8(answer.why, why, capacity);
    return answer.state;
});
// clang-format on

class PageKeeper final : public PrefsKeeper {
public:
    void attach(Prefs& prefs) override { stores_[prefs.file().filename().string()] = &prefs; }
    void detach(Prefs& prefs) override { stores_.erase(prefs.file().filename().string()); }
    void bringIn(const std::filesystem::path& file) override { pageStoreBringIn(file.filename().c_str()); }
    Answer keep(const std::filesystem::path& file, std::string& why) override {
        std::array<char, 512> reason{};
        const int state = pageStoreKeep(file.filename().c_str(), reason.data(), static_cast<int>(reason.size()));
        why = reason.data();
        return state == 1 ? Answer::Kept : state == 0 ? Answer::NotKept : Answer::Later;
    }

    Prefs* store(const char* name) {
        const auto it = stores_.find(name ? name : "");
        return it == stores_.end() ? nullptr : it->second;
    }
    void saveUnsaved() {
        for (const auto& [name, prefs] : stores_)
            if (prefs->unsaved()) prefs->save();
    }

private:
    std::map<std::string, Prefs*> stores_;
};

PageKeeper& keeper() {
    static PageKeeper keeper;
    return keeper;
}

}  // namespace

void keepPrefsInPage() { PrefsKeeper::use(&keeper()); }

}  // namespace platform::web

// The page's answers to a hand-over it took later: under its lock on the file, the file was kept,
// could not be, or was changed by another tab meanwhile, so the save runs again on that.
extern "C" EMSCRIPTEN_KEEPALIVE void swarmStoreKept(const char* name) {
    if (platform::Prefs* prefs = platform::web::keeper().store(name)) prefs->kept();
}
extern "C" EMSCRIPTEN_KEEPALIVE void swarmStoreNotKept(const char* name, const char* why) {
    if (platform::Prefs* prefs = platform::web::keeper().store(name)) prefs->notKept(why ? why : "");
}
extern "C" EMSCRIPTEN_KEEPALIVE void swarmStoreSaveAgain(const char* name) {
    if (platform::Prefs* prefs = platform::web::keeper().store(name)) prefs->save();
}
// The page goes to the background or away: what is not kept yet is tried once more.
extern "C" EMSCRIPTEN_KEEPALIVE void swarmStoreSaveUnsaved() { platform::web::keeper().saveUnsaved(); }
