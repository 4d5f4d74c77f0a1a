// Several users do random reads and writes on every table of the PostgreSQL schema, each as a
// request of their own role and claims; live sessions, participants and invites are written as
// the service, as the web API does. A model of who owns and may see what predicts every answer:
// no read or write of a row the user may not touch, and no refusal of one they may. The model and
// the sequence of actions are those of the randomized access test of the REST interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/postgres/migrations.hpp"

namespace quillmoth::backend::postgres {
namespace {
using testing::Outcome;
using testing::Role;

// Makes four users, then runs a seeded sequence of random statements against a migrated PostgreSQL
// database and compares what the database did with an in-memory prediction. For each step
// RandomAccess picks an actor and another user, act() turns one random number into an action, and
// AccessModel says what should come of it. Rows that were really inserted enter the model with the
// id the database gave them, and rows really deleted leave it with their dependants, so later
// predictions start from the state of the tables. Mismatches are collected as text instead of
// stopping the run, and the test expects that list to be empty.
struct Row {
    std::string table;
    std::string id;
    // The user in the row's user_id, sender_id or host_user_id column; a profile is its own owner.
    std::string owner;
    std::string parent;  // the sketch, community item or session the row belongs to
    std::string other;   // a share's or invite's recipient
};

// Kept beside the session's Row, under the same id, because membership decides who reads the
// session, its participants and its sketch. The host is a member from the start.
struct Session {
    std::string host;
    std::string sketch;
    std::set<std::string> members;
};

constexpr std::array<const char*, 5> kOwnTables = {"sketches", "user_brushes", "user_fonts",
                                                   "community_brushes", "community_fonts"};
// list() compares the whole visible content of these tables, so every row in them must also be in
// the model. A table added here needs its rule in readable(), or the final return there declares
// its rows visible to everyone.
constexpr std::array<const char*, 13> kListed = {"sketches",
                                                 "user_brushes",
                                                 "user_fonts",
                                                 "community_brushes",
                                                 "community_fonts",
                                                 "sketch_public_links",
                                                 "sketch_shares",
                                                 "sketch_live_sessions",
                                                 "sketch_live_participants",
                                                 "sketch_live_invites",
                                                 "community_brush_hearts",
                                                 "community_font_downloads",
                                                 "users"};

bool own_table(const std::string& table) {
    return std::find(kOwnTables.begin(), kOwnTables.end(), table) != kOwnTables.end();
}

// A value naming the step, e.g. n42 (built up in place: GCC 12 misreads "n" + std::string).
std::string numbered(char prefix, int step) {
    // The parentheses matter: braces would build a two-character string from the code 1 and the
    // prefix.
    std::string text(1, prefix);
    text += std::to_string(step);
    return text;
}

std::string name_column(const std::string& table) {
    return table == "sketches" ? "title" : "name";
}

// Who may see and write what, from the rows the users made.
class AccessModel {
  public:
    // Insertion order is kept, so a pick by position repeats with the same seed although the ids
    // come from the database.
    std::vector<Row> rows;
    std::map<std::string, Session> sessions;

    // Predicts whether a SELECT by this user returns the row. Shares and invites have two readers,
    // the sender in owner and the recipient in other.
    bool readable(const Row& row, const std::string& user) const {
        if (row.table == "sketches") return sketch_readable(row.id, user);
        if (row.table == "user_brushes" || row.table == "user_fonts") return row.owner == user;
        // The sketch's owner decides here, so someone who reads the sketch through a share still
        // does not see its link.
        if (row.table == "sketch_public_links") return owns(row.parent, user);
        if (row.table == "sketch_shares" || row.table == "sketch_live_invites")
            return row.owner == user || row.other == user;
        // at() throws if the session has no entry, so a session's row and its entry in sessions
        // must be added and removed together.
        if (row.table == "sketch_live_sessions") return sessions.at(row.id).members.contains(user);
        if (row.table == "sketch_live_participants")
            return sessions.at(row.parent).members.contains(user);
        return true;  // community items, hearts and downloads, profiles
    }

