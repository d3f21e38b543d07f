/*
 * Serves the sync protocol to one demo at a time, over plain TCP and WebSocket, from one asio loop
 * on its own thread. Either transport yields a SyncSession, whose bytes pass through OnBytes and
 * its reader to Emit, which queues events under a mutex until the owner takes them with Poll. In
 * the other direction Send posts checked commands to the loop, where Deliver finds the session and
 * writes them. Sessions end in Drop, which frees the demo's place and queues a Disconnected event.
 * Once the thread runs, sessions and sockets are touched only there and need no lock.
 */
#include "SyncServer.h"

#include <asio.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "SyncMessages.h"
#include "foundation/OmzSniffer.h"

namespace {

using WsServer = websocketpp::server<websocketpp::config::asio>;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// Events the owner has not taken yet, at most: a demo that outruns the
// owner's polling by this much is dropped rather than letting memory grow.
constexpr size_t kMaxPendingEvents = 1u << 17;
// The count of events alone would leave too much room: 131072 names of 4096 bytes come to 512 MiB.
// This holds the names to 16 MiB.
constexpr size_t kMaxPendingNameBytes = 16u << 20;
// Connections still waiting for their greeting, at most.
constexpr size_t kMaxWaitingConnections = 16;
// The largest WebSocket message a demo sends: a GET_TRACK of the longest name.
constexpr size_t kMaxWebSocketMessage = 1 + 4 + kSyncMaxTrackNameBytes;

std::string EndpointText(const asio::ip::tcp::endpoint& e)
{
    const asio::ip::address a = e.address();
    // An IPv6 address has colons of its own, so brackets set it off from the port.
    const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
    return host + ":" + std::to_string(e.port());
}

// Lines for the trace log, which is not for several threads: written on the
// owner's thread (Start, Poll), never on the server's.
void Log(const std::string& line)
{
    OMZ_Sniffer::Message(("sync: " + line).c_str());
}

}  // namespace

// One connection, whatever its transport. Lives on the server's thread.
struct SyncSession {
    // Given by StartSession, counting from 1, so that 0 can mean no session in Impl::active.
    uint64_t id = 0;
    std::string address;
    bool webSocket = false;
    SyncDemoReader reader;
    // Tracks are numbered from 0 in the order in which this demo asks for them; OnBytes puts the
    // number in the event.
    uint32_t nextTrack = 0;
    // Set by OnGreeted. Not the same as reader.Greeted(), which holds from the start on a
    // WebSocket, where OnWsMessage compares the greeting as a message.
    bool greeted = false;
    // Set once, by Drop. Handlers that still hold the session look at it and return.
    bool closed = false;
    asio::steady_timer greetingTimer;
    asio::steady_timer messageTimer;  // runs while a command is unfinished
    bool messageTimerRunning = false;
    uint64_t messageWatch = 0;  // a wait that fired just as it was cancelled is stale

    // Plain TCP.
    std::unique_ptr<asio::ip::tcp::socket> socket;
    std::array<uint8_t, 64 * 1024> readBuffer;
    std::deque<Bytes> queued;
    // Keeps the buffers of the write under way alive, as asio needs them until its handler has
    // run.
    std::vector<Bytes> inFlight;
    // Covers queued and inFlight together; it falls only when a write completes.
    size_t queuedBytes = 0;
    bool writing = false;

    // WebSocket.
    websocketpp::connection_hdl handle;

    SyncSession(asio::io_context& io, bool ws) : webSocket(ws), reader(!ws), greetingTimer(io), messageTimer(io) {}
};

