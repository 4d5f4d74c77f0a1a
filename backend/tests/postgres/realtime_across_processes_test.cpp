// The realtime services of several backend processes on one database, each a gateway with its
// own connections: broadcasts, presence and row changes reach sockets on any of them, under the
// channel and read rules of the process that holds the socket.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "pg_test_cluster.hpp"
#include "quillmoth/backend/realtime/postgres_realtime.hpp"
#include "quillmoth/backend/realtime/protocol.hpp"

namespace quillmoth::backend::realtime {
namespace {
using nlohmann::json;
namespace pg = postgres;

// Builds several realtime services inside one test program, all on the same database, and checks
// what sockets on one receive when something happens on another. A Socket feeds messages into a
// ChannelProtocol on one gateway's hub, and its WaitingPeer decodes the frames that come back and
// lets the test wait for them. A Process must be declared before the sockets that use its hub, so
// that it outlives them. To show that something did not arrive, the tests first wait for a message
// that does arrive, and only then look at the socket that should have stayed silent.
#define ANA "00000000-0000-4000-8000-00000000000a"
// These are macros so that they join neighbouring string literals, as in "session-" ANA and the
// SQL texts.
#define BEN "00000000-0000-4000-8000-00000000000b"

// A socket that keeps what it is sent, as [join_ref, ref, topic, event, payload], and lets the
// test wait for what arrives from other threads.
class WaitingPeer : public Peer {
  public:
    void send(Frame frame) override {
        // The low seven bits of a WebSocket frame's second byte hold the length. The value 126
        // means two more length bytes, so the body starts at 4; 127 means eight more, so it starts
        // at 10; a shorter body starts at 2.
        const auto length = static_cast<unsigned char>((*frame)[1]) & 0x7f;
        const std::string body = frame->substr(length == 126 ? 4 : length == 127 ? 10 : 2);
        json message;
        if (static_cast<unsigned char>((*frame)[0]) == 0x82) {  // a binary user broadcast
            // Bytes 1 and 2 hold the lengths of topic and event, and the texts start at byte 5.
            // For "realtime:room" and "raw", 13 and 3 characters long, the payload starts at 21.
            const std::size_t topic = static_cast<unsigned char>(body[1]);
            const std::size_t event = static_cast<unsigned char>(body[2]);
            const std::string payload = body.substr(5 + topic + event);
            message = {nullptr,
                       nullptr,
                       body.substr(5, topic),
                       "broadcast",
                       {{"event", body.substr(5 + topic, event)}}};
            // Byte 4 is 1 when the payload is JSON. Anything else is kept unparsed under "bytes",
            // so that a test can compare it byte for byte.
            if (body[4] == 1) {
                message[4]["payload"] = json::parse(payload);
            } else {
                message[4]["bytes"] = payload;
            }
        } else {
            message = json::parse(body);
        }
        {
            // Decoding is done by now, so the lock covers only the append that wait_for() may be
            // racing with.
            const std::lock_guard lock(mutex_);
            received_.push_back(std::move(message));
        }
        arrived_.notify_all();
    }
    WireFormat format() const override { return WireFormat::Arrays; }

    // Waits (bounded, so that a fault fails instead of hanging) until `count` messages of
    // `event` arrived, and answers them; earlier messages of other events are kept.
    std::vector<json> wait_for(const std::string& event, std::size_t count) {
        // After a timeout this answers what is there, so callers check the size themselves. It can
        // also answer more than count, and a count of 0 does not wait at all but takes a look at
        // the present state.
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(30),
                          [&] { return of(event).size() >= count; });
        return of(event);
    }

  private:
    // The caller must hold mutex_. The wait condition does too, since a condition variable
    // evaluates it with the lock taken.
    std::vector<json> of(const std::string& event) const {
        std::vector<json> found;
        for (const json& message : received_)
            if (message[3] == event) found.push_back(message);
        return found;
    }
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<json> received_;
};

// Tokens read "user:<id>".
std::variant<Identity, TokenRefused> check_token(std::string_view token) {
    // Drops the five characters of "user:", so "user:abc" becomes user abc in session
    // "session-abc". Deriving the session from the user lets a test end it by name.
    return Identity{std::string(token.substr(5)), 0, "session-" + std::string(token.substr(5))};
}

struct Socket {
    explicit Socket(Hub& hub)
        : peer(std::make_shared<WaitingPeer>()), protocol(hub, check_token, limits, peer) {}

