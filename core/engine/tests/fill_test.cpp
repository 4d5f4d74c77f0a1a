/*
 * Tests the flood fill in two layers: floodFill directly on small surfaces drawn as text, then
 * performFill and the fill tool on a whole engine. The first part settles which pixels belong to a
 * region. The second covers what surrounds a fill: undo steps, refusals, selections and the event
 * that lets another participant repeat the same fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/flood_fill.hpp"

namespace quillmoth::engine::testing {
namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};
constexpr raster::Rgba8 kBlack{0, 0, 0, 255};
constexpr raster::Rgba8 kRed{220, 30, 40, 255};
// The same colour as kRed without alpha; the two must stay in step, as one is what gets filled in
// and the other what is expected back.
constexpr raster::Rgb8 kRedRgb{220, 30, 40};

// Pixels drawn from a picture: one character per pixel.
//   '.' white paper   '#' black ink   'g' light anti-aliasing grey (fillable)
//   'd' dark grey fringe (not fillable, growable)   'y' yellow   ' ' transparent
//   'h' half-transparent black
// clang-format off
raster::Rgba8 pictureColour(char c) {
    // Surfaces store premultiplied colour. Opaque values are the same either way, so only the
    // half-transparent case needs converting.
    switch (c) {
        case '.': return kWhite;
        case '#': return kBlack;
        case 'g': return {150, 150, 150, 255};
        case 'd': return {60, 60, 60, 255};
        case 'y': return {250, 230, 20, 255};
        case 'h': return raster::premultiply({0, 0, 0, 128});
        default: return {};
    }
}
// clang-format on

raster::Surface picture(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and the others must be as
    // long.
    raster::Surface s(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) s.set_pixel(x, y, pictureColour(rows[y][x]));
    }
    return s;
}

// The filled pixels as 'R', everything else as it was drawn.
std::vector<std::string> filledMap(const raster::Surface& after, const raster::Surface& before) {
    std::vector<std::string> rows;
    for (int y = 0; y < after.height(); ++y) {
        std::string row;
        for (int x = 0; x < after.width(); ++x) {
            // Shows change, not membership: a pixel inside the region that already had the fill
            // colour would appear as '-'.
            row += after.pixel(x, y) == before.pixel(x, y) ? '-' : 'R';
        }
        rows.push_back(row);
    }
    return rows;
}

struct FillCase {
    const char* name;
    std::vector<std::string> picture;
    int x, y;
    bool isBackground;
    // Written as filledMap returns it: 'R' for changed pixels and '-' for the rest.
    std::vector<std::string> filled;
};

// In the fringe case each row has two white pixels and eleven dark ones before the ink. The flood
// takes the two, eight growth passes take eight more, and the last three stay, which gives ten
// 'R'. In the near-white case (3, 0) is taken because ink lies beyond it, while (3, 1) has only
// paper beyond. In the transparent case the ink at (4, 0), (3, 1) and (2, 2) touches only at
// corners yet holds the fill, as it takes no diagonal steps.
TEST(FloodFill, RegionRuleTable) {
    // clang-format off
    const std::vector<FillCase> cases = {
        {"interior of a closed outline, anti-aliased greys included, ink kept",
         {"..........",
          ".########.",
          ".#gg....#.",
          ".#g.....#.",
          ".########.",
          ".........."},
         4, 3, true,
         {"----------",
          "----------",
          "--RRRRRR--",
          "--RRRRRR--",
          "----------",
          "----------"}},
        {"dark fringe grows along the ink, at most eight passes",
         {"..ddddddddddd#",
          "..ddddddddddd#"},
         0, 0, true,
         {"RRRRRRRRRR----",
          "RRRRRRRRRR----"}},
        {"near white grows only where ink or colour lies beyond it",
         {"yyy.#",
          "yyy..",
          "yyy.."},
         0, 0, true,
         {"RRRR-",
          "RRR--",
          "RRR--"}},
        {"transparent layer: alpha below 230, 4-connected, no fringe",
         {"  h #   ",
          "   # # d",
          "  #   # ",
          "##      "},
         0, 0, false,
         {"RRRR----",
          "RRR-----",
          "RR------",
          "--------"}},
        {"start outside the surface fills nothing",
         {"...", "..."}, 3, 0, true, {"---", "---"}},
        {"a start on the fill colour fills nothing",
         {"yyy", "yyy"}, 1, 1, true, {"---", "---"}},
    };
    // clang-format on
    for (const FillCase& c : cases) {
        raster::Surface surface = picture(c.picture);
        const raster::Surface before = surface;
        // The colour is picked by a phrase in the case name, so renaming that case changes what it
        // tests. Its fill colour differs from the yellow by 5, 5 and 10: close enough to count as
        // the same, yet different enough for a wrongly filled pixel to show as 'R'.
        const raster::Rgb8 colour = std::string(c.name).find("fill colour") != std::string::npos
                                        ? raster::Rgb8{255, 235, 10}
                                        : kRedRgb;
        floodFill(surface, c.x, c.y, c.isBackground, colour);
        EXPECT_EQ(filledMap(surface, before), c.filled) << c.name;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                // The map only tells that a pixel changed. This makes sure it was replaced
                // outright by the opaque fill colour, the half-transparent one included, and not
                // blended.
                if (c.filled[y][x] == 'R') {
                    ASSERT_EQ(surface.pixel(x, y),
                              (raster::Rgba8{colour.r, colour.g, colour.b, 255}))
                        << c.name;
                }
            }
        }
    }
}

TEST(FloodFill, OnlyPixelsWhoseCentresAreInsideTheSelectionChange) {
    raster::Surface surface(12, 8, kWhite);
    std::vector<std::pair<double, double>> asked;
    // The predicate sees centres, so column 4 is asked about as 4.5 and passes x > 4, column 8 as
    // 8.5 passes x < 9, and row 6 as 6.5 fails y < 6.
    floodFill(surface, 5, 5, true, kRedRgb, [&asked](double x, double y) {
        asked.emplace_back(x, y);
        return x > 4 && x < 9 && y < 6;  // columns 4 to 8, rows 0 to 5
    });
    EXPECT_EQ(asked.front(), (std::pair<double, double>{0.5, 0.5}));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 4 && x <= 8 && y <= 5;
            EXPECT_EQ(surface.pixel(x, y), inside ? kRed : kWhite) << x << ',' << y;
        }
    }
    // A seed outside the selection fills nothing.
    raster::Surface untouched(12, 8, kWhite);
    // The seed's centre is at 0.5, outside x > 3, so not even the selected columns are reached.
    floodFill(untouched, 0, 0, true, kRedRgb, [](double x, double) { return x > 3; });
    EXPECT_EQ(untouched, raster::Surface(12, 8, kWhite));
}

TEST(FloodFill, DarkSeedFloodsOnlyNearColoursThenGrowsIntoTheFringe) {
    raster::Surface surface = picture({"##d", "#g."});
    // The flood takes the three black pixels. Growth then adds the dark grey at (2, 0) and the
    // light grey at (1, 1), and leaves the white at (2, 1).
    floodFill(surface, 0, 0, true, kRedRgb);
    // The greys are not fillable from a black seed but are growable; the near-white corner has
    // nothing but paper and the frame beyond it.
    EXPECT_EQ(filledMap(surface, picture({"##d", "#g."})),
              (std::vector<std::string>{"RRR", "RR-"}));
}

TEST(PerformFill, RecordsOneUndoStepAndUndoRedoRestoreBytes) {
    EngineHarness h(300, 280);
    LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, "layer-1");
    // A black band over rows 140 and 141 spans the full width and cuts the canvas in two, so a
    // fill on one side must not reach the other.
    raster::SurfaceView(*layer->canvas).sub({0, 140, 300, 2}).fill(kBlack);
    // A copy made after the band is drawn, since undo has to bring the band back as well.
    const raster::Surface before = *layer->canvas;
    h.engine->setColorRgb({220, 30, 40});
    int layersChanged = 0;
    h.engine->setListener(EngineEvent::layersChanged, [&layersChanged] { ++layersChanged; });
    // The fractional point falls in pixel (10, 20), above the band.
    EXPECT_TRUE(h.engine->performFill("layer-1", 10.9, 20.2, true));
    EXPECT_EQ(h.engine->history().depth(), 1U);
    EXPECT_EQ(h.engine->history().undoEntries().back()->kind, HistoryKind::layerPixels);
    // The far end of the last row above the band is reached; row 142, the first below it, is not.
    EXPECT_EQ(h.pixel("layer-1", 299, 139), kRed);
    EXPECT_EQ(h.pixel("layer-1", 0, 142), kWhite);
    EXPECT_EQ(layersChanged, 1);
    // Only the tiles above the line changed; the texture shows the fill.
    EXPECT_EQ(h.engine->history().undoEntries().back()->pixelChange()->diff.tiles.size(), 2U);
    // Index 1 is the green byte of the first pixel: 30 after the fill, where white would give 255.
    // It shows that the compositor's texture was updated along with the canvas.
    EXPECT_EQ(h.compositor->texturePixels(layer->handle)[1], 30);
    const raster::Surface filled = *layer->canvas;
    h.engine->undo();
    // The layer is looked up again after undo and redo, not read through the earlier pointer.
    EXPECT_EQ(*h.engine->findLayer("layer-1")->canvas, before);
    h.engine->redo();
    EXPECT_EQ(*h.engine->findLayer("layer-1")->canvas, filled);
}

TEST(PerformFill, APressWithTheFillToolFillsTheActiveLayerAtThePoint) {
    EngineHarness h(300, 280);
    LayerRecord* layer = EngineInternals::mutableLayer(*h.engine, "layer-1");
    raster::SurfaceView(*layer->canvas).sub({0, 140, 300, 2}).fill(kBlack);
    h.engine->setColorRgb({220, 30, 40});
    h.engine->setTool("fill");
    // This time the press is below the band, so the bottom corner turns red and row 139 stays
    // white.
    h.engine->pointerDown({10.9, 200.2, "mouse", {}, 0, 1, 0});
    h.engine->pointerUp({10.9, 200.2, "mouse", {}, 0, 0, 0});
    // The press does the whole fill and opens no stroke, so the release that follows has nothing
    // to finish and adds no second step.
    EXPECT_FALSE(h.engine->isDrawing());
    EXPECT_EQ(h.engine->history().depth(), 1U);
    EXPECT_EQ(h.pixel("layer-1", 299, 279), kRed);
    EXPECT_EQ(h.pixel("layer-1", 0, 139), kWhite);
}

TEST(PerformFill, FillsThatChangeNothingAddNoStep) {
    EngineHarness h(40, 30);
    h.engine->setColorRgb({255, 255, 255});
    // Returning true means the layer could be filled, not that a pixel changed; with no change
    // there is no step to undo.
    EXPECT_TRUE(h.engine->performFill("layer-1", 5, 5, true));  // white on white
    h.engine->setColorRgb({0, 0, 0});
    // None of these lies on the 40-pixel-wide canvas. -0.5 must not be cut to column 0, 40.0 is
    // one past the last column, and the other two have no int value, so they must be turned away
    // before a conversion. The colour is now black, so a fill that went ahead would show.
    for (const double x : {-0.5, 40.0, 1e300, std::nan("")}) {
        EXPECT_TRUE(h.engine->performFill("layer-1", x, 5, true)) << x;
    }
    EXPECT_EQ(h.engine->history().depth(), 0U);
    EXPECT_EQ(h.pixel("layer-1", 5, 5), kWhite);
}

TEST(PerformFill, RefusedForMissingTextAndShapeLayers) {
    EngineHarness h(40, 30);
    EXPECT_FALSE(h.engine->performFill("layer-404", 5, 5, true));
    h.engine->addLayer();
    const std::string id = h.ids()[1];
    // The flag is set directly on a raster layer, so the refusal depends on the flag and not on
    // text being there.
    EngineInternals::mutableLayer(*h.engine, id)->isText = true;
    EXPECT_FALSE(h.engine->performFill(id, 5, 5, false));
    // Cleared again so that the shape flag is tested by itself.
    EngineInternals::mutableLayer(*h.engine, id)->isText = false;
    EngineInternals::mutableLayer(*h.engine, id)->isShape = true;
    EXPECT_FALSE(h.engine->performFill(id, 5, 5, false));
    EXPECT_EQ(h.engine->history().depth(), 1U);  // the added layer only
}

TEST(PerformFill, ADrawingSelectionLimitsTheFillToPixelCentresInsideIt) {
    EngineHarness h(40, 30);
    DrawingSelection selection;
    selection.x1 = 10;
    selection.y1 = 5;
    selection.x2 = 20;
    selection.y2 = 15;
    h.engine->markDrawingSelectionActive(selection);
    h.engine->setColorRgb({220, 30, 40});
    EXPECT_TRUE(h.engine->performFill("layer-1", 12, 7, true));
    // Pixels count by their centres: 10.5 and 19.5 lie between 10 and 20, so columns 10 to 19 are
    // filled, while 9.5 and 20.5 fall outside.
    EXPECT_EQ(h.pixel("layer-1", 10, 5), kRed);
    EXPECT_EQ(h.pixel("layer-1", 19, 14), kRed);
    EXPECT_EQ(h.pixel("layer-1", 20, 14), kWhite);
    EXPECT_EQ(h.pixel("layer-1", 9, 7), kWhite);
    EXPECT_EQ(h.pixel("layer-1", 39, 29), kWhite);
}

TEST(PerformFill, LiveSessionsSendTheFillAndReceiversRunTheSameFill) {
    EngineHarness sender(64, 48);
    EngineHarness receiver(64, 48);
    for (EngineHarness* h : {&sender, &receiver}) {
        LayerRecord* layer = EngineInternals::mutableLayer(*h->engine, "layer-1");
        // Direct canvas writes are not broadcast, so both engines get the same band at columns 30
        // and 31 by hand. The receiver repeats the fill from its parameters, so the canvases must
        // match beforehand.
        raster::SurfaceView(*layer->canvas).sub({30, 0, 2, 48}).fill(kBlack);
    }
    sender.startSession();
    sender.engine->setColorRgb({220, 30, 40});
    sender.engine->performFill("layer-1", 3.75, 7.5, true);
    ASSERT_EQ(sender.events.size(), 1U);
    const auto& [event, payload] = sender.events[0];
    EXPECT_EQ(event, "fill:apply");
    // The point travels unrounded, so the receiver maps it to a pixel just as the sender did.
    EXPECT_EQ(payload["x"], 3.75);
    EXPECT_EQ(payload["y"], 7.5);
    EXPECT_EQ(payload["layerId"], "layer-1");
    EXPECT_EQ(payload["color"], nlohmann::json::array({220, 30, 40}));
    EXPECT_EQ(payload["isBackground"], true);
    EXPECT_EQ(payload["userId"], "me");
    EXPECT_EQ(payload["fillId"].get<std::string>().size(), 36U);

    // Any id other than the sender's "me" will do; with the same one the event would be ignored as
    // an echo.
    receiver.engine->setCollabUserId("other");
    int dirty = 0;
    receiver.engine->setListener(EngineEvent::dirty, [&dirty] { ++dirty; });
    receiver.engine->applyCollabFill(payload);
    EXPECT_EQ(*receiver.engine->findLayer("layer-1")->canvas,
              *sender.engine->findLayer("layer-1")->canvas);
    EXPECT_EQ(receiver.engine->history().depth(), 0U);
    // The fill takes its colour from the payload and leaves the receiver's own colour as it was.
    EXPECT_EQ(receiver.engine->colorRgb(), (std::array<int, 3>{17, 17, 17}));
    EXPECT_EQ(dirty, 1);
    // The mark for remote work has to be down again, or later local changes would pass for remote
    // ones.
    EXPECT_FALSE(receiver.engine->applyingRemote());

    // The receiver's own events, and malformed ones, are ignored.
    auto own = payload;
    own["userId"] = "other";
    // Moves the point to the right of the band, which is still white, so an event wrongly accepted
    // there would show at (40, 1).
    own["x"] = 40;
    receiver.engine->applyCollabFill(own);
    for (const char* bad : {R"({"layerId":"layer-1","x":"1","y":1,"color":[0,0,0]})",
                            R"({"layerId":"layer-1","x":40,"y":1,"color":[0,0]})", R"([1,2])"}) {
        receiver.engine->applyCollabFill(nlohmann::json::parse(bad));
    }
    EXPECT_EQ(receiver.pixel("layer-1", 40, 1), kWhite);
}

}  // namespace
}  // namespace quillmoth::engine::testing
