// The tour runs every stop of the source tree's tour folder as scripted; on Qt it leaves a
// picture (a PNG) of the window before every step.
#include "apps/keldialogs/Tour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/platform/Platform.h"

namespace fs = std::filesystem;

// The tour runs on whichever platform the tests run on. Its standard output is captured so the
// test can search the transcript and print it with any failed expectation.
TEST(TourOnPlatform, RunsEveryStopAndTakesItsPictures) {
  const std::string platform = kel::CurrentPlatform().Name();
  // The process id in the folder name keeps test runs apart, and the folder is emptied first so
  // pictures left by an earlier run cannot pass the check.
  const fs::path shots = fs::temp_directory_path() / ("kel-tour-test-" + std::to_string(::getpid()));
  fs::remove_all(shots);
  ::testing::internal::CaptureStdout();
  const int rc = kel::app::RunTour({"--platform", platform, "--shots", shots.string(), "--stops", KEL_TOUR_DIR});
  const std::string transcript = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0) << transcript;
  EXPECT_NE(transcript.find("step click OK"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("call {\"call\":\"ShellAboutA\""), std::string::npos) << transcript;
  // Any "failed" in the transcript fails the test, whatever the exit code was.
  EXPECT_EQ(transcript.find("failed"), std::string::npos) << transcript;
  if (platform == "qt") {
    // If the picture was never written, the read fails and magic stays all zero bytes, so the
    // comparison with the PNG signature fails.
    const fs::path picture = shots / "60-stop-01.png";
    std::ifstream in(picture, std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << picture;
  } else {
    EXPECT_FALSE(fs::exists(shots / "60-stop-01.png"));
  }
  fs::remove_all(shots);
}

// One stop names a class that does not exist. The other has one OK click more than its dialog
// takes, which the transcript must report as left over.
TEST(TourOnPlatform, AStopThatCannotRunIsReportedAndCounted) {
  const fs::path stops = fs::temp_directory_path() / ("kel-tour-stops-" + std::to_string(::getpid()));
  fs::create_directories(stops);
  std::ofstream(stops / "10-bad.tour") << "title Unknown class\nclass TNoSuchDialog\nscript\nclick OK\n";
  std::ofstream(stops / "20-left.tour") << "class TKELShellAbout\nscript\nclick OK\nclick OK\n";
  ::testing::internal::CaptureStdout();
  const int rc = kel::app::RunTour(
      {"--platform", kel::CurrentPlatform().Name(), "--shots", (stops / "shots").string(), "--stops", stops.string()});
  const std::string transcript = ::testing::internal::GetCapturedStdout();
  // Exit code 1 and "0 of 2": neither stop counts as run as scripted, including the one whose
  // dialog did open.
  EXPECT_EQ(rc, 1);
  EXPECT_NE(transcript.find("no component class TNoSuchDialog"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("left over"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("0 of 2 stop(s) ran as scripted"), std::string::npos) << transcript;
  fs::remove_all(stops);
}