    // Goes through text and decode_text(), so a message is parsed as it would be from the wire. A
    // failed assertion leaves only this function, not the test that called it.
    void push(const json& message) {
        const auto decoded = decode_text(message.dump());
        ASSERT_TRUE(std::holds_alternative<InboundMessage>(decoded));
        protocol.on_message(std::get<InboundMessage>(decoded), 100);
    }
    void join(const std::string& topic, const json& config, const std::string& user = "") {
        json payload = {{"config", config}};
        // Without a user no token is sent, and the socket joins as nobody signed in.
        if (!user.empty()) payload["access_token"] = "user:" + user;
        push({"1", "1", topic, "phx_join", payload});
    }
    void track(const std::string& topic, const json& state) {
        push({"1", "2", topic, "presence", {{"event", "track"}, {"payload", state}}});
    }

    // limits and peer must stay declared before protocol, which is built from them, because
    // members are initialised in order of declaration.
    Limits limits;
    std::shared_ptr<WaitingPeer> peer;
    ChannelProtocol protocol;
};

// One backend process's realtime service.
struct Process {
    // The read check given to the gateway refuses every row, so the deliveries that the row change
    // test expects can't be owed to it.
    explicit Process(const std::string& url)
        : pool(url, 2),
          gateway(check_token,
                  [](const std::string&, const std::string&, const json&) { return false; }),
          realtime(std::make_unique<PostgresRealtime>(
              url, gateway, pool, ClusterRelay::Timing{std::chrono::milliseconds(20), 20})) {}

    pg::PgPool pool;
    Gateway gateway;
    // Declared last and so destroyed first, while the gateway and pool it was given still exist.
    std::unique_ptr<PostgresRealtime> realtime;
};

class RealtimeAcrossProcesses : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so the tests share one database and the two users in it.
    static void SetUpTestSuite() {
        const auto db = pg::testing::migrated_database("qm_realtime");
        db->execute("INSERT INTO auth.users (id, email) VALUES ('" ANA "', 'ana@x'), ('" BEN
                    "', 'ben@x')");
    }
    static std::string url() { return pg::testing::database_url("qm_realtime"); }
};

TEST_F(RealtimeAcrossProcesses, BroadcastsReachTheOtherProcessInTheSendersOrder) {
    Process first(url()), second(url());
    // near shares the sender's process and far does not, so the same expectations cover local and
    // relayed delivery.
    Socket sender(first.gateway.hub()), near(first.gateway.hub()), far(second.gateway.hub());
    sender.join("realtime:room", json::object());
    near.join("realtime:room", json::object());
    far.join("realtime:room", json::object());
    // Message 5 carries 9000 characters, more than a PostgreSQL notification can hold by default,
    // and must still arrive whole and in its place.
    for (int n = 0; n < 40; ++n) {
        sender.push({"1",
                     "3",
                     "realtime:room",
                     "broadcast",
                     {{"event", "stroke"},
                      {"payload", {{"n", n}, {"big", n == 5 ? std::string(9000, 'x') : ""}}}}});
    }
    // A binary payload crosses as it was sent.
    const std::string bytes("\x00\x01\xff stroke", 10);
    const std::string topic = "realtime:room";
    // Seven header bytes, of which the fourth is the topic length and the fifth the length of
    // "raw". Topic, event and payload follow without separators, so these lengths must fit the
    // text appended next. The braces keep the zero bytes in the string.
    std::string frame{3, 0, 0, static_cast<char>(topic.size()), 3, 0, 0};
    frame += topic + "raw" + bytes;
    const auto binary = decode_binary(frame);
    ASSERT_TRUE(std::holds_alternative<InboundMessage>(binary));
    sender.protocol.on_message(std::get<InboundMessage>(binary), 100);

    for (Socket* receiver : {&near, &far}) {
        // 40 numbered messages and the binary one, which was sent last and so must be at index 40.
        const auto heard = receiver->peer->wait_for("broadcast", 41);
        ASSERT_EQ(heard.size(), 41u);
        for (int n = 0; n < 40; ++n) EXPECT_EQ(heard[n][4]["payload"]["n"], n);
        EXPECT_EQ(heard[5][4]["payload"]["big"].get<std::string>().size(), 9000u);
        EXPECT_EQ(heard[40][4]["bytes"], bytes);
    }
    EXPECT_TRUE(sender.peer->wait_for("broadcast", 0).empty()) << "its own came back";
}

