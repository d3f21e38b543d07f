#pragma once
// A demo's end of the sync protocol for tests, over plain POSIX sockets:
// plain TCP, or WebSocket (RFC 6455: an HTTP upgrade, then masked frames
// from the client, unmasked ones from the server). Every wait has a timeout
// so a test never hangs on a server that misbehaves.
#include <cstdint>
#include <string>
#include <vector>

namespace omztest {

class SyncTestClient {
public:
    enum class Transport { Tcp, WebSocket };

    SyncTestClient() = default;
    ~SyncTestClient();
    SyncTestClient(const SyncTestClient&) = delete;
    SyncTestClient& operator=(const SyncTestClient&) = delete;

    // Connects to 127.0.0.1:port; over WebSocket also does the upgrade.
    bool Connect(Transport transport, uint16_t port);
    // "ip:port" of this end, as the server sees it.
    std::string LocalAddress() const;

    // Sends "hello, synctracker!" (over WebSocket as a text message) and
    // reads the answer "hello, demo!"; false if it does not come.
    bool Greet();

    // Sends bytes as they are (over WebSocket as one binary message).
    bool Send(const std::vector<uint8_t>& bytes);
    // Over WebSocket: one text message.
    bool SendText(const std::string& text);
    // Demo -> editor commands, big-endian, built here from the protocol.
    bool GetTrack(const std::string& name);
    bool SetRow(uint32_t row);
    // Ends the sending half (TCP) so the server sees the end of the stream.
    void ShutdownWrite();
    void Close();

    // Reads exactly n bytes of commands (over WebSocket: of the payloads of
    // binary messages, each counted in messages()). False on timeout/close.
    bool Read(size_t n, std::vector<uint8_t>& out, int timeoutMs = 5000);
    // True when the server closes the connection within the timeout (bytes
    // still arriving before the close are dropped).
    bool WaitClosed(int timeoutMs = 5000);
    // Over WebSocket: the sizes of the binary messages read so far.
    const std::vector<size_t>& MessageSizes() const { return messageSizes_; }
    // Over WebSocket: the close frame's reason, once one came.
    const std::string& CloseReason() const { return closeReason_; }

private:
    bool SendAll(const void* data, size_t size);
    bool SendFrame(uint8_t opcode, const void* data, size_t size);
    // Raw bytes from the socket into raw_; false on close/error/timeout.
    bool Fill(int timeoutMs);
    // Over WebSocket: one whole frame from raw_ into payload; false if raw_
    // does not hold one yet.
    bool TakeFrame(uint8_t& opcode, std::string& payload);
    bool ReadTextMessage(std::string& text, int timeoutMs);

    int fd_ = -1;
    Transport transport_ = Transport::Tcp;
    std::string raw_;       // bytes received; those from taken_ on not yet taken
    size_t taken_ = 0;
    std::string payload_;   // WebSocket: binary payload bytes not yet taken
    std::vector<size_t> messageSizes_;
    std::string closeReason_;
    bool closed_ = false;
};

}  // namespace omztest