// The state of one run of the server: Start builds a new one, and Stop destroys it after joining
// the thread. Both transports share io, so their handlers run one after another.
struct SyncServer::Impl {
    SyncServerOptions options;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};
    WsServer ws;
    bool wsListening = false;
    std::thread thread;
    uint16_t port = 0;
    uint16_t wsPort = 0;
    std::string warning;
    // Stored by the owner's thread and loaded by the server's when a demo is greeted, hence
    // atomic.
    std::atomic<uint32_t> cursorRow{0};

    // Server thread only.
    std::map<uint64_t, std::shared_ptr<SyncSession>> sessions;
    // The handles are weak pointers, which need owner_less for an order. An entry outlives Drop
    // and goes when OnWsEnd runs for its connection.
    std::map<websocketpp::connection_hdl, std::shared_ptr<SyncSession>, std::owner_less<websocketpp::connection_hdl>>
        wsSessions;
    uint64_t nextId = 1;
    // The id of the greeted session that holds the one demo's place; 0 when the place is free.
    uint64_t active = 0;

    // Shared with the owner.
    std::mutex mutex;
    std::deque<SyncEvent> events;
    // The summed name lengths of the GetTrack events in the queue: Emit adds and Poll subtracts,
    // both under the mutex.
    size_t pendingNameBytes = 0;

    bool Bind(std::string& error);
    void Accept();
    void StartSession(const std::shared_ptr<SyncSession>& s);
    void Read(const std::shared_ptr<SyncSession>& s);
    void OnBytes(const std::shared_ptr<SyncSession>& s, const uint8_t* data, size_t size);
    void OnGreeted(const std::shared_ptr<SyncSession>& s);
    void WatchUnfinished(const std::shared_ptr<SyncSession>& s, bool progressed);
    bool Emit(const std::shared_ptr<SyncSession>& s, SyncEvent event);
    void Deliver(uint64_t client, const Bytes& bytes);
    void Write(const std::shared_ptr<SyncSession>& s, const Bytes& bytes);
    void WriteNext(const std::shared_ptr<SyncSession>& s);
    void Drop(std::shared_ptr<SyncSession> s, const std::string& reason);
    void OnWsOpen(websocketpp::connection_hdl h);
    void OnWsMessage(websocketpp::connection_hdl h, WsServer::message_ptr msg);
    void OnWsEnd(websocketpp::connection_hdl h);
    void CloseAll();
};

// Opens the TCP port and, if wanted, WebSocket on the next one: port 5000 gives 5000 and 5001.
// Each step runs only while ec is clear, so the first failure is the one reported. Called before
// the server's thread exists.
bool SyncServer::Impl::Bind(std::string& error)
{
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options.address, ec);
    if (ec) {
        error = "sync server: \"" + options.address + "\" is not an IP address";
        return false;
    }
    const uint16_t wanted = options.anyFreePorts ? 0 : options.port;
    const asio::ip::tcp::endpoint endpoint(address, wanted);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "sync server: cannot listen on " + EndpointText(endpoint) + ": " + ec.message() +
                " (choose another port with --sync-port, or 0 for none)";
        return false;
    }
    // Read back from the socket, because the system picks the number when port 0 was bound.
    port = acceptor.local_endpoint().port();
    if (!options.webSocket)
        return true;
    // 65535 + 1 would wrap to 0 in 16 bits, which asks the system for any free port.
    if (!options.anyFreePorts && options.port == 65535) {
        error = "sync server: no port beside 65535 for WebSocket";
        return false;
    }
    const asio::ip::tcp::endpoint wsEndpoint(address, options.anyFreePorts ? 0 : uint16_t(options.port + 1));
    // Takes the acceptor's io_context instead of creating one, which puts the WebSocket handlers
    // on the same thread as the TCP ones.
    ws.init_asio(&io, ec);
    if (!ec) {
        ws.clear_access_channels(websocketpp::log::alevel::all);
        ws.clear_error_channels(websocketpp::log::elevel::all);
        ws.set_reuse_addr(true);
        ws.set_max_message_size(kMaxWebSocketMessage);
        ws.set_max_http_body_size(0);
        // Limits the HTTP upgrade alone; the demo's greeting after it has its own timer, started
        // in StartSession with the same length.
        ws.set_open_handshake_timeout(options.handshakeTimeoutMs);
        ws.set_close_handshake_timeout(1000);
        ws.set_open_handler([this](websocketpp::connection_hdl h) { OnWsOpen(h); });
        ws.set_message_handler([this](websocketpp::connection_hdl h, WsServer::message_ptr m) { OnWsMessage(h, m); });
        ws.set_close_handler([this](websocketpp::connection_hdl h) { OnWsEnd(h); });
        ws.set_fail_handler([this](websocketpp::connection_hdl h) { OnWsEnd(h); });
        ws.listen(wsEndpoint, ec);
    }
    if (!ec)
        ws.start_accept(ec);
    if (ec) {
        error = "sync server: cannot listen for WebSocket on " + EndpointText(wsEndpoint) + ": " + ec.message();
        // Overwrites ec, so the error text has to be made first.
        acceptor.close(ec);
        return false;
    }
    wsListening = true;
    wsPort = ws.get_local_endpoint(ec).port();
    return true;
}

