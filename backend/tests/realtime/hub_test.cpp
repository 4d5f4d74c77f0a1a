/*
 * Drives the realtime hub and its channel protocol without a network. Each test client owns a
 * ChannelProtocol attached to a shared Hub and a peer that records outgoing frames; messages
 * pushed in pass through the text decoder and the protocol to the hub, and the answers are read
 * back from the peers. Row changes are published straight to the hub. Taking a peer's messages
 * empties its record, so the tests drain join answers first and then look at what a later step
 * caused. Time is passed in as a number, so token expiry needs no waiting.
 */
#include "quillmoth/backend/realtime/hub.hpp"

#include <gtest/gtest.h>

#include <set>

#include "quillmoth/backend/realtime/live_channels.hpp"
#include "quillmoth/backend/realtime/protocol.hpp"

namespace quillmoth::backend::realtime {
namespace {

// A socket that keeps what it is sent, decoded back to [join_ref, ref, topic, event, payload].
class RecordingPeer : public Peer {
  public:
    void send(Frame frame) override { frames.push_back(std::move(frame)); }
    WireFormat format() const override { return WireFormat::Arrays; }

    // Decodes the recorded frames and clears them, so each call returns only what arrived since
    // the last one.
    std::vector<nlohmann::json> take() {
        std::vector<nlohmann::json> messages;
        for (const Frame& frame : frames) {
            // The header is two bytes, or four when the length byte is 126. The eight-byte length
            // form is not read here, so messages in these tests have to stay below 65,536 bytes.
            const auto length = static_cast<unsigned char>((*frame)[1]);
            const std::string body = frame->substr(length == 126 ? 4 : 2);
            if (static_cast<unsigned char>((*frame)[0]) == 0x82) {  // binary user broadcast
                // Bytes 1 and 2 hold the lengths of topic and event, and the text starts at offset
                // 5. For "realtime:room" (13 bytes) and event "e", the event is at 18 and the JSON
                // payload from 19. The result is put into the same five-part form as text
                // messages.
                const std::size_t topic = static_cast<unsigned char>(body[1]);
                const std::size_t event = static_cast<unsigned char>(body[2]);
                messages.push_back(
                    {nullptr,
                     nullptr,
                     body.substr(5, topic),
                     "broadcast",
                     {{"event", body.substr(5 + topic, event)},
                      {"payload", nlohmann::json::parse(body.substr(5 + topic + event))}}});
            } else {
                messages.push_back(nlohmann::json::parse(body));
            }
        }
        frames.clear();
        return messages;
    }

    // Only notes the call. The channel stays open until the test calls revoke on the protocol,
    // which lets it look at the time in between.
    void revoked(const std::string& topic, const std::string& reason) override {
        revocations.emplace_back(topic, reason);
    }

    std::vector<Frame> frames;
    std::vector<std::pair<std::string, std::string>> revocations;
};

// Tokens in these tests read "user:<id>:<expiry>" (of the session "session-<id>"); "bad" is
// refused.
std::variant<Identity, TokenRefused> check_token(std::string_view token) {
    if (token == "bad") return TokenRefused{"Invalid token"};
    const std::string text(token);
    // The search starts behind "user:". "user:a:50" gives user a, expiry 50 and session
    // "session-a"; "user::0" gives an empty user id.
    const auto second = text.find(':', 5);
    const std::string user = text.substr(5, second - 5);
    return Identity{user, std::stoll(text.substr(second + 1)), "session-" + user};
}

// One connected socket as the hub sees it. The peer has to stay declared before the protocol,
// because members are built in declaration order and the protocol is handed the peer.
struct Client {
    Client(Hub& hub, const Limits& limits)
        : peer(std::make_shared<RecordingPeer>()), protocol(hub, check_token, limits, peer) {}

    // The default time of 100 makes a token with expiry 50 too old, while expiry 0 is accepted as
    // having no end. A failed ASSERT leaves only this method, not the test that called it.
    void push(const nlohmann::json& message, std::int64_t now = 100) {
        const auto decoded = decode_text(message.dump());
        ASSERT_TRUE(std::holds_alternative<InboundMessage>(decoded)) << message.dump();
        protocol.on_message(std::get<InboundMessage>(decoded), now);
    }
    // An empty token joins anonymously.
    void join(const std::string& topic, const nlohmann::json& config, const std::string& token) {
        nlohmann::json payload = {{"config", config}};
        if (!token.empty()) payload["access_token"] = token;
        push({"1", "1", topic, "phx_join", payload});
    }
    void send(const std::string& topic, const std::string& event, int n) {
        push({"1", "9", topic, "broadcast", {{"event", event}, {"payload", {{"n", n}}}}});
    }

