#include "quillmoth/desktop/request_json.hpp"

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::desktop {
namespace {

// Builds the value like the library's own reader, except that texts are moved out of the reader's
// buffer and duplicate keys are noted instead of silently replacing the first.
class MovingBuilder final : public nlohmann::json_sax<Json> {
  public:
    explicit MovingBuilder(ParsedJson& out) : out_(out) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override {
        Json* object = place(Json::object());
        stack_.push_back(Level{object, {}});
        return true;
    }
    bool key(string_t& name) override {
        Level& level = stack_.back();
        if (level.value->contains(name)) note_duplicate(name);
        level.key = std::move(name);
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Json* array = place(Json::array());
        stack_.push_back(Level{array, {}});
        return true;
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw CommandError(error.what());
    }

  private:
    struct Level {
        Json* value;
        std::string key;
    };

    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }

    Json* place(Json&& value) {
        if (stack_.empty()) {
            out_.value = std::move(value);
            return &out_.value;
        }
        Level& level = stack_.back();
        if (level.value->is_array()) {
            level.value->push_back(std::move(value));
            return &level.value->back();
        }
        // A repeated key keeps its first value.
        if (level.value->contains(level.key)) return &ignored_;
        Json& slot = (*level.value)[level.key];
        slot = std::move(value);
        return &slot;
    }

    void note_duplicate(const std::string& name) {
        // The first duplicate is kept, except that one at the top level wins over a nested one.
        const bool top_level = stack_.size() == 1;
        if (out_.duplicate && !(top_level && !out_.duplicate->path.empty())) return;
        DuplicateKey duplicate{{}, name};
        for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
            duplicate.path.push_back(stack_[i].value->is_object() ? stack_[i].key
                                                                  : std::string("[]"));
        }
        out_.duplicate = std::move(duplicate);
    }

    ParsedJson& out_;
    std::vector<Level> stack_;
    Json ignored_;
};

}  // namespace

ParsedJson parse_request_json(std::string_view text) {
    ParsedJson parsed;
    MovingBuilder builder(parsed);
    try {
        (void)Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& error) {
        throw CommandError(error.what());
    }
    return parsed;
}

std::string duplicate_argument_error(std::string_view command, const DuplicateKey& duplicate) {
    const std::string argument = duplicate.path.empty() ? duplicate.key : duplicate.path.front();
    return "invalid argument `" + argument + "` of command `" + std::string(command) +
           "`: duplicate key `" + duplicate.key + "`";
}

}  // namespace quillmoth::desktop
