#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace quillmoth::shell {

// Takes the texts of one message from the page (a string, or an array of strings) out of the
// script engine as UTF-8, a piece at a time: between pieces the main loop paints and handles input,
// so a message of hundreds of megabytes does not freeze the window while it is read. Main thread
// only; `done` is called once, with the texts in order.
class MessageReader {
  public:
    using Done = std::function<void(std::vector<std::string> texts)>;

    MessageReader(GObjectPtr<JSCValue> message, Done done);
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;
    ~MessageReader();

    void start();

  private:
    static gboolean on_idle(gpointer self);
    // Reads one piece; answers true when every text has been read.
    bool step();
    void finish();

    std::vector<GObjectPtr<JSCValue>> parts_;
    std::size_t part_ = 0;
    std::int64_t length_ = -1;  // of the current part, in UTF-16 units; -1 before it is measured
    std::int64_t at_ = 0;
    std::vector<std::string> texts_;
    guint source_ = 0;
    Done done_;
};

}  // namespace quillmoth::shell
