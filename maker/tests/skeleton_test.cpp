/*
 * Checks that tovik exists in the TEST_BUILD_DIR folder.
 */
#include <gtest/gtest.h>
#include <filesystem>

TEST(Build, TovikIsBuiltIntoTheProgramFolder) {
  EXPECT_TRUE(std::filesystem::exists(std::string(TEST_BUILD_DIR) + "/tovik"));
}