// Waits for one connection, and the handler calls this again for the next. The handler shares the
// socket to keep it alive until then, and moves it into the session.
void SyncServer::Impl::Accept()
{
    auto socket = std::make_shared<asio::ip::tcp::socket>(io);
    acceptor.async_accept(*socket, [this, socket](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec) {
            auto s = std::make_shared<SyncSession>(io, false);
            asio::error_code e;
            const auto remote = socket->remote_endpoint(e);
            s->address = e ? std::string("an unknown address") : EndpointText(remote);
            // Sends small commands at once instead of holding them back to be joined with later
            // data.
            socket->set_option(asio::ip::tcp::no_delay(true), e);
            s->socket = std::make_unique<asio::ip::tcp::socket>(std::move(*socket));
            StartSession(s);
            // StartSession drops the session when too many are waiting; its socket is then closed
            // and must not be read.
            if (!s->closed)
                Read(s);
            Accept();
            return;
        }
        // Out of descriptors or the like: try again a little later rather
        // than spinning on the same error.
        acceptRetry.expires_after(std::chrono::milliseconds(100));
        acceptRetry.async_wait([this](const asio::error_code& e) {
            if (!e && acceptor.is_open())
                Accept();
        });
    });
}

void SyncServer::Impl::StartSession(const std::shared_ptr<SyncSession>& s)
{
    s->id = nextId++;
    sessions[s->id] = s;
    // The new session is in the map already and counts itself: with 16 others waiting it is the
    // 17th and is dropped.
    size_t waiting = 0;
    for (const auto& entry : sessions)
        waiting += entry.second->greeted ? 0 : 1;
    if (waiting > kMaxWaitingConnections) {
        Drop(s, "too many connections waiting for their greeting");
        return;
    }
    s->greetingTimer.expires_after(std::chrono::milliseconds(options.handshakeTimeoutMs));
    // Weak, so that a pending timer does not keep a dropped session alive.
    std::weak_ptr<SyncSession> weak = s;
    s->greetingTimer.async_wait([this, weak](const asio::error_code& ec) {
        auto s = weak.lock();
        if (ec || !s || s->closed || s->greeted)
            return;
        Drop(s, "sent no greeting within " + std::to_string(options.handshakeTimeoutMs) + " ms");
    });
}

void SyncServer::Impl::Read(const std::shared_ptr<SyncSession>& s)
{
    // One read is pending at a time, since its handler starts the next, so readBuffer is not
    // overwritten while in use. The captured pointer keeps the session and its buffer alive until
    // the handler runs.
    s->socket->async_read_some(asio::buffer(s->readBuffer), [this, s](const asio::error_code& ec, size_t n) {
        if (s->closed)
            return;
        if (n > 0)
            OnBytes(s, s->readBuffer.data(), n);
        // OnBytes may have dropped the session, and a closed socket must not be read again.
        if (s->closed)
            return;
        if (ec == asio::error::eof) {
            const std::string unfinished = s->reader.Unfinished();
            Drop(s, unfinished.empty() ? "the demo closed the connection"
                                       : "the demo closed the connection in the middle of a message (" +
                                             unfinished + ")");
        } else if (ec) {
            Drop(s, "connection lost: " + ec.message());
        } else {
            Read(s);
        }
    });
}

