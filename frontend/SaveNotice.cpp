#include "frontend/SaveNotice.h"

#include "scenes/Ui.h"

namespace swarm {

namespace {
const Color kNoticeRed{1.0f, 0.45f, 0.4f, 1};
}

void SaveNotice::onFrame() {
    Label* label = object().get<Label>();
    if (!label) return;
    const struct {
        const char* what;
        const char* cannotSave;
        Prefs& store;
    } stores[] = {{"scores", "Scores cannot be saved", engine().prefs()},
                  {"settings", "Settings cannot be saved", engine().settings().store()}};
    std::string text;
    for (const auto& [what, cannotSave, store] : stores) {
        if (text.empty() && !store.problem().empty()) text = cannotSave;
        if (const auto news = store.takeNews())
            setAside_ = std::string("The stored ") + what + " were damaged:\na copy is kept as " +
                        news->copy.filename().string();
    }
    if (!setAside_.empty()) text += (text.empty() ? "" : "\n") + setAside_;
    if (label->text != text) label->text = text;
}

void buildSaveNotice(Scene& scene, float fromFoot) {
    GameObject& notice = ui::widget(scene, "saveNotice", nullptr, ui::kBottom, {0, fromFoot}, {1000, 120});
    ui::label(notice, "", 44, kNoticeRed);
    notice.add<SaveNotice>();
}

}  // namespace swarm
