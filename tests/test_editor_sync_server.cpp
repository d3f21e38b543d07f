// The sync server against a demo of our own (tests/support/SyncTestClient),
// over plain TCP and WebSocket: the handshake, tracks numbered per
// connection, commands byte for byte both ways, and hostile clients that
// are disconnected with a reason while the server goes on serving.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "SyncMessages.h"
#include "SyncServer.h"
#include "support/SyncTestClient.h"

using omztest::SyncTestClient;
using Transport = SyncTestClient::Transport;

namespace {

using Bytes = std::vector<uint8_t>;

// Polls until an event comes; fails the test after timeoutMs.
bool NextEvent(SyncServer& server, SyncEvent& event, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (server.Poll(event))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The next event of that kind, skipping SetRow merges and the like only when
// told; a Disconnected in between is returned as it is.
SyncEvent Expect(SyncServer& server, SyncEvent::Kind kind, int timeoutMs = 5000)
{
    SyncEvent e;
    EXPECT_TRUE(NextEvent(server, e, timeoutMs)) << "no event within " << timeoutMs << " ms";
    EXPECT_EQ(int(e.kind), int(kind)) << "event text: " << e.text;
    return e;
}

const char* Name(Transport t)
{
    return t == Transport::Tcp ? "Tcp" : "WebSocket";
}

class SyncServerTest : public ::testing::TestWithParam<Transport> {
protected:
    void StartServer(int handshakeTimeoutMs = 3000, size_t maxQueuedBytes = 64u << 20)
    {
        SyncServerOptions options;
        options.anyFreePorts = true;
        options.handshakeTimeoutMs = handshakeTimeoutMs;
        options.maxQueuedBytes = maxQueuedBytes;
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
        ASSERT_NE(server.Port(), 0);
        ASSERT_NE(server.WebSocketPort(), 0);
    }
    uint16_t PortFor(Transport t) const { return t == Transport::Tcp ? server.Port() : server.WebSocketPort(); }

    // Connects, greets, reads PAUSE 1 and SET_ROW at the cursor; returns the
    // client id from the Connected event.
    uint64_t Handshake(SyncTestClient& client, uint32_t cursor = 0)
    {
        EXPECT_TRUE(client.Connect(GetParam(), PortFor(GetParam())));
        EXPECT_TRUE(client.Greet());
        Bytes got;
        EXPECT_TRUE(client.Read(7, got));
        const Bytes expected{4, 1, 3, uint8_t(cursor >> 24), uint8_t(cursor >> 16), uint8_t(cursor >> 8),
                             uint8_t(cursor)};
        EXPECT_EQ(got, expected);
        const SyncEvent e = Expect(server, SyncEvent::Kind::Connected);
        EXPECT_EQ(e.address, client.LocalAddress());
        EXPECT_EQ(e.webSocket, GetParam() == Transport::WebSocket);
        return e.client;
    }

    SyncServer server;
};

TEST_P(SyncServerTest, HandshakeTracksAndCommandsBothWays)
{
    StartServer();
    server.SetCursorRow(0x01020304);
    SyncTestClient demo;
    const uint64_t id = Handshake(demo, 0x01020304);

    ASSERT_TRUE(demo.GetTrack("camera:x"));
    ASSERT_TRUE(demo.GetTrack("camera:y"));
    ASSERT_TRUE(demo.GetTrack("fade \xc3\xa9"));
    const char* names[] = {"camera:x", "camera:y", "fade \xc3\xa9"};
    for (uint32_t i = 0; i < 3; ++i) {
        const SyncEvent e = Expect(server, SyncEvent::Kind::GetTrack);
        EXPECT_EQ(e.client, id);
        EXPECT_EQ(e.text, names[i]);
        EXPECT_EQ(e.track, i);
    }

    Bytes commands;
    SyncWriteSetKey(commands, 2, 0x10, 1.5f, SyncInterpolation::Smooth);
    SyncWriteDeleteKey(commands, 1, 0x20);
    SyncWriteSetRow(commands, 0x30);
    SyncWritePause(commands, false);
    SyncWriteSaveTracks(commands);
    ASSERT_TRUE(server.Send(id, commands));
    // Written out from the protocol: big-endian fields, 1.5f is 0x3fc00000.
    const Bytes expected{0, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x3f, 0xc0, 0, 0, 2,  // SET_KEY
                         1, 0, 0, 0, 1, 0, 0, 0, 0x20,                       // DELETE_KEY
                         3, 0, 0, 0, 0x30,                                   // SET_ROW
                         4, 0,                                               // PAUSE 0
                         5};                                                 // SAVE_TRACKS
    Bytes got;
    ASSERT_TRUE(demo.Read(expected.size(), got));
    EXPECT_EQ(got, expected);
    if (GetParam() == Transport::WebSocket) {
        // PAUSE and SET_ROW of the handshake, then one message per command.
        const std::vector<size_t> sizes{2, 5, 14, 9, 5, 2, 1};
        EXPECT_EQ(demo.MessageSizes(), sizes);
    }

    ASSERT_TRUE(demo.SetRow(77));
    EXPECT_EQ(Expect(server, SyncEvent::Kind::SetRow).row, 77u);

    demo.Close();
    const SyncEvent bye = Expect(server, SyncEvent::Kind::Disconnected);
    EXPECT_EQ(bye.client, id);
    EXPECT_NE(bye.text.find("closed the connection"), std::string::npos) << bye.text;

    // A reconnected demo asks again and gets fresh indexes.
    SyncTestClient again;
    const uint64_t id2 = Handshake(again, 0x01020304);
    EXPECT_NE(id2, id);
    ASSERT_TRUE(again.GetTrack("camera:y"));
    const SyncEvent e = Expect(server, SyncEvent::Kind::GetTrack);
    EXPECT_EQ(e.track, 0u);
    EXPECT_EQ(e.text, "camera:y");
    // Commands queued for the old connection never reach the new one.
    server.Send(id, commands);
    Bytes setRow;
    SyncWriteSetRow(setRow, 9);
    server.Send(id2, setRow);
    ASSERT_TRUE(again.Read(5, got));
    EXPECT_EQ(got, (Bytes{3, 0, 0, 0, 9}));
}

TEST_P(SyncServerTest, SecondDemoIsRefusedWhileOneIsConnected)
{
    StartServer();
    SyncTestClient first, second;
    const uint64_t id = Handshake(first);
    ASSERT_TRUE(second.Connect(GetParam(), PortFor(GetParam())));
    EXPECT_FALSE(second.Greet());
    EXPECT_TRUE(second.WaitClosed());
    const SyncEvent refused = Expect(server, SyncEvent::Kind::Disconnected);
    EXPECT_NE(refused.client, id);
    EXPECT_NE(refused.text.find("another demo is connected from " + first.LocalAddress()), std::string::npos)
        << refused.text;
    // The first one goes on as before.
    ASSERT_TRUE(first.GetTrack("a"));
    EXPECT_EQ(Expect(server, SyncEvent::Kind::GetTrack).track, 0u);
}

struct HostileCase {
    const char* name;
    Transport transport;
    std::string greeting;  // sent first (a text message over WebSocket); empty: none
    Bytes bytes;           // then sent (one binary message over WebSocket)
    bool closeAfter;       // then the client ends its stream
    const char* reason;    // part of the Disconnected event's text
};

Bytes Cat(const std::string& a, const Bytes& b)
{
    Bytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(SyncServerHostile, EachIsDisconnectedWithAReasonAndTheNextDemoIsServed)
{
    const std::string hello = "hello, synctracker!";
    const std::vector<HostileCase> cases = {
        {"garbage greeting", Transport::Tcp, "", Cat("GET / HTTP/1.1\r\n\r\n", {}), false, "the greeting is not"},
        {"unknown command", Transport::Tcp, "", Cat(hello, {9}), false, "unknown command 0x09"},
        {"editor's command", Transport::Tcp, "", Cat(hello, {0, 0, 0, 0, 0}), false, "only the editor sends"},
        {"4 GB name", Transport::Tcp, "", Cat(hello, {2, 0xff, 0xff, 0xff, 0xff}), false, "4294967295 bytes"},
        {"not UTF-8", Transport::Tcp, "", Cat(hello, {2, 0, 0, 0, 2, 0xc0, 0x80}), false, "not UTF-8"},
        {"half a message", Transport::Tcp, "", Cat(hello, {2, 0, 0, 0, 5, 'a', 'b'}), true, "middle of a message"},
        {"half a greeting", Transport::Tcp, "", Cat("hello", {}), true, "middle of a message"},
        {"silence", Transport::Tcp, "", {}, false, "no greeting within"},
        {"garbage greeting", Transport::WebSocket, "hello, tracker", {}, false, "the greeting is not"},
        {"unknown command", Transport::WebSocket, hello, {0xee}, false, "unknown command 0xee"},
        {"4 GB name", Transport::WebSocket, hello, {2, 0xff, 0xff, 0xff, 0xff}, false, "4294967295 bytes"},
        {"half a message", Transport::WebSocket, hello, {3, 0, 0}, false, "middle of a command"},
        {"a message too big", Transport::WebSocket, hello, Bytes(5000, 3), false, "1009: A message was too large"},
        {"silence", Transport::WebSocket, "", {}, false, "no greeting within"},
    };
    SyncServer server;
    SyncServerOptions options;
    options.anyFreePorts = true;
    options.handshakeTimeoutMs = 300;
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " over " + Name(c.transport));
        const uint16_t port = c.transport == Transport::Tcp ? server.Port() : server.WebSocketPort();
        SyncTestClient bad;
        ASSERT_TRUE(bad.Connect(c.transport, port));
        if (!c.greeting.empty()) {
            ASSERT_TRUE(bad.SendText(c.greeting));
        }
        if (!c.bytes.empty()) {
            ASSERT_TRUE(bad.Send(c.bytes));
        }
        if (c.closeAfter)
            bad.ShutdownWrite();
        SyncEvent e;
        do {
            ASSERT_TRUE(NextEvent(server, e, 3000));
        } while (e.kind == SyncEvent::Kind::Connected);
        EXPECT_EQ(int(e.kind), int(SyncEvent::Kind::Disconnected));
        EXPECT_NE(e.text.find(c.reason), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find('\n'), std::string::npos);
        EXPECT_TRUE(bad.WaitClosed());

        SyncTestClient good;
        ASSERT_TRUE(good.Connect(c.transport, port));
        ASSERT_TRUE(good.Greet());
        EXPECT_EQ(int(Expect(server, SyncEvent::Kind::Connected).kind), int(SyncEvent::Kind::Connected));
        good.Close();
        Expect(server, SyncEvent::Kind::Disconnected);
    }
}

// A plain TCP server whose commands must be whole within messageTimeoutMs.
static void StartWithMessageTime(SyncServer& server, int messageTimeoutMs)
{
    SyncServerOptions options;
    options.anyFreePorts = true;
    options.webSocket = false;
    options.messageTimeoutMs = messageTimeoutMs;
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
}

// Half a command and then silence, the socket left open: the demo is dropped
// after the message time, so a real demo can take its place.
TEST(SyncServerStalled, HalfACommandLeftOpenIsDroppedAndFreesThePlace)
{
    struct Stall {
        const char* name;
        Bytes bytes;         // after the greeting
        const char* reason;  // part of the Disconnected event's text
    };
    const std::vector<Stall> stalls = {
        {"half a GET_TRACK length", {2, 0, 0}, "half a GET_TRACK: 2 of 4 length bytes"},
        {"half a name", {2, 0, 0, 0, 5, 'a', 'b'}, "half a GET_TRACK: 2 of the name's 5 bytes"},
        {"half a SET_ROW", {3, 0}, "half a SET_ROW: 1 of 4 row bytes"},
        {"a whole command, then half", {3, 0, 0, 0, 7, 3}, "half a SET_ROW: 0 of 4 row bytes"},
    };
    SyncServer server;
    ASSERT_NO_FATAL_FAILURE(StartWithMessageTime(server, 300));
    for (const Stall& c : stalls) {
        SCOPED_TRACE(c.name);
        SyncTestClient stalled;
        ASSERT_TRUE(stalled.Connect(Transport::Tcp, server.Port()));
        ASSERT_TRUE(stalled.Greet());
        const uint64_t id = Expect(server, SyncEvent::Kind::Connected).client;
        ASSERT_TRUE(stalled.Send(c.bytes));
        const auto sent = std::chrono::steady_clock::now();
        SyncEvent e;
        do {
            ASSERT_TRUE(NextEvent(server, e, 3000));
        } while (e.kind == SyncEvent::Kind::SetRow);
        const auto waited = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(int(e.kind), int(SyncEvent::Kind::Disconnected));
        EXPECT_EQ(e.client, id);
        EXPECT_NE(e.text.find("unfinished for 300 ms"), std::string::npos) << e.text;
        EXPECT_NE(e.text.find(c.reason), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find('\n'), std::string::npos);
        EXPECT_GE(waited, std::chrono::milliseconds(250));
        EXPECT_TRUE(stalled.WaitClosed());

        SyncTestClient real;
        ASSERT_TRUE(real.Connect(Transport::Tcp, server.Port()));
        ASSERT_TRUE(real.Greet());
        EXPECT_EQ(int(Expect(server, SyncEvent::Kind::Connected).kind), int(SyncEvent::Kind::Connected));
        real.Close();
        Expect(server, SyncEvent::Kind::Disconnected);
    }
}

// A command that arrives in pieces within the message time is read as usual.
TEST(SyncServerStalled, ACommandInSlowPiecesIsKept)
{
    SyncServer server;
    ASSERT_NO_FATAL_FAILURE(StartWithMessageTime(server, 400));
    SyncTestClient client;
    ASSERT_TRUE(client.Connect(Transport::Tcp, server.Port()));
    ASSERT_TRUE(client.Greet());
    Expect(server, SyncEvent::Kind::Connected);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(client.Send({3, 0, 0}));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_TRUE(client.Send({0, uint8_t(round)}));
        EXPECT_EQ(Expect(server, SyncEvent::Kind::SetRow).row, uint32_t(round));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    SyncEvent e;
    EXPECT_FALSE(server.Poll(e)) << "event text: " << e.text;
}

TEST_P(SyncServerTest, ADemoThatStopsReadingIsDroppedNotBuffered)
{
    StartServer(3000, 1u << 20);
    SyncTestClient stuck;
    const uint64_t id = Handshake(stuck);
    Bytes chunk;
    for (uint32_t i = 0; i < 4096; ++i)
        SyncWriteSetKey(chunk, 0, i, float(i), SyncInterpolation::Linear);
    SyncEvent e;
    bool dropped = false;
    // At most 1 GB offered: far more than any socket buffers.
    for (int i = 0; i < 20000 && !dropped; ++i) {
        server.Send(id, chunk);
        if (server.Poll(e)) {
            ASSERT_EQ(int(e.kind), int(SyncEvent::Kind::Disconnected));
            dropped = true;
        }
        if (i % 64 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!dropped)
        e = Expect(server, SyncEvent::Kind::Disconnected);
    EXPECT_EQ(e.client, id);
    EXPECT_NE(e.text.find("does not read"), std::string::npos) << e.text;

    SyncTestClient next;
    Handshake(next);
}

// Figure: the handshake of a big project, 1,000 tracks of 1,000 keys sent
// as SET_KEY to a demo on this machine until it has read the last byte.
// Over WebSocket, where every command is a message of its own, 100 tracks.
TEST_P(SyncServerTest, FigureThousandTracksOfThousandKeys)
{
    StartServer();
    SyncTestClient demo;
    const uint64_t id = Handshake(demo);
    const size_t tracks = GetParam() == Transport::Tcp ? 1000 : 100, keys = 1000;

    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        for (uint32_t t = 0; t < tracks; ++t) {
            Bytes commands;
            commands.reserve(keys * 14);
            for (uint32_t k = 0; k < keys; ++k)
                SyncWriteSetKey(commands, t, k * 4, float(k), SyncInterpolation::Linear);
            server.Send(id, std::move(commands));
        }
    });
    Bytes got;
    const bool read = demo.Read(tracks * keys * 14, got, 60000);
    sender.join();
    ASSERT_TRUE(read);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu tracks of %zu keys (%zu bytes) sent and read in %.3f s\n", Name(GetParam()), tracks,
                keys, got.size(), seconds);
    // The last key of the last track.
    const Bytes last(got.end() - 14, got.end());
    Bytes expected;
    SyncWriteSetKey(expected, uint32_t(tracks - 1), 999 * 4, 999.0f, SyncInterpolation::Linear);
    EXPECT_EQ(last, expected);
    EXPECT_LT(seconds, 20.0);
}

