// Backend processes on one database, each a ClusterMember with its own connection: broadcasts and
// presence reach the others in each sender's order, and a process that dies leaves no presence.
#include "quillmoth/backend/postgres/cluster_member.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "pg_test_cluster.hpp"

namespace quillmoth::backend::postgres {
namespace {
using nlohmann::json;

// Presence lives in the shared database and the tests reuse the topic "room", so a test that joins
// takes its entries out again at its end, except the last one.
class PostgresCluster : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::migrated_database("qm_cluster"); }

    static std::unique_ptr<ClusterMember> process() {
        return std::make_unique<ClusterMember>(testing::database_url("qm_cluster"));
    }

    static std::vector<std::string> keys(ClusterMember& member, const std::string& topic) {
        std::vector<std::string> found;
        for (const PresenceEntry& entry : member.presence(topic)) found.push_back(entry.key);
        return found;
    }
};

TEST_F(PostgresCluster, BroadcastsReachTheOtherProcessesInTheSendersOrder) {
    const auto first = process();
    const auto second = process();
    const auto third = process();
    // Too long for a single PostgreSQL notification, which by default holds under 8000 bytes.
    // Message 7 carries it, to show that a large message keeps its place among small ones.
    const std::string large(20'000, 'x');
    for (int i = 0; i < 30; ++i) {
        first->broadcast("room", "stroke", {{"n", i}, {"big", i == 7 ? large : ""}});
        // Runs for i = 0, 10 and 20, so the third process sends three messages.
        if (i % 10 == 0) third->broadcast("room", "cursor", {{"n", i}});
    }
    for (ClusterMember* receiver : {second.get(), third.get()}) {
        // A process does not hear itself: the second receives 30 + 3 = 33 messages, while the
        // third receives just the 30 from the first.
        const bool hears_third = receiver != third.get();
        const auto messages = testing::receive(hears_third ? 33 : 30,
                                               [&](int ms) { return receiver->next_messages(ms); });
        ASSERT_EQ(messages.size(), hears_third ? 33u : 30u);
        int next_from_first = 0;
        for (const json& message : messages) {
            ASSERT_NE(message["sender"], receiver->id()) << "its own message came back";
            // Order is promised per sender only, so the third process's messages may fall anywhere
            // between these and are passed over.
            if (message["sender"] != first->id()) continue;
            EXPECT_EQ(message["kind"], "broadcast");
            EXPECT_EQ(message["event"], "stroke");
            // Sequence numbers start at 1 for a new member while n starts at 0, so the stroke with
            // n = 7 has seq 8.
            EXPECT_EQ(message["seq"], next_from_first + 1);
            EXPECT_EQ(message["payload"]["n"], next_from_first);
            EXPECT_EQ(message["payload"]["big"].get<std::string>().size(),
                      next_from_first == 7 ? large.size() : 0u);
            ++next_from_first;
        }
        EXPECT_EQ(next_from_first, 30);
    }
}

TEST_F(PostgresCluster, ABatchArrivesWholeAndInOrder) {
    const auto first = process();
    const auto second = process();
    // Twenty broadcasts and one join make 21 messages. The join follows the broadcast with n = 10,
    // so it lands at index 11 and later broadcasts move up by one; the large one, n = 3, keeps
    // index 3.
    first->batch([&] {
        for (int i = 0; i < 20; ++i) {
            first->broadcast("room", "stroke",
                             {{"n", i}, {"big", std::string(i == 3 ? 9000 : 0, 'x')}});
            if (i == 10) first->join("room", "ana", {});
        }
    });
    const auto messages = testing::receive(21, [&](int ms) { return second->next_messages(ms); });
    ASSERT_EQ(messages.size(), 21u);
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i]["seq"], i + 1);
    EXPECT_EQ(messages[11]["kind"], "join");
    EXPECT_EQ(messages[3]["payload"]["big"].get<std::string>().size(), 9000u);
    first->leave("room", "ana");
}

TEST_F(PostgresCluster, PresenceIsSharedAndLeavesAreAnnounced) {
    const auto first = process();
    const auto second = process();
    first->join("room", "ana", {{"name", "Ana"}});
    second->join("room", "ben", {{"name", "Ben"}});
    second->join("other", "ben", {});
    // The second process has not read any messages yet, so ana is found through the shared
    // database and not through what it has heard.
    EXPECT_EQ(keys(*second, "room"), (std::vector<std::string>{"ana", "ben"}));

    first->leave("room", "ana");
    // The second process's own two joins do not come back to it, which leaves ana's join and
    // leave.
    const auto messages = testing::receive(2, [&](int ms) { return second->next_messages(ms); });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["kind"], "join");
    EXPECT_EQ(messages[0]["meta"]["name"], "Ana");
    EXPECT_EQ(messages[1]["kind"], "leave");
    EXPECT_EQ(messages[1]["key"], "ana");
    // Ben is still present in "other" too, but presence is answered for one topic at a time.
    EXPECT_EQ(keys(*first, "room"), (std::vector<std::string>{"ben"}));
    second->leave("room", "ben");
    second->leave("other", "ben");
}

TEST_F(PostgresCluster, AProcessThatDiesLeavesNoPresenceBehind) {
    auto dying = process();
    const auto survivor = process();
    const auto bystander = process();
    dying->join("room", "ana", {{"name", "Ana"}});
    bystander->join("room", "cy", {});
    survivor->join("room", "ben", {});
    EXPECT_TRUE(survivor->remove_ended_processes().empty()) << "every process is alive";

    // The process's connection ends as in a crash (the call waits until it has).
    const auto admin = std::make_unique<PgConnection>(testing::database_url("qm_cluster"));
    // Each member's session holds an advisory lock whose key is stored beside its id in
    // backend_processes. The lock therefore leads to the session to end, and PostgreSQL frees the
    // lock when that session is gone.
    admin->query(
        "SELECT pg_terminate_backend(pid, 30000) FROM pg_locks WHERE locktype = 'advisory' "
        "AND objid::bigint = (SELECT lock_key FROM quillmoth_private.backend_processes "
        "WHERE id = $1::uuid)",
        {dying->id()});
    // Copied first, because the id is still needed after the member is destroyed.
    const std::string dead = dying->id();
    // Comes after the session has ended; the other way round, this would exercise an orderly
    // shutdown instead of a crash.
    dying.reset();

    const auto removed = survivor->remove_ended_processes();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].key, "ana");
    EXPECT_EQ(removed[0].process, dead);
    // Cy joined before ben, so the expected order is by key, not by time of joining.
    EXPECT_EQ(keys(*bystander, "room"), (std::vector<std::string>{"ben", "cy"}));
    bool told = false;
    // The bystander hears three messages: ana's join, ben's join and ana's leave. The leave must
    // name the dead process as the entry's owner, even though that process could not announce it.
    for (const json& message :
         testing::receive(3, [&](int ms) { return bystander->next_messages(ms); }))
        told = told || (message["kind"] == "leave" && message["key"] == "ana" &&
                        message["process"] == dead);
    EXPECT_TRUE(told) << "the other processes hear that the entry left";
    // The survivor has already cleared the dead process, so a second sweep reports nothing again.
    EXPECT_TRUE(bystander->remove_ended_processes().empty());
}

}  // namespace
}  // namespace quillmoth::backend::postgres