    // Predicts UPDATE and DELETE. For a public link, readable() already means owning the sketch;
    // for the other tables only the row's own owner may write, and a share or a live session gives
    // no right to change the sketch.
    bool writable(const Row& row, const std::string& user) const {
        if (row.table == "sketch_public_links") return readable(row, user);
        return own_table(row.table) && row.owner == user;
    }

    bool owns(const std::string& sketch, const std::string& user) const {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
            return r.table == "sketches" && r.id == sketch && r.owner == user;
        });
    }

    // Rows that point at a removed row go with it.
    void remove(const std::string& id) {
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
        if (found == rows.end()) return;
        // Copied first, because erasing the row invalidates found.
        const std::string table = found->table;
        rows.erase(found);
        std::vector<std::string> children;
        for (const Row& r : rows)
            if (r.parent == id) children.push_back(r.id);
        // The child ids were gathered beforehand because each call erases from rows, which would
        // break a loop over it. Removing a sketch this way takes its shares, links and sessions,
        // and each session in turn takes its participants and invites.
        for (const std::string& child : children) remove(child);
        if (table == "sketch_live_sessions") sessions.erase(id);
    }

  private:
    // There are three ways to read a sketch: owning it, having received a share of it, or being a
    // member of a live session on it. Membership is enough without a share.
    bool sketch_readable(const std::string& sketch, const std::string& user) const {
        if (owns(sketch, user)) return true;
        const bool shared = std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
            return r.table == "sketch_shares" && r.parent == sketch && r.other == user;
        });
        return shared || std::any_of(sessions.begin(), sessions.end(), [&](const auto& s) {
                   return s.second.sketch == sketch && s.second.members.contains(user);
               });
    }
};

// The same small generator as the REST test, so a failing run can be repeated.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : state_(seed) {}
    double next() {
        // Unsigned 32-bit arithmetic wraps, which keeps the sequence the same on every platform.
        state_ = state_ * 1664525u + 1013904223u;
        // Dividing by 2 to the power of 32 gives a value from 0 up to but not including 1, which
        // pick() relies on to stay in range.
        return state_ / 4294967296.0;
    }
    template <typename Items>
    const auto& pick(const Items& items) {
        // With 5 items, 0.79 gives 3.95 and so index 3. The items must not be empty, since index 0
        // would then be out of range; act() tests its lists before picking. The answer is a
        // reference into the caller's container.
        return items[static_cast<std::size_t>(next() * static_cast<double>(items.size()))];
    }

  private:
    std::uint32_t state_;
};

class RandomAccess {
  public:
    explicit RandomAccess(PgConnection& db, std::uint32_t seed) : db_(db), random_(seed) {
        for (int i = 0; i < 4; ++i) {
            users_.push_back(
                db_.query("INSERT INTO auth.users (email) VALUES ($1) RETURNING id::text",
                          {"access" + std::to_string(i) + "@example.com"})
                    .front()
                    .values.front()
                    .value());
        }
        // Profiles are listed too, so the model must know them before the first step. This counts
        // on each auth.users insert having made one row in users with the same id.
        for (const std::string& user : users_) model_.rows.push_back({"users", user, user, "", ""});
    }

    void run(int steps) {
        // The step is a member because the names and tokens written during it are derived from it.
        for (step_ = 0; step_ < steps; ++step_) {
            actor_ = random_.pick(users_);
            std::vector<std::string> others;
            for (const std::string& u : users_)
                if (u != actor_) others.push_back(u);
            // Drawn from the three remaining users, so an action done for another user can't turn
            // out to be for the actor.
            other_ = random_.pick(others);
            act(random_.next());
        }
    }

    int operations() const { return operations_; }
    const std::vector<std::string>& violations() const { return violations_; }