// Commands completed before a fault still reach the owner: a SET_ROW followed by an unknown byte
// gives a SetRow event, then the Disconnected one with the reader's error.
void SyncServer::Impl::OnBytes(const std::shared_ptr<SyncSession>& s, const uint8_t* data, size_t size)
{
    std::vector<SyncDemoCommand> commands;
    // Compared with the state after Feed to find the one call that completes the greeting.
    // OnGreeted then runs before the commands in the same bytes, so Connected comes ahead of their
    // events.
    const bool wasGreeted = s->reader.Greeted();
    const bool ok = s->reader.Feed(data, size, commands);
    if (!wasGreeted && s->reader.Greeted())
        OnGreeted(s);
    for (SyncDemoCommand& c : commands) {
        // OnGreeted may have turned the demo away; commands it sent along with the greeting are
        // then discarded.
        if (s->closed)
            return;
        SyncEvent e;
        if (c.command == SyncCommand::GetTrack) {
            e.kind = SyncEvent::Kind::GetTrack;
            e.text = std::move(c.trackName);
            e.track = s->nextTrack++;
        } else {
            e.kind = SyncEvent::Kind::SetRow;
            e.row = c.row;
        }
        if (!Emit(s, std::move(e)))
            return;
    }
    if (!ok && !s->closed)
        Drop(s, s->reader.Error());
    // A completed command counts as progress, and an unfinished one after it gets its full time.
    if (!s->closed)
        WatchUnfinished(s, !commands.empty());
}

// A command begun but not finished within the message time ends the
// connection: a stalled demo would otherwise keep the one demo's place.
void SyncServer::Impl::WatchUnfinished(const std::shared_ptr<SyncSession>& s, bool progressed)
{
    // Before the greeting greetingTimer is in charge, and at a boundary there is nothing to wait
    // for.
    if (!s->greeted || s->reader.AtBoundary()) {
        if (s->messageTimerRunning) {
            s->messageTimer.cancel();
            // cancel() cannot call back a handler already queued as expired; the changed number
            // makes that handler return.
            ++s->messageWatch;
        }
        s->messageTimerRunning = false;
        return;
    }
    // Bytes trickling into one command do not extend its time, which runs from its start.
    if (s->messageTimerRunning && !progressed)
        return;  // still the same unfinished command
    s->messageTimerRunning = true;
    const uint64_t watch = ++s->messageWatch;
    // Setting a new expiry also cancels a wait still pending from an earlier command.
    s->messageTimer.expires_after(std::chrono::milliseconds(options.messageTimeoutMs));
    std::weak_ptr<SyncSession> weak = s;
    s->messageTimer.async_wait([this, weak, watch](const asio::error_code& ec) {
        auto s = weak.lock();
        if (ec || !s || s->closed || s->messageWatch != watch)
            return;
        Drop(s, "a message stayed unfinished for " + std::to_string(options.messageTimeoutMs) + " ms (" +
                    s->reader.Unfinished() + ")");
    });
}

