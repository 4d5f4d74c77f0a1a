/*
 * Checks how parse_prefer turns the text of a Prefer header into two independent choices: what a
 * write returns and how rows are counted. A table gives both expected choices for every header
 * text, so a preference that disturbs the other is noticed. A second test covers the yes-or-no
 * questions asked of the parsed result.
 */
#include "quillmoth/backend/prefer.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quillmoth::backend {
namespace {

struct PreferCase {
    std::string_view header;
    PreferReturn returned;
    PreferCount count;
};

TEST(ParsePrefer, ReadsEachPreferenceOfTheHeader) {
    // The empty header shows the defaults, minimal and none, which also remain when nothing usable
    // is given. Blanks around commas and the equals sign are ignored, and unknown names are passed
    // over.
    const std::vector<PreferCase> cases{
        {"", PreferReturn::minimal, PreferCount::none},
        {"return=representation", PreferReturn::representation, PreferCount::none},
        {"return=minimal", PreferReturn::minimal, PreferCount::none},
        {"return=headers-only", PreferReturn::headers_only, PreferCount::none},
        {"count=exact", PreferReturn::minimal, PreferCount::exact},
        {"count=planned", PreferReturn::minimal, PreferCount::planned},
        {"count=estimated", PreferReturn::minimal, PreferCount::estimated},
        {"return=representation,count=exact", PreferReturn::representation, PreferCount::exact},
        {" count=exact ,  return = representation ", PreferReturn::representation,
         PreferCount::exact},
        {"missing=default,return=representation", PreferReturn::representation, PreferCount::none},
        // The last of a name wins; unknown values leave the earlier choice.
        {"return=representation,return=minimal", PreferReturn::minimal, PreferCount::none},
        {"return=representation,return=everything", PreferReturn::representation,
         PreferCount::none},
        // Only whole names and values count.
        {"return=representationx,count=exactly", PreferReturn::minimal, PreferCount::none},
        {"xreturn=representation", PreferReturn::minimal, PreferCount::none},
        {",,=,return,count=", PreferReturn::minimal, PreferCount::none},
    };
    for (const auto& c : cases) {
        const Prefer prefer = parse_prefer(c.header);
        EXPECT_EQ(prefer.returned, c.returned) << c.header;
        EXPECT_EQ(prefer.count, c.count) << c.header;
    }
}

// A headers-only answer is a kind of its own but still carries no rows, and planned and estimated
// count as much as exact does.
TEST(ParsePrefer, AnswersRowsOnlyForRepresentationAndCountsForEveryCountKind) {
    EXPECT_TRUE(parse_prefer("return=representation").representation());
    EXPECT_FALSE(parse_prefer("return=headers-only").representation());
    EXPECT_FALSE(parse_prefer("return=minimal").counts());
    for (const std::string_view kind : {"count=exact", "count=planned", "count=estimated"}) {
        EXPECT_TRUE(parse_prefer(kind).counts()) << kind;
    }
}

}  // namespace
}  // namespace quillmoth::backend
