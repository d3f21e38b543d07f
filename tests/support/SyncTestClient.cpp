/*
 * Plays the demo's side of the sync protocol over a loopback socket. Fill is the one place that
 * receives: it appends to raw_, which serves TCP reads directly, while over WebSocket TakeFrame
 * cuts whole frames from it and binary payloads gather in payload_. Connect comes first, since it
 * resets this state and picks the transport the other calls branch on; Greet follows before
 * commands are exchanged. The reading calls fix one deadline at their start and pass Fill only the
 * time left, so a trickle of bytes cannot stretch the wait.
 */
#include "support/SyncTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace omztest {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Most significant byte first: 258 is appended as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

long long NowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SyncTestClient::~SyncTestClient()
{
    Close();
}

void SyncTestClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Marks the socket as gone, so a second Close, or the destructor after one, cannot close a
    // descriptor number that has since been reused.
    fd_ = -1;
}

bool SyncTestClient::Connect(Transport transport, uint16_t port)
{
    // Reconnecting starts from nothing: bytes, message sizes or a close reason left from an
    // earlier connection would otherwise be read as part of the new one.
    Close();
    transport_ = transport;
    raw_.clear();
    taken_ = 0;
    payload_.clear();
    messageSizes_.clear();
    closeReason_.clear();
    closed_ = false;
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the socket stays in fd_ until the next Connect, Close or the destructor closes
    // it.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return false;
    // Turns off Nagle's algorithm, so a small command is sent at once and not held back until
    // earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (transport_ == Transport::Tcp)
        return true;
    // The key and its accept value are the example of RFC 6455, 1.3.
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!SendAll(request.data(), request.size()))
        return false;
    const long long end = NowMs() + 5000;
    size_t headerEnd;
    // The response may arrive in pieces, so the search is repeated after each Fill. Fill refuses a
    // budget of zero or less, which ends the loop once the deadline has passed.
    while ((headerEnd = raw_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill(int(end - NowMs())))
            return false;
    const std::string header = raw_.substr(0, headerEnd + 4);
    // Removes only the header with its blank line. Frames that came in the same packet stay in
    // raw_ for TakeFrame.
    raw_.erase(0, headerEnd + 4);
    return header.rfind("HTTP/1.1 101", 0) == 0 &&
           header.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos;
}

std::string SyncTestClient::LocalAddress() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return std::string();
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