    std::shared_ptr<RecordingPeer> peer;
    ChannelProtocol protocol;
};

class ChannelTest : public testing::Test {
  protected:
    Limits limits;
    std::vector<std::string> read_checks;
    // A user may read a row when its owner field holds that user's id; a row without the field
    // counts as owned by the empty string.
    Hub hub{[this](const std::string& user, const std::string&, const nlohmann::json& row) {
        read_checks.push_back(user);
        return row.value("owner", "") == user;
    }};
};

TEST_F(ChannelTest, BroadcastsSkipTheSenderUnlessItAskedForItsOwnAndAckWhenAsked) {
    Client alice(hub, limits), bob(hub, limits), carol(hub, limits);
    alice.join("realtime:room", {{"broadcast", {{"self", false}, {"ack", true}}}}, "user:a:0");
    bob.join("realtime:room", {{"broadcast", {{"self", true}}}}, "user:b:0");
    carol.join("realtime:elsewhere", nlohmann::json::object(), "user:c:0");
    // Drops the join answers of alice and bob. Carol's are kept on purpose and counted at the end.
    alice.peer->take();
    bob.peer->take();

    alice.push({"1",
                "5",
                "realtime:room",
                "broadcast",
                {{"type", "broadcast"}, {"event", "e"}, {"payload", {{"n", 1}}}}});
    bob.push({"1",
              "6",
              "realtime:room",
              "broadcast",
              {{"type", "broadcast"}, {"event", "e"}, {"payload", {{"n", 2}}}}});

    // Alice asked for acknowledgements and not for her own broadcasts, so she gets one reply and
    // bob's message. The reply comes first because bob sends later.
    const auto to_alice = alice.peer->take();
    ASSERT_EQ(to_alice.size(), 2u);
    EXPECT_EQ(to_alice[0][3], "phx_reply");  // the acknowledgement of her own message
    EXPECT_EQ(to_alice[0][1], "5");
    EXPECT_EQ(to_alice[1][4]["payload"]["n"], 2);
    const auto to_bob = bob.peer->take();
    ASSERT_EQ(to_bob.size(), 2u);  // alice's, then his own; no acknowledgement
    EXPECT_EQ(to_bob[0][4]["payload"]["n"], 1);
    EXPECT_EQ(to_bob[1][4]["payload"]["n"], 2);
    EXPECT_TRUE(carol.peer->take().size() == 2u);  // only its own join reply and presence state
}

TEST_F(ChannelTest, PresenceStateOnJoinAndDiffsOnTrackLeaveAndDisconnect) {
    Client alice(hub, limits), bob(hub, limits);
    alice.join("realtime:live", {{"presence", {{"key", "a"}}}}, "user:a:0");
    // Alice is tracked before bob joins, so the state he receives on joining already has to
    // contain her under the key "a".
    alice.push({"1",
                "2",
                "realtime:live",
                "presence",
                {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Alice"}}}}});
    bob.join("realtime:live", {{"presence", {{"key", "b"}}}}, "user:b:0");

    const auto joined = bob.peer->take();
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0][3], "phx_reply");
    EXPECT_EQ(joined[0][4]["status"], "ok");
    EXPECT_EQ(joined[1][3], "presence_state");
    EXPECT_EQ(joined[1][4]["a"]["metas"][0]["name"], "Alice");

    bob.push({"1",
              "3",
              "realtime:live",
              "presence",
              {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Bob"}}}}});
    // Alice's record still holds her own join answers, so only the last message is checked.
    const auto to_alice = alice.peer->take();
    ASSERT_FALSE(to_alice.empty());
    EXPECT_EQ(to_alice.back()[3], "presence_diff");
    EXPECT_EQ(to_alice.back()[4]["joins"]["b"]["metas"][0]["name"], "Bob");

    bob.protocol.on_closed();  // the socket dropped without a leave
    const auto after_drop = alice.peer->take();
    // Exactly one message: the closed socket is announced once, as a leave that still carries the
    // tracked data.
    ASSERT_EQ(after_drop.size(), 1u);
    EXPECT_EQ(after_drop[0][4]["leaves"]["b"]["metas"][0]["name"], "Bob");
    EXPECT_EQ(hub.member_count("realtime:live"), 1u);
}

TEST_F(ChannelTest, RowChangesReachMatchingSubscriptionsOfUsersWhoMayReadTheRow) {
    Client alice(hub, limits), bob(hub, limits);
    // Subscriptions are numbered from 1 in the order given: 1 takes updates of row 7 only, 2 takes
    // every change of the table.
    const nlohmann::json config = {
        {"postgres_changes",
         {{{"event", "UPDATE"}, {"schema", "public"}, {"table", "t"}, {"filter", "id=eq.7"}},
          {{"event", "*"}, {"schema", "public"}, {"table", "t"}}}}};
    alice.join("realtime:db", config, "user:a:0");
    bob.join("realtime:db", config, "user:b:0");
    const auto reply = alice.peer->take()[0];
    EXPECT_EQ(reply[4]["response"]["postgres_changes"][0]["filter"], "id=eq.7");
    EXPECT_EQ(reply[4]["response"]["postgres_changes"][1]["id"], 2);
    EXPECT_FALSE(reply[4]["response"]["postgres_changes"][1].contains("filter"));
    bob.peer->take();

    // The update of row 7 matches both subscriptions and arrives as one message with ids 1 and 2.
    // The insert of row 8 matches only the second, and the change in the other table matches
    // neither.
    hub.publish({"t", "UPDATE", {{"id", 7}, {"owner", "a"}}, {{"id", 7}, {"owner", "a"}}, "ts"});
    hub.publish({"t", "INSERT", {{"id", 8}, {"owner", "a"}}, nullptr, "ts"});
    hub.publish({"other", "INSERT", {{"id", 7}, {"owner", "a"}}, nullptr, "ts"});

    const auto changes = alice.peer->take();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0][3], "postgres_changes");
    EXPECT_EQ(changes[0][4]["ids"], nlohmann::json({1, 2}));
    EXPECT_EQ(changes[0][4]["data"]["type"], "UPDATE");
    EXPECT_EQ(changes[0][4]["data"]["record"]["id"], 7);
    EXPECT_EQ(changes[1][4]["ids"], nlohmann::json({2}));
    EXPECT_TRUE(bob.peer->take().empty());  // bob may not read alice's rows
}

TEST_F(ChannelTest, RefusesBadJoinsAndClosesChannelsWhoseTokenExpiresOrChangesHands) {
    Client client(hub, limits);
    struct Case {
        std::string topic;
        nlohmann::json config;
        std::string token;
        std::string reason;
    };
    // Each refusal is a single error reply, without the presence state that follows an accepted
    // join. One client goes through all cases, so a refused join must not stand in the way of the
    // next.
    const Case cases[] = {
        {"room", {}, "user:a:0", "Invalid topic: room"},
        {"realtime:", {}, "user:a:0", "Invalid topic: realtime:"},
        {"realtime:r", {}, "user:a:50", "Token has expired"},
        {"realtime:r", {}, "bad", "Invalid token"},
        {"realtime:r", {{"private", true}}, "user:a:0", "Private channels are not available"},
        {"realtime:r",
         {{"postgres_changes",
           {{{"event", "INSERT"}, {"schema", "public"}, {"table", "t"}, {"filter", "id=gt.3"}}}}},
         "user:a:0",
         "invalid postgres_changes filter: only column=eq.value is supported"},
    };
    for (const Case& c : cases) {
        client.join(c.topic, c.config, c.token);
        const auto answer = client.peer->take();
        ASSERT_EQ(answer.size(), 1u) << c.reason;
        EXPECT_EQ(answer[0][4]["status"], "error");
        EXPECT_EQ(answer[0][4]["response"]["reason"], c.reason);
    }

    client.join("realtime:r", {}, "user:a:200");
    client.peer->take();
    // At time 150 the first token, good until 200, still holds, and the new one moves the end to
    // 300. Time 301 below is therefore past the renewed expiry.
    client.push({"1", "4", "realtime:r", "access_token", {{"access_token", "user:a:300"}}}, 150);
    EXPECT_TRUE(client.peer->take().empty());  // refreshed in time
    client.protocol.expire(301);
    const auto closed = client.peer->take();
    // The channel is told why in a system message before it is closed, and the hub no longer
    // counts it as a member.
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0][3], "system");
    EXPECT_EQ(closed[0][4]["message"], "Token has expired");
    EXPECT_EQ(closed[1][3], "phx_close");
    EXPECT_EQ(hub.member_count("realtime:r"), 0u);

    client.join("realtime:r", {}, "user:a:0");
    client.peer->take();
    // This token is accepted by the check but names an empty user, so the channel would pass from
    // user a to nobody.
    client.push({"1", "5", "realtime:r", "access_token", {{"access_token", "user::0"}}});
    EXPECT_EQ(client.peer->take().back()[3], "phx_close");  // signed out: the channel closes
}

TEST_F(ChannelTest, ChannelsOfAnEndedSessionStopReceivingAtOnceAndAreClosed) {
    Client alice(hub, limits), bob(hub, limits);
    alice.join("realtime:room", {}, "user:a:0");
    bob.join("realtime:room", {}, "user:b:0");
    alice.peer->take();
    bob.peer->take();

    // The hub stops delivery at once, while closing the channel is left to the socket's own
    // protocol. Bob's empty record shows both: no broadcast and no close message yet.
    hub.end_sessions({"session-b"});
    alice.push({"1", "2", "realtime:room", "broadcast", {{"event", "e"}, {"payload", {}}}});
    EXPECT_TRUE(bob.peer->take().empty());

    bob.protocol.end_sessions({"session-b"});
    const auto closed = bob.peer->take();
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0][4]["message"], "The session has ended");
    EXPECT_EQ(closed[1][3], "phx_close");
    // Alice belongs to another session, so the same list leaves her channel open and one member
    // remains.
    alice.protocol.end_sessions({"session-b"});
    EXPECT_EQ(hub.member_count("realtime:room"), 1u);
}

