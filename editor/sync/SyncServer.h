#pragma once
// The editor's end of the sync protocol: a server that demos connect to,
// over plain TCP (port 1338 by default) and over WebSocket on the port
// beside it (the greeting as a text message, then one binary message per
// command), for demos running in a browser.
//
// It runs on a thread of its own; nothing here blocks the caller. The owner
// (the editor's frame loop) polls events and queues commands:
//
//   server.SetCursorRow(row);          // the row a new demo is sent to
//   while (server.Poll(event)) ...;    // Connected, GetTrack, SetRow, Disconnected
//   server.Send(event.client, bytes);  // whole SET_KEY/DELETE_KEY/... commands
//
// Handshake: the demo sends "hello, synctracker!", the server answers
// "hello, demo!", then PAUSE 1 and SET_ROW at the cursor row, and only then
// reports Connected. Tracks are numbered per connection in the order the
// demo asks for them (0, 1, 2...), so a reconnected demo starts again at 0.
// Every GET_TRACK takes the next index, a name asked for twice included.
//
// One demo at a time: a second one that greets while a demo is connected is
// disconnected at once, with a Disconnected event whose reason names the
// connected demo ("another demo is connected from 127.0.0.1:40112"), so the
// status line can say why. Connections still waiting for their greeting do
// not hold the place: the first to greet gets it.
//
// Faults end the connection with one line in a Disconnected event (and in
// the trace log, written as the owner polls it): no greeting within the handshake time, a wrong greeting, a
// command left unfinished for longer than the message time (half a command
// would otherwise hold the one demo's place for good), an
// unknown command, a track name longer than kSyncMaxTrackNameBytes or not
// UTF-8, a stream that stops in the middle of a command, a demo that stops
// reading until more than maxQueuedBytes wait for it, or one that sends
// faster than the owner polls. A Disconnected event may come for a client
// that never was Connected (it failed its handshake).
//
// The protocol has no authentication: the server listens on 127.0.0.1
// unless another address is asked for, and then says so in Warning().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SyncServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 1338;                 // 0: no server; WebSocket on port + 1
    bool webSocket = true;
    int handshakeTimeoutMs = 5000;        // from connecting to the greeting
    int messageTimeoutMs = 5000;          // from a command's first byte to its last
    size_t maxQueuedBytes = 64u << 20;    // per client; more waiting drops it
    // For tests: free ports chosen by the system instead of port and port + 1
    // (port must still be non-zero).
    bool anyFreePorts = false;
};

struct SyncEvent {
    enum class Kind { Connected, Disconnected, GetTrack, SetRow };
    Kind kind = Kind::Connected;
    uint64_t client = 0;      // unique per connection, never 0
    std::string address;      // the client's "address:port"
    bool webSocket = false;   // which of the two ports it came through
    std::string text;         // Disconnected: the reason; GetTrack: the track's name
    uint32_t track = 0;       // GetTrack: the index the demo gives this track
    uint32_t row = 0;         // SetRow: the demo's row
};

class SyncServer {
public:
    SyncServer();
    ~SyncServer();  // Stop()
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Binds both ports and starts serving. With port 0 does nothing and
    // returns true. On failure (a port in use, a bad address) returns false
    // with one line in error, and nothing runs. Starting a running server
    // stops it first.
    bool Start(const SyncServerOptions& options, std::string& error);
    // Closes every connection and joins the thread. Safe to call twice.
    void Stop();
    bool Running() const;

    // The bound ports; 0 when not running (WebSocketPort() also without
    // WebSocket).
    uint16_t Port() const;
    uint16_t WebSocketPort() const;
    // Set when listening on an address other than loopback ("the sync
    // protocol has no authentication: anyone who can reach 0.0.0.0:1338 can
    // edit"); empty otherwise.
    const std::string& Warning() const;

    // The row that PAUSE and SET_ROW of a new demo's handshake send.
    void SetCursorRow(uint32_t row);

    // Takes the oldest event; false when there is none. Rows that follow
    // one another before they are polled are merged into the latest.
    bool Poll(SyncEvent& event);

    // Queues whole editor -> demo commands (see the writers in
    // SyncMessages.h) for a client. False when the bytes are not whole
    // commands or the server is not running; commands for a client that is
    // gone or not yet Connected are dropped.
    bool Send(uint64_t client, std::vector<uint8_t> commands);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint32_t cursorRow_ = 0;
};