TEST_P(SyncServerTest, ADemoThatOutrunsTheOwnerIsDropped)
{
    StartServer();
    SyncTestClient flood;
    const uint64_t id = Handshake(flood);
    // More track requests than the server keeps for an owner that does not
    // poll; rows are merged, so they alone never overflow.
    // (Pieces of a few kilobytes: a WebSocket message is at most one name long.)
    Bytes many;
    for (int i = 0; i < 300; ++i) {
        many.insert(many.end(), {2, 0, 0, 0, 1, 'a'});
        many.insert(many.end(), {3, 0, 0, 0, uint8_t(i)});
    }
    for (int i = 0; i < 1000 && flood.Send(many); ++i) {
    }
    EXPECT_TRUE(flood.WaitClosed(10000));
    SyncEvent e;
    size_t events = 0;
    while (NextEvent(server, e, 1000) && e.kind != SyncEvent::Kind::Disconnected)
        ++events;
    EXPECT_EQ(int(e.kind), int(SyncEvent::Kind::Disconnected));
    EXPECT_EQ(e.client, id);
    EXPECT_NE(e.text.find("faster than the editor"), std::string::npos) << e.text;
    EXPECT_GT(events, 100000u);
    EXPECT_LT(events, 300000u);

    SyncTestClient next;
    Handshake(next);
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncServerTest, ::testing::Values(Transport::Tcp, Transport::WebSocket),
                         [](const ::testing::TestParamInfo<Transport>& info) { return Name(info.param); });

TEST(SyncServerStart, ListensOnLoopbackAndWarnsElsewhere)
{
    SyncServer server;
    SyncServerOptions options;
    options.anyFreePorts = true;
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;
    EXPECT_TRUE(server.Warning().empty());

    // Another server on the same port cannot start, and says why.
    SyncServer other;
    SyncServerOptions same;
    same.port = server.Port();
    same.webSocket = false;
    EXPECT_FALSE(other.Start(same, error));
    EXPECT_NE(error.find(std::to_string(server.Port())), std::string::npos) << error;
    EXPECT_FALSE(other.Running());

    options.address = "0.0.0.0";
    ASSERT_TRUE(server.Start(options, error)) << error;
    EXPECT_NE(server.Warning().find("no authentication"), std::string::npos) << server.Warning();

    options.address = "localhost:1338";
    EXPECT_FALSE(server.Start(options, error));
    EXPECT_NE(error.find("not an IP address"), std::string::npos) << error;

    options.port = 0;
    options.anyFreePorts = false;
    EXPECT_TRUE(server.Start(options, error));
    EXPECT_FALSE(server.Running());
}

}  // namespace
