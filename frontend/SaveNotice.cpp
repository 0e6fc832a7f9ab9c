#include "frontend/SaveNotice.h"

#include "scenes/Ui.h"

namespace swarm {

namespace {
const Color kNoticeRed{1.0f, 0.45f, 0.4f, 1};
}

void SaveNotice::onFrame() {
    Label* label = object().get<Label>();
    if (!label) return;
    const char* text = !engine().prefs().problem().empty()      ? "Scores cannot be saved"
                       : !engine().settings().problem().empty() ? "Settings cannot be saved"
                                                                : "";
    if (label->text != text) label->text = text;
}

void buildSaveNotice(Scene& scene, float fromFoot) {
    GameObject& notice = ui::widget(scene, "saveNotice", nullptr, ui::kBottom, {0, fromFoot}, {1000, 70});
    ui::label(notice, "", 44, kNoticeRed);
    notice.add<SaveNotice>();
}

}  // namespace swarm