  private:
    // Runs the statement under the actor's claims unless who names someone else, as live_session()
    // does to read as a participant.
    Outcome as_actor(const std::string& sql, const std::vector<PgParam>& params,
                     const std::string& who = {}) {
        return testing::run_as(db_, Role::Authenticated, who.empty() ? actor_ : who, sql, params,
                               true);
    }
    // Used for the tables users don't write themselves, and to look at a row independently of what
    // the actor can see.
    Outcome as_service(const std::string& sql, const std::vector<PgParam>& params) {
        return testing::run_as(db_, Role::Service, "", sql, params, true);
    }
    // Gives the first column of the first row, or an empty string when the statement failed or
    // returned nothing.
    static std::string id_of(const Outcome& outcome) {
        return outcome.ok() && !outcome.rows.empty() ? outcome.rows.front().values.front().value()
                                                     : "";
    }

    void check(const std::string& what, bool expected, bool actual) {
        // Counted whether or not the answer matches, because the test also demands a minimum
        // number of checks.
        ++operations_;
        if (expected != actual)
            violations_.push_back(what + ": expected " + (expected ? "true" : "false") + ", got " +
                                  (actual ? "true" : "false"));
    }

    // Answers copies, so the Row an action works on stays valid while that action adds to or
    // removes from the model. The filter is a plain function pointer, so it can't capture
    // anything.
    std::vector<Row> rows_where(bool (*keep)(const Row&)) const {
        std::vector<Row> kept;
        std::copy_if(model_.rows.begin(), model_.rows.end(), std::back_inserter(kept), keep);
        return kept;
    }

    // The ranges give inserts and lists 20% each, updates and live sessions 15% each, and the
    // other three 10% each. When the wanted list is empty the action falls through to a later
    // branch: 0.7 with no community item but one sketch becomes share_or_link(), and with no
    // sketch either nothing happens.
    void act(double action) {
        const auto named = rows_where(
            [](const Row& r) { return own_table(r.table) || r.table == "sketch_public_links"; });
        const auto owned = rows_where([](const Row& r) { return own_table(r.table); });
        const auto items = rows_where([](const Row& r) {
            return r.table == "community_brushes" || r.table == "community_fonts";
        });
        const auto sketches = rows_where([](const Row& r) { return r.table == "sketches"; });
        if (action < 0.2) {
            insert_own();
        } else if (action < 0.4) {
            list();
        } else if (action < 0.55 && !named.empty()) {
            update(random_.pick(named));
        } else if (action < 0.65 && !owned.empty()) {
            remove(random_.pick(owned));
        } else if (action < 0.75 && !items.empty()) {
            count(random_.pick(items));
        } else if (action < 0.85 && !sketches.empty()) {
            share_or_link(random_.pick(sketches));
        } else if (!sketches.empty()) {
            live_session(random_.pick(sketches));
        }
    }

    void insert_own() {
        const std::string table = random_.pick(kOwnTables);
        // About three inserts in ten name the other user as owner, and those must be refused.
        const bool as_other = random_.next() < 0.3;
        const std::string owner = as_other ? other_ : actor_;
        const std::string name = numbered('n', step_);
        const Outcome made =
            table == "sketches"
                ? as_actor(
                      "INSERT INTO sketches (user_id, title, width, height, canvas_data) "
                      "VALUES ($1, $2, 2, 2, '{}') RETURNING id::text",
                      {owner, name})
                : as_actor("INSERT INTO " + table +
                               " (user_id, name) VALUES ($1, $2) RETURNING id::text",
                           {owner, name});
        check("inserts " + table + (as_other ? " for another" : " for self"), !as_other, made.ok());
        // Recorded even if the insert should have been refused, so one violation does not upset
        // the later predictions.
        if (made.ok()) model_.rows.push_back({table, id_of(made), owner, "", ""});
    }

    void list() {
        const std::string table = random_.pick(kListed);
        // There is no WHERE clause, so the table's policies alone narrow the result.
        const Outcome seen = as_actor("SELECT id::text FROM " + table, {});
        std::set<std::string> ids;
        for (const PgRow& row : seen.rows) ids.insert(row.values.front().value());
        std::set<std::string> expected;
        for (const Row& row : model_.rows)
            if (row.table == table && model_.readable(row, actor_)) expected.insert(row.id);
        // The sets must match exactly, so both a hidden row that shows and a visible row that is
        // missing count. ok() is needed as well, since a refused query also gives an empty set.
        check("lists " + table, true, seen.ok() && ids == expected);
    }

