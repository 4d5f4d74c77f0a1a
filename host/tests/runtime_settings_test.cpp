#include "quillmoth/desktop/runtime_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "quillmoth/desktop/web_address.hpp"

namespace quillmoth::desktop {
namespace {

struct AddressCase {
    std::string given;
    std::optional<std::string> accepted;
};

TEST(WebAddress, OnlyAbsoluteHttpAddressesWithoutExtrasAreAcceptedWithoutTrailingSlashes) {
    const std::string longest = "http://h/" + std::string(kMaxWebAddressLength - 9, 'a');
    const std::vector<AddressCase> cases{
        {"http://127.0.0.1:40123", "http://127.0.0.1:40123"},
        {"https://sketch.example.com", "https://sketch.example.com"},
        {"http://127.0.0.1:40123/", "http://127.0.0.1:40123"},
        {"https://example.com/api//", "https://example.com/api"},
        {"HTTPS://Example.com/Base", "https://Example.com/Base"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"http://example.com/a%20b", "http://example.com/a%20b"},
        {longest, longest},
        {longest + "b", std::nullopt},
        {"", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"127.0.0.1:54321", std::nullopt},
        {"http:/example.com", std::nullopt},
        {"http://", std::nullopt},
        {"http:///path", std::nullopt},
        {" http://example.com", std::nullopt},
        {"http://example.com\n", std::nullopt},
        {"http://exa mple.com", std::nullopt},
        {"http://example.com\t/", std::nullopt},
        {std::string("http://example.com\0x", 20), std::nullopt},
        {"http://example.com/\x7f", std::nullopt},
        {"http://example.com/\"};alert(1);//", std::nullopt},
        {"http://example.com/</script><script>alert(1)</script>", std::nullopt},
        {"http://example.com/\xe2\x80\xa8", std::nullopt},
        {"http://example.com/a\\b", std::nullopt},
        {"http://example.com/%zz", std::nullopt},
        {"http://user:secret@example.com", std::nullopt},
        {"http://example.com/?q=1", std::nullopt},
        {"http://example.com/#top", std::nullopt},
        {"http://example.com:0", std::nullopt},
        {"http://example.com:65536", std::nullopt},
        {"http://example.com:", std::nullopt},
        {"http://:80", std::nullopt},
        {"http://[::1", std::nullopt},
        {"http://[]:80", std::nullopt},
        {"http://[::1]x", std::nullopt},
        {"http://ex[a]mple.com", std::nullopt},
    };
    for (const auto& [given, accepted] : cases) {
        EXPECT_EQ(normalized_web_address(given), accepted) << given;
    }
}

class FakeEnvironment {
  public:
    explicit FakeEnvironment(std::map<std::string, std::string> values)
        : values_(std::move(values)) {}
    [[nodiscard]] EnvironmentLookup lookup() const {
        return [this](const char* name) -> const char* {
            const auto found = values_.find(name);
            return found == values_.end() ? nullptr : found->second.c_str();
        };
    }

  private:
    std::map<std::string, std::string> values_;
};

const RuntimeSettings kBuilt{"http://127.0.0.1:54321", "http://127.0.0.1:54321"};

struct ChoiceCase {
    std::string name;
    std::map<std::string, std::string> environment;
    RuntimeSettings chosen;
    std::vector<std::string> refused_variables;
};

TEST(RuntimeSettings, WellFormedVariablesReplaceTheBuiltAddressesAndIllFormedOnesAreReported) {
    const std::vector<ChoiceCase> cases{
        {"nothing set", {}, kBuilt, {}},
        {"empty values",
         {{"QUILLMOTH_BACKEND_URL", ""}, {"QUILLMOTH_WEB_BASE_URL", ""}},
         kBuilt,
         {}},
        {"both set",
         {{"QUILLMOTH_BACKEND_URL", "http://127.0.0.1:40123/"},
          {"QUILLMOTH_WEB_BASE_URL", "https://sketch.example.com"}},
         {"http://127.0.0.1:40123", "https://sketch.example.com"},
         {}},
        {"only the backend",
         {{"QUILLMOTH_BACKEND_URL", "http://127.0.0.1:40123"}},
         {"http://127.0.0.1:40123", kBuilt.web_base_url},
         {}},
        {"a script address and a quote",
         {{"QUILLMOTH_BACKEND_URL", "javascript:alert(1)"},
          {"QUILLMOTH_WEB_BASE_URL", "http://x/\"</script>"}},
         kBuilt,
         {"QUILLMOTH_BACKEND_URL", "QUILLMOTH_WEB_BASE_URL"}},
        {"a line separator",
         {{"QUILLMOTH_WEB_BASE_URL", "http://x/\xe2\x80\xa8"},
          {"QUILLMOTH_BACKEND_URL", "http://127.0.0.1:40123"}},
         {"http://127.0.0.1:40123", kBuilt.web_base_url},
         {"QUILLMOTH_WEB_BASE_URL"}},
    };
    for (const auto& [name, environment, chosen, refused_variables] : cases) {
        const FakeEnvironment fake(environment);
        const auto choice = runtime_settings_from(kBuilt, fake.lookup());
        EXPECT_EQ(choice.settings, chosen) << name;
        ASSERT_EQ(choice.refusals.size(), refused_variables.size()) << name;
        for (std::size_t i = 0; i < refused_variables.size(); ++i) {
            EXPECT_EQ(choice.refusals[i].rfind(refused_variables[i] + " is refused", 0), 0U)
                << choice.refusals[i];
            // The refused value is never echoed: it may hold anything.
            const std::string& value = environment.at(refused_variables[i]);
            EXPECT_EQ(choice.refusals[i].find(value), std::string::npos) << choice.refusals[i];
        }
    }
}

TEST(RuntimeSettings, ScriptJsonIsAsciiWithoutMarkupAndReadsBackToTheSameValues) {
    for (const std::string& value :
         {std::string("http://127.0.0.1:40123"), std::string(R"(a"b\c'd)"),
          std::string("</script><script>alert(1)</script>"), std::string("<!-- a && b -->"),
          std::string("line\xe2\x80\xa8para\xe2\x80\xa9"), std::string("\n\r\t\x01"),
          std::string("caf\xc3\xa9 \xf0\x9f\x96\x8c"), std::string()}) {
        const Json original{{"backendUrl", value}};
        const std::string safe = script_safe_json(original);
        for (const char c : safe) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << safe;
            EXPECT_EQ(std::string_view("<>&").find(c), std::string_view::npos) << safe;
        }
        EXPECT_EQ(Json::parse(safe), original) << safe;
    }
    EXPECT_EQ(script_safe_json(Json{{"a", "</script>\xe2\x80\xa8"}}),
              R"({"a":"\u003c/script\u003e\u2028"})");
    // Bytes that are not UTF-8 cannot break out either.
    EXPECT_EQ(script_safe_json(Json("\xff<")), R"("\ufffd\u003c")");
}

TEST(RuntimeSettings, TheScriptSetsAReadOnlyGlobalFromTheEscapedSettings) {
    const RuntimeSettings settings{"http://127.0.0.1:40123", "http://x/</script>"};
    EXPECT_EQ(runtime_settings_script(settings),
              "Object.defineProperty(window, '__QUILLMOTH_RUNTIME_SETTINGS__', { value: "
              "Object.freeze({\"backendUrl\":\"http://127.0.0.1:40123\",\"webBaseUrl\":"
              "\"http://x/\\u003c/script\\u003e\"}) });\n");
}

}  // namespace
}  // namespace quillmoth::desktop
