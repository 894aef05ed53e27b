// Entering a finished game's score: the name dialog, then saving, with a
// warning that offers to try again while the file cannot be written.
#include "dialogs/BestScores.h"

#include <string>
#include <system_error>

#include "dialogs/fGetName.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

TBestScores::TBestScores(const Parts& parts)
    : folder_(parts.Folder),
      seed_(parts.SeedFolder),
      app_(parts.App),
      board_(TBestScoreBoard::Parts{.Atlas = parts.Atlas,
                                    .BoardImage = parts.BoardImage,
                                    .NameLabels = parts.NameLabels,
                                    .ApplyPalette = parts.ApplyPalette}) {}

std::filesystem::path TBestScores::SeedPath() const {
  return seed_.empty() ? std::filesystem::path() : seed_ / kBestScoreFileName;
}

void TBestScores::EnterBestScore(int32_t score, TFrm_YourName& nameDialog) {
  LoadBestScores();
  if (!BestScores.RankOf(score)) return;
  const TBestScoreTable loaded = BestScores;

  nameDialog.ShowModal();
  const std::string name = nameDialog.Txt_YourName.SjisText();

  // Letter keys are game keys again.
  if (app_) app_->CloseInputMethod();
  SaveBestScores(loaded, score, name);
}

void TBestScores::SaveBestScores(const TBestScoreTable& loaded, int32_t score,
                                 const std::string& sjisName) {
  for (;;) {
    // Another copy of the game may have saved while the name was typed: the
    // score is ranked into the file as it is now.
    BestScores = loaded;
    std::error_code why;
    const BestScoreEntry entry =
        EnterIntoBestScoreFile(FilePath(), SeedPath(), score, sjisName, BestScores, why);
    if (entry != BestScoreEntry::NotSaved) {
      // Also when the scores saved meanwhile left no room: the board shows
      // the ten that beat it.
      DrawBestScores();
      return;
    }
    // Cancelled, the entry stays in memory and shows at the next title
    // screen; the next entry reloads the file.
    if (!app_) return;
    const int answer = plat::MessageBox(*app_, kMsgCannotWriteBestScores, kBestScoreWarningCaption,
                                        plat::MsgButtons::CancelRetry, plat::MsgIcon::Warning);
    if (answer != plat::mrRetry) return;
  }
}
