#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillmoth/backend/database.hpp"
#include "quillmoth/backend/secrets.hpp"
#include "quillmoth/backend/throttle.hpp"
#include "quillmoth/backend/view_cache.hpp"
#include "quillmoth/build_config.hpp"

namespace quillmoth::backend {

// One committed change of a table row, as database-change subscribers see it.
struct RowChange {
    std::string table;
    std::string type;           // "INSERT", "UPDATE" or "DELETE"
    nlohmann::json record;      // the new row (null for DELETE)
    nlohmann::json old_record;  // the old row (null for INSERT)
};

// Committed row changes, after the commit, so that realtime subscriptions are fed from one place:
// `commit_changes` of the table store is the only caller of `Service::publish`.
using ChangeListener = std::function<void(const std::vector<RowChange>&)>;

struct ServiceSettings {
    std::string publishable_key;
    bool confirm_email = false;
    std::vector<std::string> redirect_origins;
    std::string public_url;  // no trailing slash
    std::string service_account_email{build_config::kStillOwnerEmail};
    std::filesystem::path data_dir;  // releases of the update feed live in its `releases` folder
    bool open_mailbox = false;       // the mailbox page answers without the service credential
};

class RowStore;

// Sessions that ended (signed out, replaced by a password change, leaked); their access tokens
// stop working at once, so realtime channels opened with them must stop too.
using SessionsEndedListener = std::function<void(const std::vector<std::string>& session_ids)>;

// What every handler needs: the database, the secrets, the settings, the listeners of changes
// and ended sessions, and the rate limits.
struct Service {
    Database& database;
    Secrets secrets;
    ServiceSettings settings;
    ChangeListener on_change;
    SessionsEndedListener on_sessions_ended = {};
    std::shared_ptr<Throttle> throttle = std::make_shared<Throttle>();
    // The pictures of the public view pages, forgotten when their sketch changes.
    std::shared_ptr<ViewCache> views = std::make_shared<ViewCache>();
    // The REST tables on a database server that enforces the access rules itself; empty: the
    // embedded database, with the rules written into each statement.
    std::shared_ptr<RowStore> row_store = {};

    void publish(const std::vector<RowChange>& changes) const {
        for (const RowChange& change : changes) {
            if (change.table == "sketches")
                views->forget(change.record.is_null() ? change.old_record : change.record);
        }
        if (on_change && !changes.empty()) on_change(changes);
    }
    void sessions_ended(const std::vector<std::string>& session_ids) const {
        if (on_sessions_ended && !session_ids.empty()) on_sessions_ended(session_ids);
    }
};

}  // namespace quillmoth::backend
