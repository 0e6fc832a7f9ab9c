// The end of a game enters its score into the stored table and shows how it ranks.
#include "frontend/HighScoreTable.h"
#include "game/Starter.h"

namespace swarm {

void Starter::UpdateHighScore() {
    // The table keeps the whole number the player saw on the display.
    const std::int32_t gameScore = displayedScore(scoreBoardText ? scoreBoardText->text : std::string{});
    Label* firstLine = HighScoreMsgObjOne ? HighScoreMsgObjOne->get<Label>() : nullptr;
    Label* secondLine = HighScoreMsgObjTwo ? HighScoreMsgObjTwo->get<Label>() : nullptr;
    Prefs& prefs = engine().prefs();
    ScoreEntry entered = enterScore(HighScore::fromJson(prefs.getString(kHighScoreKey, kEmptyHighScoreText)), gameScore);
    if (firstLine) firstLine->text = entered.firstLine;
    if (secondLine) secondLine->text = entered.secondLine;
    prefs.setString(kHighScoreKey, entered.table.toJson());
    prefs.save();
}

}  // namespace swarm
