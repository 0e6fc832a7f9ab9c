/*
 * Builds the score rows from the preferences by copying a template row per entry and filling the
 * copy's labels by child name. Without a template or container it does nothing, and children a
 * template lacks are skipped.
 */
#include "frontend/HighScoreList.h"

#include "frontend/HighScoreTable.h"
#include "platform/Json.h"

namespace swarm {

void HighScoreList::onCreate() {
    if (!scoreTemplate || !scoreContainer) return;
    // Shown in stored order: the writer keeps the table descending.
    const Json& stored = engine().prefs().all();
    const HighScore table = storedHighScores(stored);
    const auto newest = stored.find(kNewestScoreKey);
    // Stored places start at 1, so 0, used when the key is missing or no integer, matches no row.
    const int newestRow = newest != stored.end() && newest->is_number_integer() ? newest->get<int>() : 0;
    if (emptyNotice) emptyNotice->setActive(table.highScores.empty());
    int row = 0;
    for (const HighScoreEntry& entry : table.highScores) {
        GameObject& copy = scene().copy(*scoreTemplate, scoreContainer.get());
        // Here row still counts from 0: at height 75 the third row sits at -150. It is then raised
        // to the place shown.
        if (auto* layout = copy.get<RectTransform>()) layout->anchoredPosition = {0, -(templateHeight * row)};
        ++row;
        const bool isNewest = row == newestRow;
        const std::pair<const char*, std::string> cells[] = {{"position", std::to_string(row)},
                                                             {"score", std::to_string(entry.score)}};
        for (const auto& [name, text] : cells) {
            GameObject* cell = copy.findChild(name);
            Label* label = cell ? cell->get<Label>() : nullptr;
            if (!label) continue;
            label->text = text;
            label->font = font;
            label->color = isNewest ? newestColor : color;
        }
        if (GameObject* tag = copy.findChild("newest")) tag->setActive(isNewest);
        if (row == kMaxRows) break;
    }
}

}  // namespace swarm