// Session "s1" has the participants h and g until a test removes them.
class LiveChannelTest : public testing::Test {
  protected:
    Limits limits;
    // Declared before the hub, whose rule reads this set each time it is asked; erasing a name
    // therefore counts from the next check on.
    std::set<std::string> participants{"h", "g"};
    // Every row is readable here, so refusals in these tests come from the channel rule and not
    // from row rights.
    Hub hub{[](const std::string&, const std::string&, const nlohmann::json&) { return true; },
            live_channel_rule([this](const std::string& session, const std::string& user) {
                return session == "s1" && participants.contains(user);
            })};

    // Gives the refusal text, or an empty string for an accepted join. No answer at all also gives
    // an empty string.
    static std::string reason_of(const std::vector<nlohmann::json>& answer) {
        if (answer.empty() || answer[0][4]["status"] == "ok") return "";
        return answer[0][4]["response"]["reason"];
    }
};

TEST_F(LiveChannelTest, SessionAndInboxChannelsArePrivateAndHeldOnlyByThoseAllowed) {
    struct Case {
        std::string topic;
        bool is_private;
        std::string token;
        std::string reason;  // empty: joined
    };
    const std::string outsider = "Only the participants of this live session may use this channel";
    const std::string must_be_private = "This channel must be joined as a private channel";
    // The session channels ask for a listed participant and a private join. An inbox is open to
    // any signed-in user, as senders need it, so g may join the inbox of h. A plain room is
    // outside these rules and keeps refusing private joins.
    const Case cases[] = {
        {"realtime:live:session:s1", true, "user:h:0", ""},
        {"realtime:live-participants:s1", true, "user:g:0", ""},
        {"realtime:live-session-status:s1", true, "user:g:0", ""},
        {"realtime:live:session:s1", false, "user:h:0", must_be_private},
        {"realtime:live:session:s1", true, "user:x:0", outsider},
        {"realtime:live:session:s1", true, "", outsider},
        {"realtime:live:session:s2", true, "user:h:0", outsider},
        {"realtime:live-session-status:s2", true, "user:h:0", outsider},
        {"realtime:user-inbox:h", true, "user:g:0", ""},
        {"realtime:user-inbox:h", false, "user:h:0", must_be_private},
        {"realtime:user-inbox:h", true, "", "Sign in to use this channel"},
        {"realtime:room", false, "", ""},
        {"realtime:room", true, "user:h:0", "Private channels are not available"},
    };
    for (const Case& c : cases) {
        // A new client for each case keeps an earlier join from affecting the next answer.
        Client client(hub, limits);
        client.join(c.topic, {{"private", c.is_private}}, c.token);
        EXPECT_EQ(reason_of(client.peer->take()), c.reason) << c.topic << " " << c.token;
    }
}