// Claims the demo's place or turns the session away, then answers with the greeting, a PAUSE and a
// SET_ROW to the editor's cursor. Connected is emitted last, and only if the answer did not end
// the session.
void SyncServer::Impl::OnGreeted(const std::shared_ptr<SyncSession>& s)
{
    s->greeted = true;
    s->greetingTimer.cancel();
    if (active != 0) {
        const auto other = sessions.find(active);
        Drop(s, "another demo is connected from " +
                    (other != sessions.end() ? other->second->address : std::string("elsewhere")) +
                    "; the editor serves one at a time");
        return;
    }
    // Claimed before anything is sent, so that a Drop on a failed send gives the place back.
    active = s->id;
    const uint32_t row = cursorRow.load();
    if (s->webSocket) {
        asio::error_code ec;
        ws.send(s->handle, kSyncEditorGreeting, std::strlen(kSyncEditorGreeting), websocketpp::frame::opcode::text,
                ec);
        // Each command is a WebSocket message of its own, the same split that Deliver makes; the
        // TCP branch joins them to the greeting in one buffer.
        std::vector<uint8_t> pause, setRow;
        SyncWritePause(pause, true);
        SyncWriteSetRow(setRow, row);
        if (!ec)
            ws.send(s->handle, pause.data(), pause.size(), websocketpp::frame::opcode::binary, ec);
        if (!ec)
            ws.send(s->handle, setRow.data(), setRow.size(), websocketpp::frame::opcode::binary, ec);
        if (ec) {
            Drop(s, "cannot answer the greeting: " + ec.message());
            return;
        }
    } else {
        auto hello = std::make_shared<std::vector<uint8_t>>(kSyncEditorGreeting,
                                                           kSyncEditorGreeting + std::strlen(kSyncEditorGreeting));
        SyncWritePause(*hello, true);
        SyncWriteSetRow(*hello, row);
        Write(s, hello);
    }
    if (s->closed)
        return;
    SyncEvent e;
    e.kind = SyncEvent::Kind::Connected;
    Emit(s, std::move(e));
}

// Stamps the event with the session's id, address and transport and queues it for Poll. When the
// queue is full it drops the session and returns false, and the caller must stop using it.
bool SyncServer::Impl::Emit(const std::shared_ptr<SyncSession>& s, SyncEvent event)
{
    event.client = s->id;
    event.address = s->address;
    event.webSocket = s->webSocket;
    bool overflow = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the last event is looked at, so merging keeps the order: rows 4, 5, 6 in a run
        // become one event with row 6, while a GetTrack between two rows keeps both. A merged row
        // takes no room and skips the limits.
        if (event.kind == SyncEvent::Kind::SetRow && !events.empty() && events.back().client == s->id &&
            events.back().kind == SyncEvent::Kind::SetRow) {
            events.back().row = event.row;
            return true;
        }
        // Disconnected passes even when the queue is full, or the owner would not learn that the
        // session ended.
        if (event.kind != SyncEvent::Kind::Disconnected &&
            (events.size() >= kMaxPendingEvents || pendingNameBytes + event.text.size() > kMaxPendingNameBytes)) {
            overflow = true;
        } else {
            if (event.kind == SyncEvent::Kind::GetTrack)
                pendingNameBytes += event.text.size();
            events.push_back(std::move(event));
        }
    }
    // Outside the lock: Drop calls Emit again, and a std::mutex must not be locked twice by one
    // thread.
    if (overflow)
        Drop(s, "the demo sends faster than the editor takes its messages");
    return !overflow;
}

// Runs on the server's thread, posted by Send. The client may have gone in the meantime, in which
// case the bytes are discarded without an error.
void SyncServer::Impl::Deliver(uint64_t client, const Bytes& bytes)
{
    const auto found = sessions.find(client);
    if (found == sessions.end() || !found->second->greeted || found->second->closed)
        return;
    // A copy of the pointer, since Drop erases the map entry that found refers to.
    const std::shared_ptr<SyncSession> s = found->second;
    if (!s->webSocket) {
        Write(s, bytes);
        return;
    }
    asio::error_code ec;
    WsServer::connection_ptr con = ws.get_con_from_hdl(s->handle, ec);
    if (ec) {
        Drop(s, "connection lost: " + ec.message());
        return;
    }
    // WebSocket sessions do not use queued; the library buffers for them, and its count is held to
    // the same limit as in Write.
    if (con->get_buffered_amount() + bytes->size() > options.maxQueuedBytes) {
        Drop(s, "the demo does not read what the editor sends (" + std::to_string(con->get_buffered_amount()) +
                    " bytes waiting)");
        return;
    }
    const std::vector<uint8_t>& b = *bytes;
    for (size_t at = 0; at < b.size() && !ec;) {
        // Send has checked the sequence, so n is at least 1 and stays within the bytes. A PAUSE
        // and a SET_ROW in one buffer leave as messages of 2 and 5 bytes.
        const size_t n = SyncEditorCommandSize(b[at]);
        ec = con->send(b.data() + at, n, websocketpp::frame::opcode::binary);
        at += n;
    }
    if (ec)
        Drop(s, "cannot send: " + ec.message());
}

