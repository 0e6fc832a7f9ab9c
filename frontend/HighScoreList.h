#pragma once
#include <string>

#include "scenes/Engine.h"

namespace swarm {

// Lays the stored best scores out as rows, once, when the high-score screen is created.
class HighScoreList : public BehaviourOf<HighScoreList> {
public:
    static constexpr int kMaxRows = 7;

    // One row: children "position" and "score", each with a label, and "newest", shown on the
    // row of the score the last game entered.
    ObjectRef scoreTemplate;
    // The rows are made under it.
    ObjectRef scoreContainer;
    float templateHeight = 75;
    std::string font;
    Color color = Color::white();
    Color newestColor = Color::white();
    // Shown instead of the rows while the table is empty.
    ObjectRef emptyNotice;

    template <class Self, class Visit>
    static void publicFields(Self& s, Visit&& v) {
        v("scoreTemplate", s.scoreTemplate); v("scoreContainer", s.scoreContainer);
        v("templateHeight", s.templateHeight); v("font", s.font); v("color", s.color);
        v("newestColor", s.newestColor); v("emptyNotice", s.emptyNotice);
    }

    void onCreate() override;
};

}  // namespace swarm
