#include "shell/message_reader.hpp"

#include <algorithm>

namespace quillmoth::shell {
namespace {

// UTF-16 units per piece: large enough to keep the overhead small, small enough that one piece
// takes a few milliseconds.
constexpr std::int64_t kPiece = std::int64_t{1} << 20;

void append_text(std::string& out, JSCValue* value) {
    const GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    if (!bytes) return;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (data != nullptr) out.append(data, size);
}

std::int64_t length_of(JSCValue* text) {
    const GObjectPtr<JSCValue> length(jsc_value_object_get_property(text, "length"));
    return length ? std::max<std::int64_t>(0, jsc_value_to_int32(length.get())) : 0;
}

bool is_high_surrogate(JSCValue* text, std::int64_t index) {
    const GObjectPtr<JSCValue> code(jsc_value_object_invoke_method(
        text, "charCodeAt", G_TYPE_INT, static_cast<gint>(index), G_TYPE_NONE));
    if (!code) return false;
    const gint32 unit = jsc_value_to_int32(code.get());
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

MessageReader::MessageReader(GObjectPtr<JSCValue> message, Done done) : done_(std::move(done)) {
    if (!jsc_value_is_array(message.get())) {
        parts_.push_back(std::move(message));
        return;
    }
    const auto count = length_of(message.get());
    for (std::int64_t i = 0; i < count; ++i) {
        parts_.emplace_back(
            jsc_value_object_get_property_at_index(message.get(), static_cast<guint>(i)));
    }
}

MessageReader::~MessageReader() {
    if (source_ != 0) g_source_remove(source_);
}

void MessageReader::start() {
    // A small message is read at once; a large one in pieces from the main loop's idle time,
    // which comes after painting and input.
    if (step()) {
        finish();
        return;
    }
    source_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_idle, this, nullptr);
}

gboolean MessageReader::on_idle(gpointer self) {
    auto& reader = *static_cast<MessageReader*>(self);
    if (!reader.step()) return G_SOURCE_CONTINUE;
    reader.source_ = 0;
    reader.finish();
    return G_SOURCE_REMOVE;
}

bool MessageReader::step() {
    if (part_ == parts_.size()) return true;
    JSCValue* part = parts_[part_].get();
    if (length_ < 0) {
        texts_.emplace_back();
        if (!jsc_value_is_string(part)) {
            append_text(texts_.back(), part);
            ++part_;
            return part_ == parts_.size();
        }
        length_ = length_of(part);
        at_ = 0;
        texts_.back().reserve(static_cast<std::size_t>(length_));
    }
    std::int64_t end = std::min(at_ + kPiece, length_);
    // A piece never ends between the two halves of a surrogate pair.
    if (end < length_ && is_high_surrogate(part, end - 1)) --end;
    if (at_ == 0 && end == length_) {
        append_text(texts_.back(), part);
    } else {
        const GObjectPtr<JSCValue> piece(
            jsc_value_object_invoke_method(part, "substring", G_TYPE_INT, static_cast<gint>(at_),
                                           G_TYPE_INT, static_cast<gint>(end), G_TYPE_NONE));
        if (piece) append_text(texts_.back(), piece.get());
    }
    at_ = end;
    if (at_ == length_) {
        ++part_;
        length_ = -1;
    }
    return part_ == parts_.size();
}

void MessageReader::finish() {
    // The script engine's values are not needed any more.
    parts_.clear();
    done_(std::move(texts_));
}

}  // namespace quillmoth::shell