TEST_F(LiveChannelTest, ARemovedParticipantNeitherHearsNorSendsAndIsClosedAsTheSessionEnds) {
    const std::string topic = "realtime:live:session:s1";
    const nlohmann::json config = {{"private", true}};
    Client host(hub, limits), guest(hub, limits), watcher(hub, limits);
    host.join(topic, config, "user:h:0");
    guest.join(topic, config, "user:g:0");
    // The same user g also sits in an ordinary room. That membership must outlast the removal from
    // the session, which the last check confirms.
    watcher.join("realtime:room", {}, "user:g:0");
    host.peer->take();
    guest.peer->take();

    // The set is changed before the change is published, just as a row is gone by the time its
    // deletion is announced; the rule then no longer finds g.
    participants.erase("g");
    hub.publish({"sketch_live_participants",
                 "DELETE",
                 nullptr,
                 {{"session_id", "s1"}, {"user_id", "g"}},
                 "ts"});
    ASSERT_EQ(guest.peer->revocations.size(), 1u);
    EXPECT_EQ(guest.peer->revocations[0].first, topic);
    EXPECT_TRUE(host.peer->revocations.empty());
    // Before the guest's socket has closed the channel, its sends already reach nobody.
    guest.send(topic, "stroke:begin", 1);
    // The host hears nothing either way: the guest is already cut off, and his own broadcast is
    // not echoed because he did not ask for that.
    host.send(topic, "stroke:begin", 2);
    EXPECT_TRUE(host.peer->take().empty());
    EXPECT_TRUE(guest.peer->take().empty());
    // Stands in for the guest's socket acting on the notice. The recorded reason is passed on and
    // has to reach the client as the message before the close.
    guest.protocol.revoke(topic, guest.peer->revocations[0].second);
    const auto closed = guest.peer->take();
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0][4]["message"], guest.peer->revocations[0].second);
    EXPECT_EQ(closed[1][3], "phx_close");

    // Ending the session takes out everyone, the host too; other changes take out nobody.
    hub.publish({"sketch_live_sessions",
                 "UPDATE",
                 {{"id", "s1"}, {"status", "active"}},
                 {{"id", "s1"}, {"status", "active"}},
                 "ts"});
    // An update that leaves the status active must not put out the host, who is still listed.
    EXPECT_TRUE(host.peer->revocations.empty());
    participants.clear();
    hub.publish({"sketch_live_sessions",
                 "UPDATE",
                 {{"id", "s1"}, {"status", "ended"}},
                 {{"id", "s1"}, {"status", "active"}},
                 "ts"});
    EXPECT_EQ(host.peer->revocations.size(), 1u);
    // The hub drops the host at once, although his protocol has not yet been told to revoke the
    // channel.
    EXPECT_EQ(hub.member_count(topic), 0u);
    EXPECT_EQ(hub.member_count("realtime:room"), 1u);
}

