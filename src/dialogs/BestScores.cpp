// Entering a finished game's score: the name dialog, then saving, with a
// warning that offers to try again while the file cannot be written.
#include "dialogs/BestScores.h"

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

std::filesystem::path TBestScores::ReadPath() const {
  std::error_code ec;
  if (seed_.empty() || std::filesystem::exists(std::filesystem::symlink_status(FilePath(), ec))) {
    return FilePath();
  }
  return seed_ / kBestScoreFileName;
}

void TBestScores::EnterBestScore(int32_t score, TFrm_YourName& nameDialog) {
  LoadBestScores();
  const std::optional<size_t> rank = BestScores.RankOf(score);
  if (!rank) return;

  nameDialog.ShowModal();
  BestScores.Insert(*rank, score, nameDialog.Txt_YourName.SjisText());

  // Letter keys are game keys again.
  if (app_) app_->CloseInputMethod();
  SaveBestScores();
}

void TBestScores::SaveBestScores() {
  for (;;) {
    if (!SaveBestScoreFile(FilePath(), BestScores)) {
      BestScores.SetMagic();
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
