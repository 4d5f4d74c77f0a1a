#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmoth/engine/layer.hpp"
#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/engine/tile_set.hpp"

namespace quillmoth::engine {

inline constexpr std::size_t kHistoryMaxEntries = 24;
inline constexpr std::size_t kHistoryMaxBytes = 268'435'456;

enum class HistoryKind { stroke, layerPixels, structure };

// Changed tiles of one layer: a stroke (with its live stroke id when drawn in a session), a fill,
// a marquee commit.
struct PixelChange {
    std::string layerId;
    TileDiff diff;
    std::optional<std::string> collabStrokeId;
};

// Pixels a structural change made or destroyed, per layer id.
struct LayerPixelsPair {
    std::optional<TileSet> before;
    std::optional<TileSet> after;
};

// A structural change: the layer descriptions before and after, and the pixels that go with them.
struct StructureChange {
    std::vector<LayerMeta> before;
    std::vector<LayerMeta> after;
    std::map<std::string, LayerPixelsPair> pixels;
    bool collabClear = false;
};

struct HistoryEntry {
    HistoryKind kind = HistoryKind::structure;
    std::variant<PixelChange, StructureChange> change;

    static HistoryEntry stroke(PixelChange change);
    static HistoryEntry layerPixels(PixelChange change);
    static HistoryEntry structure(StructureChange change);

    const PixelChange* pixelChange() const { return std::get_if<PixelChange>(&change); }
    const StructureChange* structureChange() const { return std::get_if<StructureChange>(&change); }
};

// Pixel bytes an entry holds: the budget counts these only.
std::size_t historyEntrySize(const HistoryEntry& entry);

// Entries are shared, never copied: undo and redo only move them between the lists.
using HistoryEntryPtr = std::shared_ptr<const HistoryEntry>;

// Undo and redo lists within a count and a byte budget. The newest undo entry is always kept.
class EditHistory {
  public:
    using SizeFunction = std::function<std::size_t(const HistoryEntry&)>;
    using EvictionCallback = std::function<void(const HistoryEntry&)>;

    explicit EditHistory(std::size_t maxEntries = kHistoryMaxEntries,
                         std::size_t maxBytes = kHistoryMaxBytes,
                         SizeFunction sizeOf = historyEntrySize, EvictionCallback onEvict = {});

    void push(HistoryEntry entry);
    // Nothing (null) when the list is empty.
    HistoryEntryPtr undo();
    HistoryEntryPtr redo();
    HistoryEntryPtr detachLast();
    void reattach(HistoryEntryPtr entry);
    void clearFuture();
    void clear();

    std::size_t depth() const { return undo_.size(); }
    std::size_t redoDepth() const { return redo_.size(); }
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoBytes() const { return undoBytes_; }
    std::size_t redoBytes() const { return redoBytes_; }
    std::size_t maxEntries() const { return maxEntries_; }
    std::size_t maxBytes() const { return maxBytes_; }
    // Oldest first.
    const std::deque<HistoryEntryPtr>& undoEntries() const { return undo_; }

  private:
    void evict();
    void pushUndo(HistoryEntryPtr entry, std::size_t bytes);

    std::size_t maxEntries_;
    std::size_t maxBytes_;
    SizeFunction sizeOf_;
    EvictionCallback onEvict_;
    std::deque<HistoryEntryPtr> undo_;
    std::deque<std::size_t> undoSizes_;
    std::vector<HistoryEntryPtr> redo_;
    std::vector<std::size_t> redoSizes_;
    std::size_t undoBytes_ = 0;
    std::size_t redoBytes_ = 0;
};

}  // namespace quillmoth::engine
