#include "quillmoth/oauth/pkce_store.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace quillmoth::oauth {
namespace {

using quillmoth::testing::read_text;
using quillmoth::testing::TempDir;
using quillmoth::testing::write_text;

struct LoadCase {
    std::string stored;
    std::optional<std::string> loaded;
};

TEST(PkceStore, LoadsOnlyAValidVerifierWithoutSurroundingWhiteSpace) {
    const std::string v43 = std::string(40, 'a') + "-._";
    const std::string v128(128, '~');
    const LoadCase cases[] = {
        {"  " + v43 + "\n", v43},
        {"\t" + v128 + "\r\n", v128},
        {std::string(42, 'a'), std::nullopt},
        {std::string(129, 'a'), std::nullopt},
        {std::string(42, 'a') + "+", std::nullopt},
        {std::string(42, 'a') + "/", std::nullopt},
        {std::string(20, 'a') + " " + std::string(23, 'a'), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, loaded] : cases) {
        TempDir root;
        const app_data::FixedPathService paths(root.path() / "app");
        write_text(root.path() / "app" / "oauth-pkce.json", stored);
        EXPECT_EQ(load_oauth_pkce(paths), loaded) << '"' << stored << '"';
        // An invalid verifier stays until cleared.
        EXPECT_TRUE(std::filesystem::exists(root.path() / "app" / "oauth-pkce.json"));
    }
}

TEST(PkceStore, SavesTheTextUnchangedAndClearsIdempotently) {
    TempDir root;
    const app_data::FixedPathService paths(root.path() / "nested" / "app");
    EXPECT_EQ(load_oauth_pkce(paths), std::nullopt);
    save_oauth_pkce(paths, " not validated ");
    EXPECT_EQ(read_text(root.path() / "nested" / "app" / "oauth-pkce.json"), " not validated ");
    // A sign-in secret: no other user of the machine may read it.
    EXPECT_EQ(
        std::filesystem::status(root.path() / "nested" / "app" / "oauth-pkce.json").permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    clear_oauth_pkce(paths);
    clear_oauth_pkce(paths);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "nested" / "app" / "oauth-pkce.json"));
}

}  // namespace
}  // namespace quillmoth::oauth