    void update(const Row& row) {
        const bool link = row.table == "sketch_public_links";
        // Row policies make an UPDATE skip a row the user may not touch rather than fail, so the
        // returned rows, not the absence of an error, show whether it was changed.
        const Outcome changed = as_actor(
            "UPDATE " + row.table + " SET " +
                (link ? "enabled = $1::boolean" : name_column(row.table) + " = $1") +
                " WHERE id = $2 RETURNING id",
            {link ? (random_.next() < 0.5 ? "true" : "false") : numbered('u', step_), row.id});
        check("updates " + row.table + " of another", model_.writable(row, actor_),
              changed.rows.size() == 1);
    }

    void remove(const Row& row) {
        // The outcome is ignored because deleting a row hidden by policy succeeds with nothing
        // deleted. The service then looks whether the row is still there.
        as_actor("DELETE FROM " + row.table + " WHERE id = $1", {row.id});
        const bool gone =
            as_service("SELECT id FROM " + row.table + " WHERE id = $1", {row.id}).rows.empty();
        check("deletes " + row.table, model_.writable(row, actor_), gone);
        if (gone) model_.remove(row.id);
    }

    void count(const Row& item) {
        const std::string kind = item.table == "community_brushes" ? "brush" : "font";
        // For a brush this gives community_brush_hearts or community_brush_downloads, and the
        // column below becomes brush_id.
        const std::string table =
            "community_" + kind + (random_.next() < 0.5 ? "_hearts" : "_downloads");
        const bool as_other = random_.next() < 0.3;
        const std::string who = as_other ? other_ : actor_;
        // An item holds at most one heart and one download per user, so a second insert of the
        // same kind must fail.
        const bool duplicate =
            std::any_of(model_.rows.begin(), model_.rows.end(), [&](const Row& r) {
                return r.table == table && r.parent == item.id && r.owner == who;
            });
        const Outcome made = as_actor("INSERT INTO " + table + " (" + kind +
                                          "_id, user_id) VALUES ($1, $2) RETURNING id::text",
                                      {item.id, who});
        check("records " + table, !as_other && !duplicate, made.ok());
        // 42501 is PostgreSQL's insufficient privilege error. A row forged in another's name must
        // get it even if it would also be a duplicate, so that the answer does not reveal that the
        // other user's row exists.
        if (as_other && made.sqlstate != "42501")
            violations_.push_back("forged " + table + " answered " + made.sqlstate);
        // 23505 is a unique violation, expected only when the actor repeats a record of their own.
        if (duplicate && !as_other && made.sqlstate != "23505")
            violations_.push_back("duplicate " + table + " answered " + made.sqlstate);
        if (made.ok()) model_.rows.push_back({table, id_of(made), who, item.id, ""});
    }

    void share_or_link(const Row& sketch) {
        const bool owner = sketch.owner == actor_;
        if (random_.next() < 0.5) {
            const Outcome made = as_actor(
                "INSERT INTO sketch_shares (sketch_id, sender_id, recipient_id) VALUES ($1, $2, "
                "$3) "
                "RETURNING id::text",
                {sketch.id, actor_, other_});
            // Only ownership counts here: sharing the same sketch with the same recipient again is
            // expected to succeed.
            check("shares a sketch", owner, made.ok());
            if (made.ok())
                model_.rows.push_back({"sketch_shares", id_of(made), actor_, sketch.id, other_});
            return;
        }
        char token[33];
        // 32 hexadecimal digits and the closing zero fill the 33 bytes. Step 42 gives thirty zeros
        // and then 2a, so each step has its own token.
        std::snprintf(token, sizeof token, "%032x", static_cast<unsigned>(step_));
        // A sketch can have one public link, so even its owner is refused a second.
        const bool taken = std::any_of(model_.rows.begin(), model_.rows.end(), [&](const Row& r) {
            return r.table == "sketch_public_links" && r.parent == sketch.id;
        });
        const Outcome made = as_actor(
            "INSERT INTO sketch_public_links (sketch_id, user_id, token, enabled) "
            "VALUES ($1, $2, $3, true) RETURNING id::text",
            {sketch.id, actor_, std::string(token)});
        check("links a sketch", owner && !taken, made.ok());
        if (made.ok())
            model_.rows.push_back({"sketch_public_links", id_of(made), actor_, sketch.id, ""});
    }