TEST_F(RealtimeAcrossProcesses, ChannelRulesHoldOnTheProcessThatHoldsTheSocket) {
    Process first(url()), second(url());
    Socket ben(first.gateway.hub()), owner(second.gateway.hub()), other(second.gateway.hub());
    // The topic names Ana as the owner of the inbox. Ben joins it on both processes, once to send
    // and once to try to listen.
    const std::string inbox = "realtime:user-inbox:" ANA;
    ben.join(inbox, {{"private", true}}, BEN);
    owner.join(inbox, {{"private", true}}, ANA);
    other.join(inbox, {{"private", true}}, BEN);
    ben.push({"1", "3", inbox, "broadcast", {{"event", "live-invite"}, {"payload", {{"n", 1}}}}});
    ben.push({"1", "4", inbox, "broadcast", {{"event", "stroke"}, {"payload", {{"n", 2}}}}});
    // A later message from the same sender shows the earlier ones have been through.
    ben.push({"1", "5", inbox, "broadcast", {{"event", "sketch-share"}, {"payload", {{"n", 3}}}}});

    // Messages 1 and 3 are expected. Had "stroke" crossed, it would stand second and the check on
    // index 1 would see 2.
    const auto heard = owner.peer->wait_for("broadcast", 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0][4]["payload"]["n"], 1);
    EXPECT_EQ(heard[1][4]["payload"]["n"], 3) << "an event the sender may not send crossed";
    EXPECT_TRUE(other.peer->wait_for("broadcast", 0).empty()) << "only the owner hears an inbox";
}

TEST_F(RealtimeAcrossProcesses, ASignOutOnOneProcessEndsTheSessionsChannelsOnTheOthers) {
    Process first(url()), second(url());
    Socket sender(first.gateway.hub()), ana(second.gateway.hub()), ben(second.gateway.hub());
    sender.join("realtime:room", json::object());
    ana.join("realtime:room", json::object(), ANA);
    ben.join("realtime:room", json::object(), BEN);
    // The end is requested on the first process while Ana's socket is on the second, so it has to
    // travel there to take effect.
    first.realtime->end_sessions({"session-" ANA});
    // The same sender's later message shows the end has been through.
    sender.push({"1", "3", "realtime:room", "broadcast", {{"event", "e"}, {"payload", {}}}});

    // Ben is in the same channel on the same process as Ana, so his copy shows that the message
    // got there and that only her session was ended.
    EXPECT_EQ(ben.peer->wait_for("broadcast", 1).size(), 1u);
    EXPECT_TRUE(ana.peer->wait_for("broadcast", 0).empty());
}

TEST_F(RealtimeAcrossProcesses, PresenceIsSharedAndLeavesWhenTheSocketGoes) {
    Process first(url()), second(url());
    auto ana = std::make_unique<Socket>(first.gateway.hub());
    Socket watcher(second.gateway.hub());
    watcher.join("realtime:live", {{"presence", {{"key", "watcher"}}}});
    ana->join("realtime:live", {{"presence", {{"key", "ana"}}}});
    ana->track("realtime:live", {{"name", "Ana"}});

    // The watcher joined before Ana was tracked, so it learns of her through a diff.
    const auto diffs = watcher.peer->wait_for("presence_diff", 1);
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0][4]["joins"]["ana"]["metas"][0]["name"], "Ana");

    // A process that starts later shows the entries of the others at once.
    Process third(url());
    Socket late(third.gateway.hub());
    late.join("realtime:live", json::object());
    // A socket that joins afterwards gets the whole state instead, here with an entry tracked
    // through a different process.
    const auto state = late.peer->wait_for("presence_state", 1);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0][4]["ana"]["metas"][0]["name"], "Ana");

    // The socket goes without sending a leave or untrack message, so the closing alone must
    // withdraw the entry.
    ana->protocol.on_closed();
    // wait_for() counts from the beginning, so the earlier join is still at index 0 and the leave
    // is at index 1.
    const auto left = watcher.peer->wait_for("presence_diff", 2);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[1][4]["leaves"].contains("ana"));
}

