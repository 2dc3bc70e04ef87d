/*
 * Checks that the build left muldo in its output folder.
 */
#include <gtest/gtest.h>
#include <filesystem>

TEST(Build, MuldoIsBuiltIntoTheProgramFolder) {
  EXPECT_TRUE(std::filesystem::exists(std::string(TEST_BUILD_DIR) + "/muldo"));
}
