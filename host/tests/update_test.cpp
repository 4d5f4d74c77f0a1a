/*
 * Checks the three steps of an update apart from each other: whether a signature fits the
 * downloaded bytes, whether a release feed offers something newer, and whether the program file is
 * replaced cleanly. The steps signal failure with UpdateError, while a feed that merely has
 * nothing to offer gives an empty result. Signatures are fixed texts made beforehand, so no secret
 * key is needed here, and the data must match kRelease to the byte, including its final newline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmoth/update/installer.hpp"
#include "quillmoth/update/minisign.hpp"
#include "quillmoth/update/release_feed.hpp"
#include "temp_dir.hpp"

namespace quillmoth::update {
namespace {

// Made with the minisign tool: key A (file and base64 of the file as configured), signatures of
// kRelease by key A (prehashed and legacy) and by another key B.
constexpr std::string_view kRelease = "quillmoth release 0.2.0\n";
constexpr std::string_view kKeyA =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREY0NkE0M0ZGQUI3QUZENgpSV1RXcjdmNlA2UkczMX"
    "ZsMkd2N3cxUWpuUVgvNm5NTDlxOVNvcE9kVHZSTmxQTFkrTWFydm9ZNAo=";
constexpr std::string_view kKeyALine = "RWTWr7f6P6RG31vl2Gv7w1QjnQX/6nML9q9SopOdTvRNlPLY+MarvoY4";
constexpr std::string_view kSignedByA =
    "untrusted comment: signature from minisign secret key\n"
    "RUTWr7f6P6RG3+AF8anUklnGIxvHsFmPkY+NloNtLpQ7u1Sykcyw9SuLAmxow5XB/"
    "+7MPtsC9h7oVZerLIpFRrU46tLuNj61zAo=\n"
    "trusted comment: quillmoth 0.2.0\n"
    "HydOclMwWF9D6eQIoKHQvyO/qNRZVBAxtTEKt2IOyRKzVUtGdwZaSCJVHZ2gyQtyWqGWrDyUW1JJS449K18UAw==\n";
constexpr std::string_view kLegacyByA =
    "untrusted comment: signature from minisign secret key\n"
    "RWTWr7f6P6RG3z+"
    "S4jTXEpSAi6p0tfHXuJRib4SSnYF3lJxF73duodMiqBCDuF4hB3TTfbVTsnkAQZHfDT44qNdkv7fRbhYLAwU=\n"
    "trusted comment: legacy\n"
    "fSlgLSy3uaJu+FBTQC3V58s0OMKqDmkeA7N5kZjsWFEm9Efd8jeesiETrhPJlPLsUg1iXSGc4yarUFf75H6tAA==\n";
constexpr std::string_view kSignedByB =
    "untrusted comment: signature from minisign secret key\n"
    "RURf+N2iZFzq0gsdlN9JfNZaRD767vBilpqFFQbZ5+nWkv0UDQwKs1xuvwWhmgDjD5MUTIrK1o2QeN+"
    "iSsjQUSvfQAPOpjHawQA=\n"
    "trusted comment: quillmoth 0.2.0\n"
    "RvMm2Z+4E5JHW/Ch9ISNSMVCk9I/N8ueOazaHlSazlD7Xts/NPnqF4KFvnRAHXl2ctQ24yaMhPBYocr3rkWwBg==\n";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Three bytes form a 24-bit number that is cut into four groups of 6 bits. A rest of one byte
// gives two characters and "==", a rest of two gives three and "=". For "M", which is 77, the
// groups are 19 and 16, so the result is "TQ==".
std::string base64_of(std::string_view text) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two bytes.
    for (; i + 2 < text.size(); i += 3) {
        // The cast to unsigned char keeps bytes above 127 from being sign-extended and spilling
        // ones over the neighbouring groups.
        const auto n = (static_cast<unsigned>(static_cast<unsigned char>(text[i])) << 16) |
                       (static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8) |
                       static_cast<unsigned char>(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    if (i < text.size()) {
        unsigned n = static_cast<unsigned>(static_cast<unsigned char>(text[i])) << 16;
        if (i + 1 < text.size())
            n |= static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns an empty string for an accepted signature and the message otherwise, so a table row can
// state either result as text. The key is parsed inside the try as well, which is how a missing
// key turns into a message.
std::string error_of(std::string_view data, std::string_view signature, std::string_view key) {
    try {
        verify_minisign(bytes_of(data), signature, parse_minisign_public_key(key));
        return "";
    } catch (const UpdateError& error) {
        return error.what();
    }
}

TEST(Minisign, AcceptsOnlyTheConfiguredKeysUntamperedSignatures) {
    std::string swapped_comment(kSignedByA);
    // 15 is the length of "quillmoth 0.2.0", and the new text is just as long. Only the trusted
    // comment changes, which minisign covers with a second signature, so the swap must be noticed
    // although the data still fits.
    swapped_comment.replace(swapped_comment.find("quillmoth 0.2.0"), 15, "quillmoth 9.9.9");
    struct Case {
        std::string_view name;
        std::string data;
        std::string signature;
        std::string_view key;
        std::string expected;
    };
    // Accepted are both signature formats, the signature as plain text or as base64, and the key
    // as a whole file or as its single line. A signature by another key has its own message, apart
    // from the one for altered data.
    const std::vector<Case> cases{
        {"prehashed", std::string(kRelease), std::string(kSignedByA), kKeyA, ""},
        {"legacy", std::string(kRelease), std::string(kLegacyByA), kKeyA, ""},
        {"signature as base64", std::string(kRelease), base64_of(kSignedByA), kKeyA, ""},
        {"key as its line", std::string(kRelease), std::string(kSignedByA), kKeyALine, ""},
        {"other key", std::string(kRelease), std::string(kSignedByB), kKeyA,
         "The update is signed with a different key."},
        {"changed data", "quillmoth release 0.2.1\n", std::string(kSignedByA), kKeyA,
         "The update's signature is not valid."},
        {"truncated data", std::string(kRelease.substr(0, 10)), std::string(kSignedByA), kKeyA,
         "The update's signature is not valid."},
        {"swapped trusted comment", std::string(kRelease), swapped_comment, kKeyA,
         "The update's signature is not valid."},
        {"not a signature", std::string(kRelease), "hello", kKeyA,
         "The update's signature is not valid base64."},
        {"no key", std::string(kRelease), std::string(kSignedByA), "",
         "No update public key is configured."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.data, c.signature, c.key), c.expected) << c.name;
    }
}

TEST(ReleaseFeed, OffersOnlyNewerReleasesForThisPlatformFromAllowedAddresses) {
    // Builds a feed with a single platform, linux-x86_64. The raw strings end just inside the
    // quotes, so version and address land between them unescaped and must not contain quotes
    // themselves.
    const auto feed = [](std::string_view version, std::string_view url) {
        return std::string(R"({"version":")") + std::string(version) +
               R"(","notes":"n","platforms":{"linux-x86_64":{"url":")" + std::string(url) +
               R"(","signature":"s"}}})";
    };
    const auto offered =
        newer_release(feed("0.2.0", "https://x.example/q"), "0.1.5", "linux-x86_64");
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->version, "0.2.0");
    EXPECT_EQ(offered->url, "https://x.example/q");
    // The same version is not newer, so the running release is not offered again.
    EXPECT_FALSE(newer_release(feed("0.1.5", "https://x/q"), "0.1.5", "linux-x86_64"));
    EXPECT_FALSE(newer_release(feed("0.1.4", "https://x/q"), "0.1.5", "linux-x86_64"));
    // The parts of a version compare as numbers: 10 is above 9, although "0.1.10" sorts before
    // "0.1.9" as text.
    EXPECT_TRUE(newer_release(feed("0.1.10", "https://x/q"), "0.1.9", "linux-x86_64"));
    // A leading v is accepted, and plain http is allowed for the loopback address.
    EXPECT_TRUE(newer_release(feed("v1.0.0", "http://127.0.0.1:9/q"), "0.1.5", "linux-x86_64"));
    // A feed without this platform is a normal answer with no offer, not an error.
    EXPECT_FALSE(newer_release(feed("0.2.0", "https://x/q"), "0.1.5", "linux-aarch64"));
    // Plain http to another host throws instead of giving an empty result, so it cannot be
    // mistaken for being up to date.
    EXPECT_THROW(
        (void)newer_release(feed("0.2.0", "http://evil.example/q"), "0.1.5", "linux-x86_64"),
        UpdateError);
    // Text that is no valid feed must throw as well, be it empty, of the wrong JSON type, lacking
    // members or an HTML page.
    for (const std::string_view bad : {"", "[]", "{}", R"({"version":"1.2"})",
                                       R"({"version":"2.0.0","platforms":[]})", "<html>"}) {
        EXPECT_THROW((void)newer_release(bad, "0.1.5", "linux-x86_64"), UpdateError) << bad;
    }
}

TEST(Installer, ReplacesTheProgramInOneStepAndLeavesItWholeOnFailure) {
    const quillmoth::testing::TempDir dir;
    const auto target = dir.path() / "quillmoth";
    quillmoth::testing::write_text(target, "old program");
    replace_executable(target, bytes_of("new program"));
    EXPECT_EQ(quillmoth::testing::read_text(target), "new program");
    // write_text creates the file without the execute bit, so the bit found here must have been
    // set by the replacement.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // A target that is a folder cannot be replaced: the update fails and nothing changes.
    std::filesystem::create_directories(dir.path() / "busy" / "inside");
    // The folder is not empty, and its content must still be there after the failed attempt.
    EXPECT_THROW(replace_executable(dir.path() / "busy", bytes_of("x")), UpdateError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "busy" / "inside"));
    // The iterator does not descend, so the two entries are the program and busy. A leftover from
    // the failed attempt would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace quillmoth::update
