/*
 * Makes one backend process a member of a cluster that shares presence rows and messages through
 * PostgreSQL. Construction registers the process under an advisory lock that lasts as long as
 * connection_, and that lock is how the others tell a living process from an ended one. Changes to
 * presence are written to the table first and then announced on the channel, where next_messages
 * of the other members picks them up. remove_ended_processes clears up after members that went
 * away without running their destructor.
 */
#include "quillmoth/backend/postgres/cluster_member.hpp"

#include "quillmoth/backend/postgres/kept_messages.hpp"

namespace quillmoth::backend::postgres {
namespace {

constexpr const char* kChannel = "quillmoth_cluster";

// Lets next_messages read the sender without further checks. A topic is required of every kind,
// which is why end_sessions sends an empty one. The kind itself is not compared with a list.
bool well_formed(const nlohmann::json& message) {
    return message.is_object() && message.contains("sender") && message["sender"].is_string() &&
           message.contains("seq") && message["seq"].is_number_integer() &&
           message.contains("kind") && message["kind"].is_string() && message.contains("topic") &&
           message["topic"].is_string();
}

// Looks columns up by name, so a query must return process, topic, key and meta under these names,
// none of them NULL.
PresenceEntry entry_of(const PgRow& row) {
    return {*row.at("process"), *row.at("topic"), *row.at("key"),
            nlohmann::json::parse(*row.at("meta"))};
}

}  // namespace

// connection_ runs the statements and holds the lock; listener_ only listens and fetches kept
// messages, so waiting for messages does not occupy the connection used for statements.
ClusterMember::ClusterMember(const std::string& conninfo)
    : connection_(conninfo), listener_(conninfo) {
    // The others must never see the row without the lock held, or they would take it for a
    // process that ended: the lock (a session's, so it outlasts the commit) comes first.
    connection_.execute("BEGIN");
    // The table's defaults supply both the id and the lock key. The row stays invisible to others
    // until the COMMIT below.
    const auto row = connection_.query(
        "INSERT INTO quillmoth_private.backend_processes DEFAULT VALUES "
        "RETURNING id::text, lock_key::text");
    id_ = *row.front().values[0];
    connection_.query("SELECT pg_advisory_lock($1::bigint)", {*row.front().values[1]});
    connection_.execute("COMMIT");
    listener_.execute(std::string("LISTEN ") + kChannel);
}

// A process that stops in order leaves nothing behind.
ClusterMember::~ClusterMember() {
    try {
        // The query has returned all its rows before the loop starts, so leave may delete them one
        // by one. Going through leave also announces each departure, which deleting the rows in
        // bulk would not.
        for (const PgRow& entry : connection_.query(
                 "SELECT topic, key FROM quillmoth_private.presence WHERE process_id = $1::uuid",
                 {id_})) {
            leave(*entry.values[0], *entry.values[1]);
        }
        connection_.query("DELETE FROM quillmoth_private.backend_processes WHERE id = $1::uuid",
                          {id_});
    } catch (const PgError&) {
        // The database is gone; the others remove this process once they see its lock free.
    }
}

// Stamps the sender and a sequence number that starts at 1. A held message gets its number here
// too, so numbers follow the order of the calls and not the moment of sending.
void ClusterMember::send(nlohmann::json message) {
    message["sender"] = id_;
    message["seq"] = ++sent_;
    if (batching_) {
        held_.push_back(std::move(message));
    } else {
        notify(connection_, kChannel, message);
    }
}

void ClusterMember::send_held() {
    std::vector<nlohmann::json> messages;
    // Empties held_ before sending, so messages of a failed send are not sent again with the next
    // batch.
    messages.swap(held_);
    notify_in_order(connection_, kChannel, messages);
}

void ClusterMember::broadcast(const std::string& topic, const std::string& event,
                              const nlohmann::json& payload) {
    send({{"kind", "broadcast"}, {"topic", topic}, {"event", event}, {"payload", payload}});
}

// Joining again under the same topic and key replaces the meta instead of failing. The row is
// written before the message, so the table is not behind the announcement.
void ClusterMember::join(const std::string& topic, const std::string& key,
                         const nlohmann::json& meta) {
    connection_.query(
        "INSERT INTO quillmoth_private.presence (process_id, topic, key, meta) "
        "VALUES ($1::uuid, $2, $3, $4::jsonb) ON CONFLICT (process_id, topic, key) "
        "DO UPDATE SET meta = excluded.meta",
        {id_, topic, key, meta.dump()});
    send({{"kind", "join"}, {"process", id_}, {"topic", topic}, {"key", key}, {"meta", meta}});
}

// The returned key shows whether a row was there; leaving twice announces only one departure.
void ClusterMember::leave(const std::string& topic, const std::string& key) {
    const auto removed = connection_.query(
        "DELETE FROM quillmoth_private.presence WHERE process_id = $1::uuid AND topic = $2 "
        "AND key = $3 RETURNING key",
        {id_, topic, key});
    if (!removed.empty())
        send({{"kind", "leave"}, {"process", id_}, {"topic", topic}, {"key", key}});
}

void ClusterMember::end_sessions(const std::vector<std::string>& session_ids) {
    send({{"kind", "sessions_ended"}, {"topic", ""}, {"sessions", session_ids}});
}

// Covers the entries of all processes, this one included.
std::vector<PresenceEntry> ClusterMember::presence(const std::string& topic) {
    std::vector<PresenceEntry> entries;
    for (const PgRow& row :
         connection_.query("SELECT process_id::text AS process, topic, key, meta::text AS meta "
                           "FROM quillmoth_private.presence WHERE topic = $1 ORDER BY key",
                           {topic})) {
        entries.push_back(entry_of(row));
    }
    return entries;
}

std::vector<PresenceEntry> ClusterMember::everyone_present() {
    std::vector<PresenceEntry> entries;
    for (const PgRow& row :
         connection_.query("SELECT process_id::text AS process, topic, key, meta::text AS meta "
                           "FROM quillmoth_private.presence ORDER BY topic, key")) {
        entries.push_back(entry_of(row));
    }
    return entries;
}

// Waits up to timeout_ms for the first message that counts, then takes the rest that is already
// there without waiting. An empty list means that none came in time.
std::vector<nlohmann::json> ClusterMember::next_messages(int timeout_ms) {
    std::vector<nlohmann::json> messages;
    // Its own messages and notifications that are not messages do not end the wait.
    int wait_ms = timeout_ms;
    while (auto notification = listener_.next_notification(wait_ms)) {
        nlohmann::json message = received_message(listener_, notification->payload);
        // PostgreSQL also delivers a notification to listeners of the process that sent it, so a
        // member has to skip its own. The form is tested first because the sender may be absent.
        if (!well_formed(message) || message["sender"] == id_) continue;
        messages.push_back(std::move(message));
        wait_ms = 0;
    }
    return messages;
}

// A process's lock is free only once its connection has ended; taking it proves the process is
// gone, and holding it while removing keeps two processes from removing the same one.
std::vector<PresenceEntry> ClusterMember::remove_ended_processes() {
    std::vector<PresenceEntry> removed;
    for (const PgRow& process : connection_.query(
             "SELECT id::text, lock_key::text FROM quillmoth_private.backend_processes "
             "WHERE id <> $1::uuid",
             {id_})) {
        const std::string& lock = *process.values[1];
        // The try variant answers at once instead of waiting. Anything but "t" means that another
        // session holds the lock: the process itself, or a member that is already removing it.
        if (connection_.query("SELECT pg_try_advisory_lock($1::bigint) AS free", {lock})
                .front()
                .at("free") != "t") {
            continue;
        }
        try {
            remove_process(*process.values[0], removed);
        } catch (const PgError&) {
            // A session's lock survives a failed statement, so it has to be given back by hand. If
            // it were kept, the ended process would look alive to the others.
            connection_.query("SELECT pg_advisory_unlock($1::bigint)", {lock});
            throw;
        }
        connection_.query("SELECT pg_advisory_unlock($1::bigint)", {lock});
    }
    return removed;
}

// Collects the deleted entries in removed because next_messages skips a member's own messages: the
// caller learns of these departures from the list, the other members from the channel.
void ClusterMember::remove_process(const std::string& process,
                                   std::vector<PresenceEntry>& removed) {
    for (const PgRow& row :
         connection_.query("DELETE FROM quillmoth_private.presence WHERE process_id = $1::uuid "
                           "RETURNING process_id::text AS process, topic, key, meta::text AS meta",
                           {process})) {
        PresenceEntry entry = entry_of(row);
        // Here "process" names the ended process, while send sets "sender" to this one.
        send({{"kind", "leave"}, {"process", process}, {"topic", entry.topic}, {"key", entry.key}});
        removed.push_back(std::move(entry));
    }
    connection_.query("DELETE FROM quillmoth_private.backend_processes WHERE id = $1::uuid",
                      {process});
}

}  // namespace quillmoth::backend::postgres