void SyncServer::Impl::Write(const std::shared_ptr<SyncSession>& s, const Bytes& bytes)
{
    s->queued.push_back(bytes);
    s->queuedBytes += bytes->size();
    // Includes the write under way, so a demo that stops reading reaches the limit even when its
    // queue was just moved to inFlight.
    if (s->queuedBytes > options.maxQueuedBytes) {
        Drop(s, "the demo does not read what the editor sends (" + std::to_string(s->queuedBytes) +
                    " bytes waiting)");
        return;
    }
    // A second async_write must not start before the first has completed; the running one's
    // handler picks up what was queued here.
    if (!s->writing)
        WriteNext(s);
}

void SyncServer::Impl::WriteNext(const std::shared_ptr<SyncSession>& s)
{
    if (s->queued.empty()) {
        s->writing = false;
        return;
    }
    s->writing = true;
    // Everything queued goes out in one gathered write, and later bytes collect in queued until
    // its handler calls this again.
    s->inFlight.assign(s->queued.begin(), s->queued.end());
    s->queued.clear();
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(s->inFlight.size());
    for (const Bytes& b : s->inFlight)
        buffers.push_back(asio::buffer(*b));
    asio::async_write(*s->socket, buffers, [this, s](const asio::error_code& ec, size_t n) {
        if (s->closed)
            return;
        if (ec) {
            Drop(s, "connection lost while sending: " + ec.message());
            return;
        }
        // Without an error n is the size of all buffers in inFlight, so only bytes queued since
        // then stay counted.
        s->queuedBytes -= n;
        s->inFlight.clear();
        WriteNext(s);
    });
}

// Takes the session by value: it may be the map's own entry, erased here.
void SyncServer::Impl::Drop(std::shared_ptr<SyncSession> s, const std::string& reason)
{
    if (s->closed)
        return;
    // Set before the rest, so that a further Drop, or a handler already on its way, returns early
    // and the owner gets one Disconnected event.
    s->closed = true;
    s->greetingTimer.cancel();
    s->messageTimer.cancel();
    if (s->webSocket) {
        asio::error_code ec;
        // A close reason is at most 123 bytes.
        ws.close(s->handle, websocketpp::close::status::policy_violation, reason.substr(0, 123), ec);
    } else {
        asio::error_code ec;
        s->socket->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        // Ends the pending read and write with an error; their handlers find closed set and
        // return.
        s->socket->close(ec);
        // inFlight stays as it is: the handler of a write under way has yet to run, and its
        // buffers must live until then.
        s->queued.clear();
    }
    sessions.erase(s->id);
    // A session that was turned away or still waiting does not hold the place, and its end leaves
    // the active demo alone.
    if (active == s->id)
        active = 0;
    // Also queued for a session that had no Connected event, such as a second demo turned away;
    // its client id tells it from the active one.
    SyncEvent e;
    e.kind = SyncEvent::Kind::Disconnected;
    e.text = reason;
    Emit(s, std::move(e));
}

void SyncServer::Impl::OnWsOpen(websocketpp::connection_hdl h)
{
    asio::error_code ec;
    WsServer::connection_ptr con = ws.get_con_from_hdl(h, ec);
    if (ec)
        return;
    auto s = std::make_shared<SyncSession>(io, true);
    s->handle = h;
    const auto remote = con->get_raw_socket().remote_endpoint(ec);
    s->address = ec ? std::string("an unknown address") : EndpointText(remote);
    // Entered before StartSession, which may drop the session at once; OnWsEnd still finds the
    // entry and removes it.
    wsSessions[h] = s;
    StartSession(s);
}