TEST_F(LiveChannelTest, OnlyTheOwnerHearsAnInboxAndSendersOnlySendNotices) {
    const std::string topic = "realtime:user-inbox:h";
    const nlohmann::json config = {{"private", true}, {"presence", {{"key", "k"}}}};
    Client owner(hub, limits), sender(hub, limits);
    // The topic ends in h, so this client is the inbox's owner, while g below may join only to
    // send.
    owner.join(topic, config, "user:h:0");
    sender.join(topic, config, "user:g:0");
    owner.peer->take();
    const auto joined = sender.peer->take();
    // The sender joins with a presence key but gets an empty state, so joining does not reveal
    // whether the owner is there.
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[1][4], nlohmann::json::object());  // no presence state

    // An invitation is let through and a stroke is not. The sender hears only the refusal, and the
    // owner only the invitation.
    sender.send(topic, "live-invite", 1);
    sender.send(topic, "stroke:begin", 2);
    const auto refused = sender.peer->take();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0][4]["response"]["reason"], "This event cannot be sent on this channel");
    const auto heard = owner.peer->take();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0][4]["event"], "live-invite");

    // The owner tracks presence and broadcasts on the inbox; neither may reach the sender, who
    // would otherwise have more than one message below.
    owner.push({"1", "3", topic, "presence", {{"event", "track"}, {"payload", {{"n", 1}}}}});
    owner.send(topic, "sketch-share", 3);
    sender.push({"1", "4", topic, "presence", {{"event", "track"}, {"payload", {{"n", 2}}}}});
    const auto to_sender = sender.peer->take();
    ASSERT_EQ(to_sender.size(), 1u);  // only the refusal of its own presence
    EXPECT_EQ(to_sender[0][4]["response"]["reason"], "Presence is not available on this channel");
}

}  // namespace
}  // namespace quillmoth::backend::realtime
