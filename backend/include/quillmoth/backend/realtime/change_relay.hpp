#pragma once

#include <string>
#include <thread>

#include "quillmoth/backend/postgres/change_feed.hpp"
#include "quillmoth/backend/realtime/hub.hpp"

namespace quillmoth::backend::realtime {

// Hands every row change the database announces, whichever process wrote it, to this process's
// subscribers (through the hub's read rule and row filters), on a thread of its own.
class ChangeRelay {
  public:
    // `receive_wait_ms`: how long a wait for changes lasts before it looks at stopping.
    ChangeRelay(const std::string& conninfo, Hub& hub, int receive_wait_ms = 250);

  private:
    void receive_loop(const std::stop_token& stop);
    void publish(const nlohmann::json& announced);

    Hub& hub_;
    const int receive_wait_ms_;
    postgres::ChangeFeed feed_;
    std::jthread receiver_;
};

// The change a notification of the database announced; none when it is not a change.
std::optional<ChangeEvent> announced_change(const nlohmann::json& change);

}  // namespace quillmoth::backend::realtime