// Here the split of the stream matters, unlike on TCP: the greeting is one message of its own,
// text or binary, and each later message holds whole commands, of which there may be several.
void SyncServer::Impl::OnWsMessage(websocketpp::connection_hdl h, WsServer::message_ptr msg)
{
    const auto found = wsSessions.find(h);
    if (found == wsSessions.end() || found->second->closed)
        return;
    const std::shared_ptr<SyncSession> s = found->second;
    const std::string& payload = msg->get_payload();
    if (!s->greeted) {
        if (payload != kSyncDemoGreeting) {
            Drop(s, "the greeting is not \"" + std::string(kSyncDemoGreeting) + "\"");
            return;
        }
        OnGreeted(s);
        return;
    }
    if (msg->get_opcode() != websocketpp::frame::opcode::binary) {
        Drop(s, "a text message after the greeting; commands come as binary messages");
        return;
    }
    OnBytes(s, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    // OnBytes has started the message timer for the cut command; Drop cancels it.
    if (!s->closed && !s->reader.AtBoundary())
        Drop(s, "a WebSocket message ends in the middle of a command (" + s->reader.Unfinished() + ")");
}

// Handles both a closed connection and a failed one. A handshake that failed did not pass through
// OnWsOpen, so it has no entry and is ignored.
void SyncServer::Impl::OnWsEnd(websocketpp::connection_hdl h)
{
    const auto found = wsSessions.find(h);
    if (found == wsSessions.end())
        return;
    const std::shared_ptr<SyncSession> s = found->second;
    wsSessions.erase(found);
    // Drop has already reported this session, and only its entry was left to remove.
    if (s->closed)
        return;
    asio::error_code ec;
    WsServer::connection_ptr con = ws.get_con_from_hdl(h, ec);
    std::string reason = "the demo closed the connection";
    if (con) {
        const bool endOfStream = con->get_ec() == websocketpp::transport::error::make_error_code(
                                                      websocketpp::transport::error::eof) ||
                                 con->get_transport_ec() == asio::error::eof;
        const websocketpp::close::status::value local = con->get_local_close_code();
        // The first case that applies gives the reason: a bare end of stream, a transport error, a
        // close begun on this side, then the demo's own close reason.
        if (endOfStream)
            reason += " without a WebSocket close";
        else if (con->get_ec())
            reason = "connection lost: " + con->get_ec().message();
        else if (local != websocketpp::close::status::blank)  // closed by the WebSocket layer itself
            reason = "the WebSocket was closed (" + std::to_string(local) + ": " +
                     (con->get_local_close_reason().empty() ? websocketpp::close::status::get_string(local)
                                                            : con->get_local_close_reason()) +
                     ")";
        else if (!con->get_remote_close_reason().empty())
            reason += " (" + con->get_remote_close_reason() + ")";
    }
    Drop(s, reason);
}

void SyncServer::Impl::CloseAll()
{
    asio::error_code ec;
    acceptor.close(ec);
    acceptRetry.cancel();
    if (wsListening)
        ws.stop_listening(ec);
    // Drop erases the entry from the map, so the loop takes the first one afresh each time instead
    // of holding an iterator.
    while (!sessions.empty()) {
        const std::shared_ptr<SyncSession> s = sessions.begin()->second;
        Drop(s, "the editor stopped the sync server");
    }
}

SyncServer::SyncServer() = default;

SyncServer::~SyncServer()
{
    Stop();
}

// Stops a running server first, so a failure leaves none running. Port 0 means no server and
// returns true, with Running() still false.
bool SyncServer::Start(const SyncServerOptions& options, std::string& error)
{
    Stop();
    if (options.port == 0)
        return true;
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->cursorRow.store(cursorRow_);
    if (!impl->Bind(error))
        return false;
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options.address, ec);
    // Bind has parsed the same address with success, so ec needs no look here.
    if (!address.is_loopback()) {
        impl->warning = "the sync protocol has no authentication: anyone who can reach " + options.address +
                        " ports " + std::to_string(impl->port) + " and " + std::to_string(impl->wsPort) +
                        " can read and change the tracks";
        Log("warning: " + impl->warning);
    }
    Log("listening on " + options.address + ":" + std::to_string(impl->port) +
        (impl->wsListening ? " and WebSocket on port " + std::to_string(impl->wsPort) : std::string()));
    // Queues the first accept while this is still the only thread using io; the handler runs once
    // the loop does.
    impl->Accept();
    // Moving the unique_ptr into impl_ leaves the object where it is, and Stop joins the thread
    // before freeing it, so the pointer holds for the thread's life.
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] {
        // Keeps run() from returning when nothing is pending; the loop ends when Stop's handler
        // calls io.stop().
        auto guard = asio::make_work_guard(raw->io);
        // A handler that throws (out of memory, say) costs its connection at
        // most, never the editor: the loop goes on.
        for (;;) {
            try {
                raw->io.run();
                return;
            } catch (...) {
            }
        }
    });
    impl_ = std::move(impl);
    return true;
}

