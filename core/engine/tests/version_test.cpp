/*
 * Checks that the version the engine reports equals both the build's configured version and a
 * literal.
 */
#include "quillmoth/engine/version.hpp"

#include <gtest/gtest.h>

#include "quillmoth/build_config.hpp"

namespace quillmoth::engine {
namespace {

TEST(CoreVersion, IsTheVersionOfTheBuild) {
    EXPECT_EQ(core_version(), build_config::kVersion);
    EXPECT_EQ(core_version(), "0.1.5");
}

}  // namespace
}  // namespace quillmoth::engine