TEST_F(RealtimeAcrossProcesses, AProcessThatDiesLosesItsPresenceEverywhere) {
    Process survivor(url());
    auto dying = std::make_unique<Process>(url());
    Socket watcher(survivor.gateway.hub());
    Socket ana(dying->gateway.hub());
    watcher.join("realtime:live", json::object());
    ana.join("realtime:live", {{"presence", {{"key", "ana"}}}});
    ana.track("realtime:live", {{"name", "Ana"}});
    // Waiting for the join first makes sure that the survivor knows the entry before the other
    // process is cut off.
    ASSERT_EQ(watcher.peer->wait_for("presence_diff", 1).size(), 1u);

    // Its connections end as in a crash (the call waits until they have).
    pg::PgConnection admin(url());
    // Each process has a lock key in backend_processes, and the connection holding the advisory
    // lock with that key is the one to end. The survivor's key differs, so its connection stays.
    // The dying object itself remains in memory and gets no chance to withdraw its presence in an
    // orderly way.
    admin.query(
        "SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid() AND pid IN "
        "(SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objid::bigint = "
        "(SELECT lock_key FROM quillmoth_private.backend_processes WHERE id = $1::uuid))",
        {dying->realtime->process_id()});

    const auto diffs = watcher.peer->wait_for("presence_diff", 2);
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_TRUE(diffs[1][4]["leaves"].contains("ana"));
}

TEST_F(RealtimeAcrossProcesses, RowChangesReachSubscribersOfEveryProcessThatMayReadThem) {
    Process first(url()), second(url());
    const json changes = {
        {"postgres_changes", {{{"event", "*"}, {"schema", "public"}, {"table", "user_brushes"}}}}};
    Socket ana_here(first.gateway.hub()), ana_there(second.gateway.hub()),
        ben(second.gateway.hub()), nobody(second.gateway.hub());
    ana_here.join("realtime:brushes", changes, ANA);
    ana_there.join("realtime:brushes", changes, ANA);
    ben.join("realtime:brushes", changes, BEN);
    nobody.join("realtime:brushes", changes);

    // A connection of its own, outside both processes, so the changes have to reach the gateways
    // from the database.
    pg::PgConnection writer(url());
    // Ben's row is written first: if Ana's sockets could see it, "ink" and not "pen" would be the
    // first thing they hear.
    writer.execute("INSERT INTO public.user_brushes (user_id, name) VALUES ('" BEN "', 'ink')");
    writer.execute("INSERT INTO public.user_brushes (user_id, name) VALUES ('" ANA "', 'pen')");
    // By the time this is delivered the row is gone, yet Ana must still be recognised as its
    // reader from the old record.
    writer.execute("DELETE FROM public.user_brushes WHERE user_id = '" ANA "'");

    for (Socket* socket : {&ana_here, &ana_there}) {
        const auto heard = socket->peer->wait_for("postgres_changes", 2);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0][4]["data"]["type"], "INSERT");
        EXPECT_EQ(heard[0][4]["data"]["record"]["name"], "pen");
        EXPECT_EQ(heard[1][4]["data"]["type"], "DELETE");
        EXPECT_EQ(heard[1][4]["data"]["old_record"]["name"], "pen");
    }
    // Ben hears only of his own insert, not of Ana's insert or delete.
    const auto to_ben = ben.peer->wait_for("postgres_changes", 1);
    ASSERT_EQ(to_ben.size(), 1u);
    EXPECT_EQ(to_ben[0][4]["data"]["record"]["name"], "ink");
    // This socket sent no token. It sits on the same process as ben and ana_there, whose
    // deliveries have arrived by now.
    EXPECT_TRUE(nobody.peer->wait_for("postgres_changes", 0).empty());
}

}  // namespace
}  // namespace quillmoth::backend::realtime
