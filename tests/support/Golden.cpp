/*
 * Compares a drawn picture with the PNG kept for its case, or writes that PNG when the environment
 * asks for it. An update returns before any comparison, so it cannot fail on a difference. On a
 * mismatch the drawn picture is saved in the system's temporary folder first, and then the cause
 * is reported.
 */
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/authoring/MediaConvert.h"
#include "support/Fixtures.h"

namespace golden {

namespace {

// Far more than any window or sheet a test draws (a demo pair's preview is
// 18 M pixels).
constexpr int64_t kMaxGoldenPixels = int64_t(1) << 25;

// A missing file and one the converter refuses both give nothing, so the caller reports them
// alike.
std::optional<plat::Bitmap> ReadGolden(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  try {
    return plat::Bitmap::FromBmp(
        plat::ConvertToStoredBmp(fixtures::ReadFile(path), kMaxGoldenPixels).Bmp);
  } catch (const plat::MediaError&) {
    return std::nullopt;
  }
}

bool Updating() {
  const char* v = std::getenv("PELMORA_UPDATE_GOLDEN");
  // Just the exact value 1 counts; with "true" or "yes" the pictures are compared as usual.
  return v != nullptr && std::string(v) == "1";
}

// The picture a failing case drew, for looking at beside the expected one.
std::filesystem::path KeepDrawn(const plat::Bitmap& picture, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pelmora-golden" / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  fixtures::WriteFile(path, plat::EncodePng(picture));
  return path;
}

}  // namespace

void ExpectMatches(const plat::Bitmap& picture, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(PELMORA_GOLDEN_DIR) / name / "expected.png";
  if (Updating()) {
    std::filesystem::create_directories(path.parent_path());
    fixtures::WriteFile(path, plat::EncodePng(picture));
    return;
  }
  const std::optional<plat::Bitmap> expected = ReadGolden(path);
  const bool sameSize =
      expected && expected->Width() == picture.Width() && expected->Height() == picture.Height();
  // The first difference is kept as an index counted row by row: 25 in a picture 10 wide is
  // reported as (5, 2).
  int first = -1, count = 0;
  // Pictures of unequal size skip the loop, which keeps the index within both pixel arrays.
  for (size_t i = 0; sameSize && i < picture.Pixels().size(); ++i) {
    if (picture.Pixels()[i] == expected->Pixels()[i]) continue;
    if (first < 0) first = int(i);
    ++count;
  }
  if (sameSize && count == 0) return;
  const std::filesystem::path drawn = KeepDrawn(picture, name);
  // A failed ASSERT returns from this function, so the size message below can read the expected
  // picture.
  ASSERT_TRUE(expected) << path << " is missing or unreadable; PELMORA_UPDATE_GOLDEN=1 writes it";
  ASSERT_TRUE(sameSize) << name << ": the picture is " << picture.Width() << " x "
                        << picture.Height() << ", the golden " << expected->Width() << " x "
                        << expected->Height() << "; drawn: " << drawn;
  ADD_FAILURE() << name << ": " << count << " pixels differ from " << path << ", the first at ("
                << first % picture.Width() << ", " << first / picture.Width()
                << "); drawn: " << drawn
                << "; PELMORA_UPDATE_GOLDEN=1 rewrites it when the change is intended";
}

}  // namespace golden
