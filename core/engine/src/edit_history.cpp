/*
 * Keeps undo and redo stacks of shared, immutable history entries within a limit on count and
 * bytes. A new edit drops the redo side and then evicts the oldest undo entries, while undo and
 * redo move an entry across and return it for the caller to apply. Each stack has a parallel list
 * of sizes and a byte total, and the three must change together.
 */
#include "quillmoth/engine/edit_history.hpp"

#include <algorithm>

namespace quillmoth::engine {

HistoryEntry HistoryEntry::stroke(PixelChange change) {
    return {HistoryKind::stroke, std::move(change)};
}
HistoryEntry HistoryEntry::layerPixels(PixelChange change) {
    return {HistoryKind::layerPixels, std::move(change)};
}
HistoryEntry HistoryEntry::structure(StructureChange change) {
    return {HistoryKind::structure, std::move(change)};
}

// Counts pixel data only, with the before and after sides added up; a side that is null adds
// nothing.
std::size_t historyEntrySize(const HistoryEntry& entry) {
    if (const auto* pixels = entry.pixelChange()) return pixels->diff.byteSize();
    std::size_t bytes = 0;
    for (const auto& [id, pair] : entry.structureChange()->pixels) {
        if (pair.before) bytes += pair.before->byteSize();
        if (pair.after) bytes += pair.after->byteSize();
    }
    return bytes;
}

// At least one entry is kept even if the limit given is 0. The size function is called unchecked
// and must be set; the eviction callback may be empty.
EditHistory::EditHistory(std::size_t maxEntries, std::size_t maxBytes, SizeFunction sizeOf,
                         EvictionCallback onEvict)
    : maxEntries_(std::max<std::size_t>(1, maxEntries)),
      maxBytes_(maxBytes),
      sizeOf_(std::move(sizeOf)),
      onEvict_(std::move(onEvict)) {}

void EditHistory::pushUndo(HistoryEntryPtr entry, std::size_t bytes) {
    undo_.push_back(std::move(entry));
    undoSizes_.push_back(bytes);
    undoBytes_ += bytes;
}

void EditHistory::push(HistoryEntry entry) {
    clearFuture();
    // Measured before the entry is moved from.
    const std::size_t bytes = sizeOf_(entry);
    pushUndo(std::make_shared<const HistoryEntry>(std::move(entry)), bytes);
    evict();
}

void EditHistory::evict() {
    // The newest entry stays even when it alone exceeds the byte limit. With a limit of 100 and
    // sizes 60, 30 and 50, dropping the 60 leaves 80 and the loop ends.
    while (undo_.size() > 1 &&
           (undo_.size() > maxEntries_ || undoBytes_ + redoBytes_ > maxBytes_)) {
        HistoryEntryPtr oldest = std::move(undo_.front());
        undo_.pop_front();
        undoBytes_ -= undoSizes_.front();
        undoSizes_.pop_front();
        if (onEvict_) onEvict_(*oldest);
    }
}

HistoryEntryPtr EditHistory::undo() {
    if (undo_.empty()) return nullptr;
    HistoryEntryPtr entry = std::move(undo_.back());
    // The size stored at push is carried along, so the totals lose exactly what they gained.
    const std::size_t bytes = undoSizes_.back();
    undo_.pop_back();
    undoSizes_.pop_back();
    undoBytes_ -= bytes;
    redo_.push_back(entry);
    redoSizes_.push_back(bytes);
    redoBytes_ += bytes;
    return entry;
}

HistoryEntryPtr EditHistory::redo() {
    if (redo_.empty()) return nullptr;
    HistoryEntryPtr entry = std::move(redo_.back());
    const std::size_t bytes = redoSizes_.back();
    redo_.pop_back();
    redoSizes_.pop_back();
    redoBytes_ -= bytes;
    pushUndo(entry, bytes);
    return entry;
}

// Takes the newest entry out without making it redoable and without the eviction callback, so that
// reattach can put it back.
HistoryEntryPtr EditHistory::detachLast() {
    if (undo_.empty()) return nullptr;
    HistoryEntryPtr entry = std::move(undo_.back());
    undoBytes_ -= undoSizes_.back();
    undo_.pop_back();
    undoSizes_.pop_back();
    return entry;
}

// Measures the entry again, and unlike push leaves the redo side alone and evicts nothing.
void EditHistory::reattach(HistoryEntryPtr entry) {
    if (!entry) return;
    const std::size_t bytes = sizeOf_(*entry);
    pushUndo(std::move(entry), bytes);
}

void EditHistory::clearFuture() {
    while (!redo_.empty()) {
        HistoryEntryPtr dropped = std::move(redo_.back());
        redo_.pop_back();
        if (onEvict_) onEvict_(*dropped);
    }
    redoSizes_.clear();
    redoBytes_ = 0;
}

// Unlike clearFuture, this drops entries without telling the eviction callback.
void EditHistory::clear() {
    undo_.clear();
    undoSizes_.clear();
    undoBytes_ = 0;
    redo_.clear();
    redoSizes_.clear();
    redoBytes_ = 0;
}

}  // namespace quillmoth::engine
