// Test entry: installs the platform named by --platform=NAME (headless by default) first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KELDialogs.h"
#include "data/Drivers.h"
#include "host/platform/Platform.h"
#include "platforms/Select.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string platform = "headless";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--platform=", 11) == 0) platform = argv[i] + 11;
  kel::platforms::Install(platform);
  kel::RegisterKELClasses();
  kel::data::InstallDrivers();
  const int status = RUN_ALL_TESTS();
  // Take the platform down while the process is whole, not among the static destructors.
  kel::InstallPlatform(nullptr);
  return status;
}