    // The web API starts sessions only for the sketch's owner, then writes as the service.
    void live_session(const Row& sketch) {
        // Such a step makes no check, which is one reason the run counts fewer operations than it
        // has steps.
        if (sketch.owner != actor_) return;
        std::string session;
        // A session already running on the sketch is reused, so the model holds at most one per
        // sketch.
        for (const auto& [id, s] : model_.sessions)
            if (s.sketch == sketch.id && s.host == actor_) session = id;
        if (session.empty()) {
            char token[33];
            std::snprintf(token, sizeof token, "%032x", static_cast<unsigned>(step_ + 100000));
            session = id_of(
                as_service("INSERT INTO sketch_live_sessions (sketch_id, host_user_id, token) "
                           "VALUES ($1, $2, $3) RETURNING id::text",
                           {sketch.id, actor_, std::string(token)}));
            model_.sessions[session] = {actor_, sketch.id, {actor_}};
            model_.rows.push_back({"sketch_live_sessions", session, actor_, sketch.id, ""});
            // The host is already in members, but still needs a participant row in the database
            // and in the model.
            join(session, actor_);
        }
        if (random_.next() < 0.5) {
            // An invite alone adds no member: the recipient sees the invite, but gains neither the
            // session nor the sketch by it.
            const std::string invite = id_of(
                as_service("INSERT INTO sketch_live_invites (session_id, sender_id, recipient_id) "
                           "VALUES ($1, $2, $3) RETURNING id::text",
                           {session, actor_, other_}));
            model_.rows.push_back({"sketch_live_invites", invite, actor_, session, other_});
        } else {
            // Someone who has joined is not joined again, so each member has a single participant
            // row.
            if (!model_.sessions[session].members.contains(other_)) join(session, other_);
            const Outcome content =
                as_actor("SELECT id FROM sketches WHERE id = $1", {sketch.id}, other_);
            check("a participant reads the live sketch", true, content.rows.size() == 1);
        }
    }

    // Updates members and the participant rows together, since readable() judges participants by
    // the members of their session.
    void join(const std::string& session, const std::string& user) {
        const std::string id = id_of(
            as_service("INSERT INTO sketch_live_participants (session_id, user_id) VALUES ($1, $2) "
                       "RETURNING id::text",
                       {session, user}));
        model_.sessions[session].members.insert(user);
        model_.rows.push_back({"sketch_live_participants", id, user, session, ""});
    }

    PgConnection& db_;
    Generator random_;
    AccessModel model_;
    std::vector<std::string> users_;
    std::string actor_;
    std::string other_;
    int step_ = 0;
    int operations_ = 0;
    std::vector<std::string> violations_;
};

TEST(PostgresRandomAccess, EveryUserTouchesExactlyTheRowsTheRulesAllow) {
    const auto db = testing::migrated_database("qm_random_access");
    // The fixed default makes ordinary runs repeat; setting the variable tries another sequence.
    // Text that does not start with a number counts as seed 0.
    const char* seed = std::getenv("QM_ACCESS_SEED");
    RandomAccess run(
        *db, seed ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : 20261215u);
    run.run(400);
    std::printf("randomized access on PostgreSQL: %d operations checked, %zu violations\n",
                run.operations(), run.violations().size());
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // violations.
    EXPECT_EQ(run.violations(), std::vector<std::string>{});
    // Guards against a run that passes because it checked hardly anything.
    EXPECT_GT(run.operations(), 300);
}

}  // namespace
}  // namespace quillmoth::backend::postgres
