/*
 * Decodes an OSC packet into control events, walking bundles recursively and leaving the parsing
 * of single messages to liblo. Sizes are checked here before any byte is read, since the packet
 * comes from the network. A bad element is counted and adds no event, while events already
 * appended from the same packet stay.
 */
#include "OscMessages.h"

#include <cmath>
#include <cstring>

#include <lo/lo.h>

namespace {

const char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

uint32_t BigEndian32(const uint8_t* p)
{
    // Each byte is widened before the shift, as a plain int could overflow at 24 bits. Bytes 0, 0,
    // 1, 44 give 300.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The first numeric argument of a decoded message; false when none.
bool FirstNumber(lo_message message, double& value)
{
    const char* types = lo_message_get_types(message);
    lo_arg** argv = lo_message_get_argv(message);
    const int argc = lo_message_get_argc(message);
    // The arguments lie in the packet at 4-byte steps: an 8-byte one may be
    // misaligned for its type, so each is copied out.
    for (int i = 0; types && argv && i < argc && types[i]; ++i) {
        const void* arg = argv[i];
        switch (types[i]) {
        case LO_FLOAT: {
            float f;
            std::memcpy(&f, arg, sizeof f);
            value = f;
            return true;
        }
        case LO_DOUBLE: std::memcpy(&value, arg, sizeof value); return true;
        case LO_INT32: {
            int32_t n;
            std::memcpy(&n, arg, sizeof n);
            value = n;
            return true;
        }
        case LO_INT64: {
            int64_t n;
            std::memcpy(&n, arg, sizeof n);
            value = double(n);
            return true;
        }
        case LO_TRUE: value = 1.0; return true;
        case LO_FALSE: value = 0.0; return true;
        // Strings, blobs and other types are passed over: a message tagged "sf" gives its float.
        default: break;
        }
    }
    return false;
}

} // namespace

void OscReader::Read(const uint8_t* bytes, size_t size, std::vector<ControlEvent>& events)
{
    if (!bytes || size > kMaxOscPacketBytes) {
        ++m_ignored;
        return;
    }
    ReadElement(bytes, size, 0, events);
}

void OscReader::ReadElement(const uint8_t* bytes, size_t size, int depth, std::vector<ControlEvent>& events)
{
    // The compared eight bytes include the closing NUL. The size test comes first, so a shorter
    // element is never read past its end.
    if (size >= sizeof kBundle && std::memcmp(bytes, kBundle, sizeof kBundle) == 0) {
        // "#bundle", a time tag (ignored: events apply when they arrive),
        // then elements, each a 32-bit size and that many bytes.
        if (depth >= kMaxOscBundleDepth || size < 16) {
            ++m_ignored;
            return;
        }
        // Elements start after the 8-byte name and the 8-byte time tag.
        size_t at = 16;
        while (at < size) {
            if (size - at < 4) {
                ++m_ignored;
                return;
            }
            const uint32_t length = BigEndian32(bytes + at);
            at += 4;
            // The length is compared with what is left, not added to the position, so a huge value
            // cannot wrap. In a 36-byte bundle the first element has 36 - 20 = 16 bytes at most. A
            // bad length ends this bundle, because the next element can no longer be located.
            if (length > size - at || length % 4 != 0) {
                ++m_ignored;
                return;
            }
            // An element of length 0 is also passed on; it fails the message size check and is
            // counted.
            ReadElement(bytes + at, length, depth + 1, events);
            at += length;
        }
        return;
    }
    ControlEvent event;
    if (ReadMessage(bytes, size, event))
        events.push_back(std::move(event));
    else
        ++m_ignored;
}

bool OscReader::ReadMessage(const uint8_t* bytes, size_t size, ControlEvent& event)
{
    if (size < 4 || size % 4 != 0 || bytes[0] != '/')
        return false;
    const void* end = std::memchr(bytes, '\0', size);
    if (!end)
        return false;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - bytes);
    // The 4 are for the "osc " prefix: an address of 252 bytes just fits the limit of 256.
    if (length + 4 > kMaxControlNameBytes)
        return false;
    int result = 0;
    // liblo checks the padding, the type tags and every argument's size.
    lo_message message = lo_message_deserialise(const_cast<uint8_t*>(bytes), size, &result);
    if (!message)
        return false;
    double value = 0.0;
    const bool number = FirstNumber(message, value);
    // The number is already copied out, so the message can be freed here, ahead of the returns
    // below.
    lo_message_free(message);
    if (!number || !std::isfinite(value))
        return false;
    event.control = "osc " + std::string(reinterpret_cast<const char*>(bytes), length);
    event.value = value;
    return true;
}