bool SyncTestClient::SendAll(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // send may accept only part of the data, so the loop moves p on until nothing is left.
        // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE
        // could end the whole test program.
        const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool SyncTestClient::SendFrame(uint8_t opcode, const void* data, size_t size)
{
    std::vector<uint8_t> frame;
    frame.push_back(uint8_t(0x80 | opcode));  // FIN, one frame per message
    // The second byte holds the mask bit and a length up to 125; 126 announces two length bytes
    // and 127 eight, most significant first. A size of 300 is written as FE 01 2C.
    if (size < 126) {
        frame.push_back(uint8_t(0x80 | size));
    } else if (size < 65536) {
        frame.push_back(0x80 | 126);
        frame.push_back(uint8_t(size >> 8));
        frame.push_back(uint8_t(size));
    } else {
        frame.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(uint8_t(uint64_t(size) >> shift));
    }
    // The mask travels in the frame, and the receiver repeats the same XOR to get the payload
    // back. Being constant, it gives equal payloads equal frames.
    const uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    frame.insert(frame.end(), mask, mask + 4);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        frame.push_back(bytes[i] ^ mask[i % 4]);
    return SendAll(frame.data(), frame.size());
}

bool SyncTestClient::Send(const std::vector<uint8_t>& bytes)
{
    if (transport_ == Transport::WebSocket)
        return SendFrame(0x2, bytes.data(), bytes.size());
    return SendAll(bytes.data(), bytes.size());
}

bool SyncTestClient::SendText(const std::string& text)
{
    if (transport_ == Transport::WebSocket)
        return SendFrame(0x1, text.data(), text.size());
    return SendAll(text.data(), text.size());
}

bool SyncTestClient::GetTrack(const std::string& name)
{
    // The length counts the name's bytes and no terminator follows: "ab" is sent as 02 00 00 00 02
    // 61 62.
    std::vector<uint8_t> bytes{2};
    PutU32(bytes, uint32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return Send(bytes);
}

bool SyncTestClient::SetRow(uint32_t row)
{
    std::vector<uint8_t> bytes{3};
    PutU32(bytes, row);
    return Send(bytes);
}

void SyncTestClient::ShutdownWrite()
{
    // Only the sending half ends; replies can still be read afterwards.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

bool SyncTestClient::Fill(int timeoutMs)
{
    if (fd_ < 0 || closed_ || timeoutMs <= 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // Zero means the peer closed and a negative result an error. Both set closed_, while a timeout
    // above does not, which is how WaitClosed tells them apart.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    // The prefix and its offset must change together: with 10 bytes held and 6 taken, the last 4
    // move to the front and taken_ starts again at 0.
    raw_.erase(0, taken_);
    taken_ = 0;
    raw_.append(buffer, size_t(n));
    return true;
}

bool SyncTestClient::TakeFrame(uint8_t& opcode, std::string& payload)
{
    // Frames are taken from the front of raw_ by moving taken_ on; Fill()
    // drops the taken bytes, so many small frames cost no copying.
    const size_t size = raw_.size() - taken_;
    // Every early return leaves taken_ where it was, so an incomplete frame is parsed again from
    // its first byte after the next Fill.
    if (size < 2)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(raw_.data() + taken_);
    opcode = b[0] & 0x0F;
    uint64_t length = b[1] & 0x7F;
    size_t at = 2;
    if (length == 126) {
        if (size < 4)
            return false;
        length = (uint64_t(b[2]) << 8) | b[3];
        at = 4;
    } else if (length == 127) {
        if (size < 10)
            return false;
        length = 0;
        for (int i = 0; i < 8; ++i)
            length = (length << 8) | b[2 + i];
        at = 10;
    }
    if (b[1] & 0x80)
        at += 4;  // a server never masks, but skip a mask if it did
    // Compares by subtraction because at + length could wrap for a huge 64-bit length. The first
    // test keeps size - at from going below zero.
    if (size < at || size - at < length)
        return false;
    payload.assign(reinterpret_cast<const char*>(b) + at, size_t(length));
    taken_ += at + size_t(length);
    return true;
}

bool SyncTestClient::ReadTextMessage(std::string& text, int timeoutMs)
{
    const long long end = NowMs() + timeoutMs;
    for (;;) {
        uint8_t opcode;
        std::string payload;
        while (TakeFrame(opcode, payload)) {
            if (opcode == 0x1) {
                text = payload;
                return true;
            }
            if (opcode == 0x8) {
                // A close payload begins with a two-byte status code and the reason is what
                // follows; with two bytes or fewer the reason is empty.
                closeReason_ = payload.size() > 2 ? payload.substr(2) : std::string();
                return false;
            }
            if (opcode == 0x2) {
                // Binary data that arrives ahead of the awaited text is kept for a later Read.
                payload_ += payload;
                messageSizes_.push_back(payload.size());
            }
        }
        if (!Fill(int(end - NowMs())))
            return false;
    }
}

bool SyncTestClient::Greet()
{
    const std::string hello = "hello, synctracker!";
    const std::string answer = "hello, demo!";
    if (transport_ == Transport::WebSocket) {
        std::string text;
        return SendText(hello) && ReadTextMessage(text, 5000) && text == answer;
    }
    std::vector<uint8_t> got;
    // Takes just the 12 bytes of the answer, so commands sent right behind it stay in raw_ for the
    // next Read.
    return SendAll(hello.data(), hello.size()) && Read(answer.size(), got) &&
           std::string(got.begin(), got.end()) == answer;
}

bool SyncTestClient::Read(size_t n, std::vector<uint8_t>& out, int timeoutMs)
{
    const long long end = NowMs() + timeoutMs;
    if (transport_ == Transport::Tcp) {
        while (raw_.size() < n)
            if (!Fill(int(end - NowMs())))
                return false;
        out.assign(raw_.begin(), raw_.begin() + long(n));
        // Over TCP taken_ stays 0, as only TakeFrame advances it, so the next unread byte is at
        // the front of raw_.
        raw_.erase(0, n);
        return true;
    }
    // Message borders do not matter here: n bytes may span several messages or be part of one, and
    // the rest waits in payload_. On failure the gathered bytes stay there and out is left
    // unchanged.
    while (payload_.size() < n) {
        uint8_t opcode;
        std::string payload;
        if (TakeFrame(opcode, payload)) {
            if (opcode == 0x2) {
                payload_ += payload;
                messageSizes_.push_back(payload.size());
            } else if (opcode == 0x8) {
                closeReason_ = payload.size() > 2 ? payload.substr(2) : std::string();
                return false;
            }
            // Tries for another buffered frame before waiting, since poll reports nothing for
            // bytes already received.
            continue;
        }
        if (!Fill(int(end - NowMs())))
            return false;
    }
    out.assign(payload_.begin(), payload_.begin() + long(n));
    payload_.erase(0, n);
    return true;
}

bool SyncTestClient::WaitClosed(int timeoutMs)
{
    const long long end = NowMs() + timeoutMs;
    for (;;) {
        if (transport_ == Transport::WebSocket) {
            uint8_t opcode;
            std::string payload;
            while (TakeFrame(opcode, payload))
                if (opcode == 0x8) {
                    closeReason_ = payload.size() > 2 ? payload.substr(2) : std::string();
                    return true;
                }
        } else {
            raw_.clear();
        }
        // Tested after the frames are drained, so a close frame that arrived just before the
        // socket ended still leaves its reason.
        if (closed_)
            return true;
        const int left = int(end - NowMs());
        if (left <= 0)
            return false;
        // The result is not needed: the next round sees new frames, closed_ or the spent time.
        Fill(left);
    }
}

}  // namespace omztest