void SyncServer::Stop()
{
    if (!impl_)
        return;
    Impl* raw = impl_.get();
    // Posted, because the sessions belong to the server's thread. io.stop() comes after CloseAll
    // and lets run() return, which the join below waits for.
    asio::post(raw->io, [raw] {
        raw->CloseAll();
        raw->io.stop();
    });
    raw->thread.join();
    // Events not yet taken go with it, the Disconnected ones from CloseAll included; Poll gives
    // none after Stop.
    impl_.reset();
}

bool SyncServer::Running() const
{
    return impl_ != nullptr;
}

uint16_t SyncServer::Port() const
{
    return impl_ ? impl_->port : 0;
}

uint16_t SyncServer::WebSocketPort() const
{
    return impl_ ? impl_->wsPort : 0;
}

const std::string& SyncServer::Warning() const
{
    // Static, so that the returned reference outlives the call when no server runs.
    static const std::string none;
    return impl_ ? impl_->warning : none;
}

// Sends nothing: a demo gets the row when it is greeted. The copy in cursorRow_ survives Stop and
// is what the next Start begins with.
void SyncServer::SetCursorRow(uint32_t row)
{
    if (impl_)
        impl_->cursorRow.store(row);
    cursorRow_ = row;
}

// Takes the oldest event, one a call, and false means the queue is empty or no server runs. The
// lock covers only the queue, so logging does not hold up the server's thread.
bool SyncServer::Poll(SyncEvent& event)
{
    if (!impl_)
        return false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->events.empty())
            return false;
        event = std::move(impl_->events.front());
        impl_->events.pop_front();
        if (event.kind == SyncEvent::Kind::GetTrack)
            impl_->pendingNameBytes -= event.text.size();
    }
    // The trace log is written from the owner's thread only.
    const std::string where = event.address + (event.webSocket ? " (WebSocket)" : "");
    if (event.kind == SyncEvent::Kind::Connected)
        Log("demo connected from " + where);
    else if (event.kind == SyncEvent::Kind::Disconnected)
        Log("disconnected " + where + ": " + event.text);
    return true;
}

// True means the commands are on their way to the loop, not that the demo got them. Empty or cut
// sequences are refused here, which Deliver relies on when it splits the bytes.
bool SyncServer::Send(uint64_t client, std::vector<uint8_t> commands)
{
    if (!impl_ || commands.empty() || !SyncIsEditorCommandSequence(commands.data(), commands.size()))
        return false;
    // Shared and constant, so that the handler and the session's queues hold the same bytes
    // without copying them.
    Bytes bytes = std::make_shared<const std::vector<uint8_t>>(std::move(commands));
    Impl* raw = impl_.get();
    asio::post(raw->io, [raw, client, bytes] { raw->Deliver(client, bytes); });
    return true;
}
