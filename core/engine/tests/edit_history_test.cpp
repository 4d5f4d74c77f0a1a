/*
 * Tests the undo and redo lists on their own, without an engine, using entries whose byte size is
 * chosen by the test. Layer ids serve as labels that show which entry was kept, moved or evicted.
 */
#include "quillmoth/engine/edit_history.hpp"

#include <gtest/gtest.h>

namespace quillmoth::engine {
namespace {

// Splits the size over the before and after bytes of one tile, so that the entry counts for
// exactly the given number; an odd 5 becomes 2 and 3.
HistoryEntry pixelEntry(const std::string& layer, std::size_t bytes) {
    TileDiff diff;
    DiffTile tile;
    tile.before.assign(bytes / 2, 0);
    tile.after.assign(bytes - bytes / 2, 1);
    diff.tiles.push_back(std::move(tile));
    return HistoryEntry::stroke({layer, std::move(diff), std::nullopt});
}

// The entry must exist and carry a pixel change; neither is checked.
std::string layerOf(const HistoryEntryPtr& entry) {
    return entry->pixelChange()->layerId;
}

TEST(EditHistory, KeepsTheNewestEntriesUpToTheCount) {
    EditHistory history;
    // Entry "0" is the one too many, which leaves "1" as the oldest.
    for (int i = 0; i < 25; ++i) history.push(pixelEntry(std::to_string(i), 8));
    EXPECT_EQ(history.depth(), 24U);
    EXPECT_EQ(layerOf(history.undoEntries().front()), "1");
}

TEST(EditHistory, ANewestEntryOverTheBudgetStaysUntilTheNextPush) {
    EditHistory history(24, 100);
    history.push(pixelEntry("small", 10));
    // Evicts "small" but stays itself at 500 bytes against a budget of 100, since the latest step
    // must remain undoable. The next push then finds it older and drops it.
    history.push(pixelEntry("huge", 500));
    EXPECT_EQ(history.depth(), 1U);
    EXPECT_EQ(layerOf(history.undoEntries().back()), "huge");
    history.push(pixelEntry("next", 10));
    EXPECT_EQ(history.depth(), 1U);
    EXPECT_EQ(history.undoBytes(), 10U);
}

TEST(EditHistory, UndoRedoMoveEntriesAndPushDropsTheFuture) {
    std::vector<std::string> evicted;
    EditHistory history(24, 1000, historyEntrySize, [&evicted](const HistoryEntry& e) {
        evicted.push_back(e.pixelChange()->layerId);
    });
    history.push(pixelEntry("a", 4));
    history.push(pixelEntry("b", 4));
    EXPECT_EQ(layerOf(history.undo()), "b");
    EXPECT_TRUE(history.canRedo());
    EXPECT_EQ(history.redoBytes(), 4U);
    EXPECT_EQ(layerOf(history.redo()), "b");
    // Puts "b" back among the redo entries, so the push of "c" has a future to drop. Only that
    // push reports an eviction; moving between undo and redo does not.
    EXPECT_EQ(layerOf(history.undo()), "b");
    history.push(pixelEntry("c", 4));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(evicted, std::vector<std::string>{"b"});

    // Takes "c" off without making it redoable, unlike undo, and reattach puts the same entry back
    // on top of "a".
    const HistoryEntryPtr detached = history.detachLast();
    EXPECT_EQ(layerOf(detached), "c");
    EXPECT_FALSE(history.canRedo());
    history.reattach(detached);
    EXPECT_EQ(history.depth(), 2U);
    history.clear();
    EXPECT_EQ(history.undo(), nullptr);
    EXPECT_EQ(history.redo(), nullptr);
}

}  // namespace
}  // namespace quillmoth::engine
