/*
 * Pins how loose JSON records become brush definitions and how definitions combine with toolbar
 * values into stroke settings. The definition tests go through a parse, normalise and write-back
 * round, so they cover reader and writer together. The settings tests check the ranges, rounding
 * and fallbacks applied when a size, opacity or hardness comes from the toolbar, from a record or
 * from a preset.
 */
#include "quillmoth/brush/brush_definition.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quillmoth/brush/brush_settings.hpp"

namespace qb = quillmoth::brush;
using qb::OrderedJson;

namespace {

// Runs the full round from text to written JSON, so an expectation can fail through either the
// reader or the writer.
OrderedJson normalized(const char* record) {
    return qb::brushDefinitionJson(qb::normalizeBrushDefinition(OrderedJson::parse(record)));
}

TEST(BrushDefinition, EmptyRecordIsExactlyTheDefaults) {
    const OrderedJson out = normalized("{}");
    // The count and the first and last keys pin the written layout: a field added to the output,
    // or moved to either end, has to be reflected here.
    EXPECT_EQ(out.size(), 101U);
    EXPECT_EQ(out.begin().key(), "tipShape");
    EXPECT_EQ((--out.end()).key(), "previewStrokeSize");
    EXPECT_EQ(out["spacing"], 0);
    EXPECT_EQ(out["rowSpacing"], 100);
    EXPECT_EQ(out["grainMode"], "texturized");
    EXPECT_EQ(out["grainOffsetJitter"], true);
    EXPECT_EQ(out["burntEdgesBlendMode"], "color-burn");
    EXPECT_EQ(out["grainTileBorderOverlap"], 50);
    EXPECT_EQ(qb::normalizeBrushDefinition(OrderedJson::object()), qb::BrushDefinition{});
    // Something that is not an object reads as an empty record.
    EXPECT_EQ(qb::normalizeBrushDefinition(OrderedJson::parse("[1,2]")), qb::BrushDefinition{});
}

// One row of the table: the record to read, the key to look up in the written result, and the
// value it must hold.
struct Case {
    const char* record;
    const char* key;
    OrderedJson expected;
};

class NormalisationTable : public ::testing::TestWithParam<Case> {};

TEST_P(NormalisationTable, ReadsAsStated) {
    const Case& c = GetParam();
    EXPECT_EQ(normalized(c.record)[c.key], c.expected) << c.record << " " << c.key;
}

// Each row isolates one rule. A lone stampRows of 3 moves to stampCount and leaves 1 row, but with
// stampCount present it stays 3. A single taperStart fills both taper starts, while explicit newer
// fields win over older ones. A grain brightness of exactly 50 reads as 0, yet 51 is kept. A
// minimum above its maximum raises the maximum, so 60 and 20 give 60. Unknown names fall back, a
// numeric string is not taken as a number, and a negative textureAmount passes unclamped.
INSTANTIATE_TEST_SUITE_P(
    OlderFieldsAndClamps, NormalisationTable,
    ::testing::Values(
        Case{R"({"stampRows":3})", "stampCount", 3}, Case{R"({"stampRows":3})", "stampRows", 1},
        Case{R"({"stampRows":3,"stampCount":1})", "stampRows", 3},
        Case{R"({"stampRows":2.6})", "stampCount", 3},
        Case{R"({"followStroke":true})", "shapeRotation", 100},
        Case{R"({"followStroke":false})", "shapeRotation", 0},
        Case{R"({"followStroke":true,"shapeRotation":-40})", "shapeRotation", -40},
        Case{R"({"taperStart":30})", "pressureTaperStart", 30},
        Case{R"({"taperStart":30})", "nonPressureTaperStart", 30},
        Case{R"({"taperStart":30})", "pressureTaperSize", 100},
        Case{R"({"taperStart":30})", "nonPressureTaperSize", 0},
        Case{R"({"taperStart":30})", "nonPressureTaperOpacity", 0},
        Case{R"({"taperStart":30})", "pressureTaperOpacity", 0},
        Case{R"({"taperStart":30})", "pressureTaperEnd", 0},
        Case{R"({"taperEnd":20,"nonPressureTaperEnd":5})", "nonPressureTaperEnd", 5},
        Case{R"({"grainTextureMode":"static"})", "grainMode", "texturized"},
        Case{R"({"grainTextureMode":"moving"})", "grainMode", "moving"},
        Case{R"({"grainMode":"smooth"})", "grainMode", "texturized"},
        Case{R"({"grainBrightness":50})", "grainBrightness", 0},
        Case{R"({"grainContrast":50})", "grainContrast", 0},
        Case{R"({"grainBrightness":51})", "grainBrightness", 51},
        Case{R"({"renderMode":"intense"})", "renderMode", "intense-glaze"},
        Case{R"({"renderMode":"glazed"})", "renderMode", "light-glaze"},
        Case{R"({"renderMode":"blended"})", "renderMode", "uniform-glaze"},
        Case{R"({"renderMode":"wild"})", "renderMode", "uniform-glaze"},
        Case{R"({"renderMode":"heavy-glaze"})", "renderMode", "heavy-glaze"},
        Case{R"({"blendMode":"plus"})", "blendMode", "normal"},
        Case{R"({"blendMode":"hard-mix"})", "blendMode", "hard-mix"},
        Case{R"({"burntEdgesBlendMode":"xor"})", "burntEdgesBlendMode", "color-burn"},
        Case{R"({"minSize":60,"maxSize":20})", "maxSize", 60},
        Case{R"({"minOpacity":70,"maxOpacity":10})", "maxOpacity", 70},
        Case{R"({"flow":0})", "flow", 1}, Case{R"({"hardness":0})", "hardness", 1},
        Case{R"({"stampCount":40})", "stampCount", 20}, Case{R"({"stampRows":0})", "stampRows", 1},
        Case{R"({"spacing":1000})", "spacing", 400}, Case{R"({"scatter":250})", "scatter", 250},
        Case{R"({"textureAmount":-5})", "textureAmount", -5},
        Case{R"({"tipShape":"custom"})", "tipShape", "round"},
        Case{R"({"tipShape":"star"})", "tipShape", "star"},
        Case{R"({"taperLivePreview":0})", "taperLivePreview", true},
        Case{R"({"taperLivePreview":false})", "taperLivePreview", false},
        Case{R"({"useStampPreview":1})", "useStampPreview", true},
        Case{R"({"luminanceBlending":""})", "luminanceBlending", false},
        Case{R"({"spacing":"12"})", "spacing", 0}, Case{R"({"jitter":12.5})", "jitter", 12.5}));

// The older keys followStroke and taperStart count as unknown here: they are translated into newer
// fields and also written back.
TEST(BrushDefinition, UnknownKeysSurviveARoundTripInOrder) {
    const OrderedJson record = OrderedJson::parse(
        R"({"zeta":{"a":[1,2]},"spacing":30,"followStroke":true,"alpha":"x","taperStart":10})");
    const OrderedJson out = qb::brushDefinitionJson(qb::normalizeBrushDefinition(record));
    std::string unknown;
    // Walks the output in its written order and keeps just the four keys of interest, so the
    // joined string checks order as well as presence.
    for (const auto& [key, value] : out.items()) {
        if (key == "zeta" || key == "alpha" || key == "followStroke" || key == "taperStart") {
            unknown += key + ",";
        }
    }
    EXPECT_EQ(unknown, "zeta,followStroke,alpha,taperStart,");
    EXPECT_EQ(out["zeta"], record["zeta"]);
    EXPECT_EQ(out["alpha"], "x");
}

// Older keys survive the first pass, so the second one meets them beside the fields they produced.
// A stampRows of 4.4 becomes stampCount 4 with 1 row; reading that again must not move the 1 into
// stampCount.
TEST(BrushDefinition, NormalisationIsIdempotent) {
    const char* records[] = {
        "{}", R"({"stampRows":4.4,"followStroke":true,"taperEnd":40,"grainTextureMode":"static"})",
        R"({"minSize":80,"maxSize":10,"grainContrast":50,"renderMode":"glazed","x":1})",
        R"({"flow":-3,"stampCount":0.4,"blendMode":"add","spacing":12.345})"};
    for (const char* r : records) {
        const qb::BrushDefinition once = qb::normalizeBrushDefinition(OrderedJson::parse(r));
        const OrderedJson written = qb::brushDefinitionJson(once);
        EXPECT_EQ(qb::normalizeBrushDefinition(written), once) << r;
        // Comparing the dumped text also catches a change in key order or number format.
        EXPECT_EQ(qb::brushDefinitionJson(qb::normalizeBrushDefinition(written)).dump(),
                  written.dump())
            << r;
    }
}

TEST(BrushDefinition, StoredRecordsLoseTheToolValues) {
    const OrderedJson record = OrderedJson::parse(
        R"({"size":40,"hardness":30,"opacity":50,"color":"#ff0000","taperInput":"pressure","spacing":5})");
    // The stored reader ignores the record's hardness of 30 and yields 100, and it drops size,
    // color and taperInput, while spacing is a brush property and stays.
    const OrderedJson out = qb::brushDefinitionJson(qb::normalizeStoredDefinition(record));
    EXPECT_EQ(out["hardness"], 100);
    EXPECT_FALSE(out.contains("size"));
    EXPECT_FALSE(out.contains("color"));
    EXPECT_FALSE(out.contains("taperInput"));
    EXPECT_EQ(out["spacing"], 5);
    // The plain reader keeps them as unknown keys (hardness is a definition field).
    const OrderedJson kept = qb::brushDefinitionJson(qb::normalizeBrushDefinition(record));
    EXPECT_EQ(kept["size"], 40);
    EXPECT_EQ(kept["hardness"], 30);
}

TEST(BrushSettings, RangeMappings) {
    qb::BrushDefinition d;
    d.minSize = 20;
    d.maxSize = 50;
    // The brush limits act as percentages of the toolbar maximum: 20% of 150 is 30 and 50% of 150
    // is 75, reached at the two ends of the slider.
    EXPECT_DOUBLE_EQ(qb::mapToolbarSize(1, d, 1, 150), 30);
    EXPECT_DOUBLE_EQ(qb::mapToolbarSize(150, d, 1, 150), 75);
    const qb::BrushDefinition plain;
    // With default limits the mapping must leave sizes alone, fractions included.
    for (const double size : {1.0, 7.5, 24.0, 150.0}) {
        EXPECT_DOUBLE_EQ(qb::mapToolbarSize(size, plain, 1, 150), size);
    }
    // A size beyond the toolbar maximum is held at 150.
    EXPECT_DOUBLE_EQ(qb::mapToolbarSize(400, plain, 1, 150), 150);
    // Opacity never maps below 1 here, even from 0, and 50.4 is rounded to 50.
    EXPECT_DOUBLE_EQ(qb::mapToolbarOpacity(0, plain), 1);
    EXPECT_DOUBLE_EQ(qb::mapToolbarOpacity(100, plain), 100);
    EXPECT_DOUBLE_EQ(qb::mapToolbarOpacity(50.4, plain), 50);
    qb::BrushDefinition narrow;
    narrow.minOpacity = 40;
    narrow.maxOpacity = 60;
    // The toolbar's 1 to 100 is spread over the brush's own 40 to 60.
    EXPECT_DOUBLE_EQ(qb::mapToolbarOpacity(1, narrow), 40);
    EXPECT_DOUBLE_EQ(qb::mapToolbarOpacity(100, narrow), 60);
}

TEST(BrushSettings, StrokeSettingsFromTheToolbar) {
    qb::BrushDefinition d;
    d.hardness = 35;
    const qb::ResolvedBrushSettings s =
        qb::resolveStrokeSettings(d, {255, 8, 171}, 50, 24, 0, 150, "pressure");
    // The 8 must be padded to two hex digits, otherwise the colour string would come out one digit
    // short.
    EXPECT_EQ(s.tool().color, "#ff08ab");
    EXPECT_DOUBLE_EQ(s.tool().size, 24);
    EXPECT_DOUBLE_EQ(s.tool().opacity, 50);
    EXPECT_DOUBLE_EQ(s.tool().hardness, 35);  // toolbar 0 falls back to the definition
    EXPECT_EQ(s.tool().taperInput, "pressure");
    // Out-of-range hardness is clamped, 140.6 to 100.
    EXPECT_DOUBLE_EQ(qb::resolveStrokeSettings(d, {}, 100, 10, 140.6).tool().hardness, 100);
    // Just an exact 0 means unset: 0.4 gives 1, not the definition's 35.
    EXPECT_DOUBLE_EQ(qb::resolveStrokeSettings(d, {}, 100, 10, 0.4).tool().hardness, 1);
    const OrderedJson json = s.toJson();
    EXPECT_EQ(json["size"], 24);
    EXPECT_EQ(json["taperInput"], "pressure");
}

// One hardness key feeds two places under different rules: the tool value keeps the raw 0, while
// the definition clamps it to 1. Likewise the tool size stays 900 though spacing is cut to 400.
TEST(BrushSettings, ResolvingARecordTakesToolValuesAsTheyCome) {
    const qb::ResolvedBrushSettings s = qb::resolveBrushSettings(
        OrderedJson::parse(R"({"size":900,"hardness":0,"opacity":-4,"spacing":900})"));
    EXPECT_DOUBLE_EQ(s.tool().size, 900);
    EXPECT_DOUBLE_EQ(s.tool().hardness, 0);
    EXPECT_DOUBLE_EQ(s.tool().opacity, -4);
    EXPECT_EQ(s.tool().color, "#111111");
    EXPECT_DOUBLE_EQ(s.definition().spacing, 400);
    EXPECT_DOUBLE_EQ(s.definition().hardness, 1);
}

// Without tool values the definition's 40 is used; a tool hardness of 70 overrides it.
TEST(BrushSettings, PreviewHardnessComesFromTheToolOrTheDefinition) {
    qb::BrushDefinition d;
    d.hardness = 40;
    EXPECT_DOUBLE_EQ(qb::resolvePreviewSettings(d).tool().hardness, 40);
    qb::ToolValues tool;
    tool.hardness = 70;
    EXPECT_DOUBLE_EQ(qb::resolvePreviewSettings(d, tool).tool().hardness, 70);
}

TEST(BrushSettings, PencilPresetAndToolStarts) {
    const qb::BrushDefinition p = qb::pencilGrainPreset();
    EXPECT_EQ(p.texture, "grain");
    EXPECT_EQ(p.grainMode, "moving");
    EXPECT_FALSE(p.pressureOpacitySensitivity);
    // A size of 0 is raised to 1 and a hardness of 55.5 rounds up to 56.
    const qb::ResolvedBrushSettings s = qb::pencilStrokeSettings({1, 2, 3}, 0, 55.5);
    EXPECT_DOUBLE_EQ(s.tool().size, 1);
    EXPECT_DOUBLE_EQ(s.tool().hardness, 56);
    EXPECT_DOUBLE_EQ(s.tool().opacity, 100);
    EXPECT_DOUBLE_EQ(qb::toolSizeMaximum("pencil"), 50);
    EXPECT_DOUBLE_EQ(qb::toolSizeMaximum("brush"), 150);
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_TRUE(qb::toolStartValues("eraser"));
    EXPECT_DOUBLE_EQ(qb::toolStartValues("eraser")->size, 30);
    EXPECT_DOUBLE_EQ(qb::toolStartValues("brush")->size, 24);
    // A tool without start values yields an empty result instead of some default.
    EXPECT_FALSE(qb::toolStartValues("lasso"));
}

}  // namespace
