// The controllers' readers and the bindings file: MIDI bytes and OSC
// packets to control events (anything else ignored and counted), the
// queue between threads, and bindings kept beside the document.
#include <gtest/gtest.h>

#include <lo/lo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ControlBindings.h"
#include "ControlQueue.h"
#include "MidiMessages.h"
#include "OscMessages.h"

namespace {

// One message for the reader and the event it has to give. The cases run through a single reader,
// so a row's place in the table matters as much as its bytes.
struct MidiCase {
    std::vector<uint8_t> bytes;
    const char* control; // nullptr: no event
    double value;
};

// Takes ownership of the message and frees it, so the caller must not use it afterwards. Given a
// null buffer, lo_message_serialise allocates one with malloc and writes its length to size; the
// bytes are copied into the vector before that buffer is freed.
std::vector<uint8_t> OscPacket(const char* path, lo_message message)
{
    size_t size = 0;
    void* data = lo_message_serialise(message, path, nullptr, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    free(data);
    lo_message_free(message);
    return bytes;
}

std::vector<uint8_t> FloatPacket(const char* path, float value)
{
    lo_message message = lo_message_new();
    lo_message_add_float(message, value);
    return OscPacket(path, message);
}

// Wraps packets as the elements of one OSC bundle. An element may itself be a bundle, which is how
// the tests below build nested ones.
std::vector<uint8_t> Bundle(const std::vector<std::vector<uint8_t>>& elements)
{
    // Sixteen bytes: "#bundle" with its terminating zero, then the 8-byte time tag, whose value 1
    // means "immediately" in OSC.
    std::vector<uint8_t> bytes = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const auto& e : elements) {
        const uint32_t n = uint32_t(e.size());
        // Each element follows its length as four bytes, highest first: a 16-byte packet is
        // preceded by 0, 0, 0, 16.
        bytes.insert(bytes.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    return bytes;
}

} // namespace

// The low four bits of the status byte are the channel, named from 1, so 0xB3 gives "cc 4".
// Controllers 0 to 31 pair with the one 32 higher: 33 is the low half of 1, and 64 with 127 gives
// 64 * 128 + 127 = 8319 of 16383. Controller 40 would pair with 8, which was never sent, so it
// stands alone.
TEST(MidiReader, ControlChangesNotesAndFourteenBitPairs)
{
    // In order, through one reader: a pair's state carries on.
    const std::vector<MidiCase> cases = {
        {{0xB0, 7, 127}, "midi cc 1 7", 1.0},
        {{0xB3, 74, 0}, "midi cc 4 74", 0.0},
        {{0x91, 60, 127}, "midi note 2 60", 1.0},
        {{0x91, 60, 0}, "midi note 2 60", 0.0},   // on with velocity 0: off
        {{0x81, 60, 64}, "midi note 2 60", 0.0},  // off
        {{0xB0, 1, 64}, "midi cc 1 1", 64 / 127.0}, // an MSB alone: 7-bit
        {{0xB0, 33, 0x7F}, "midi cc 1 1", (64 * 128 + 127) / 16383.0}, // its LSB: 14-bit
        {{0xB0, 1, 127}, nullptr, 0.0},           // a 14-bit control's MSB waits for its LSB
        {{0xB0, 33, 127}, "midi cc 1 1", 1.0},
        {{0xB0, 40, 5}, "midi cc 1 40", 5 / 127.0}, // an LSB number without MSB: its own control
        {{0xB0, 100, 1}, "midi cc 1 100", 1 / 127.0},
    };
    MidiReader reader;
    for (const MidiCase& c : cases) {
        ControlEvent event;
        const bool moved = reader.Read(c.bytes.data(), c.bytes.size(), event);
        // An assertion rather than an expectation: after one wrong answer the reader's pair state
        // no longer matches the rows that follow.
        ASSERT_EQ(moved, c.control != nullptr) << int(c.bytes[0]) << " " << int(c.bytes[1]);
        if (moved) {
            EXPECT_EQ(event.control, c.control);
            EXPECT_DOUBLE_EQ(event.value, c.value);
        }
    }
    // The MSB that waits for its LSB gave no event, yet it is not counted as ignored.
    EXPECT_EQ(reader.Ignored(), 0u);
}

// Each refused message has to raise the count by exactly one, whatever is wrong with it, including
// the empty one.
TEST(MidiReader, OtherAndMalformedMessagesAreIgnoredAndCounted)
{
    const std::vector<std::vector<uint8_t>> ignored = {
        {0xE0, 0, 64},       // pitch bend
        {0xC0, 5},           // program change
        {0xD0, 10},          // channel pressure
        {0xA0, 60, 10},      // poly pressure
        {0xF8},              // clock
        {0xF0, 1, 2, 0xF7},  // system exclusive
        {},                  // nothing
        {0x40, 1, 2},        // no status byte
        {0xB0, 0x87, 1},     // a data byte with its high bit
        {0xB0, 7},           // cut short
        {0xB0, 7, 1, 1},     // too long
    };
    MidiReader reader;
    for (const auto& bytes : ignored) {
        ControlEvent event;
        EXPECT_FALSE(reader.Read(bytes.data(), bytes.size(), event));
    }
    EXPECT_EQ(reader.Ignored(), ignored.size());
    ControlEvent event;
    // A null pointer with a length of 3 has to be refused before a byte is read, and it counts
    // like the other refusals.
    EXPECT_FALSE(reader.Read(nullptr, 3, event));
    EXPECT_EQ(reader.Ignored(), ignored.size() + 1);
}

TEST(OscReader, MessagesAndBundlesGiveTheirFirstNumber)
{
    const auto fader = FloatPacket("/fader/1", 0.25f);
    lo_message i = lo_message_new();
    lo_message_add_string(i, "label");
    lo_message_add_int32(i, 3);
    const auto knob = OscPacket("/knob", i);
    lo_message d = lo_message_new();
    lo_message_add_double(d, 0.5);
    const auto deep = OscPacket("/d", d);
    lo_message t = lo_message_new();
    lo_message_add_true(t);
    const auto toggle = OscPacket("/t", t);

    // An 8-byte argument at a place 4 bytes off its alignment.
    lo_message h = lo_message_new();
    // The address "/a", the type tags ",sh" and the string "abc" fill four bytes each with their
    // zeros, so the integer starts at byte 12, which is no multiple of 8.
    lo_message_add_string(h, "abc");
    lo_message_add_int64(h, -5000000000LL);
    const auto wide = OscPacket("/a", h);

    OscReader reader;
    std::vector<ControlEvent> events;
    reader.Read(wide.data(), wide.size(), events);
    ASSERT_EQ(events.size(), 1u);
    // The value does not fit in 32 bits, so this fails if only half of the argument is read. A
    // double holds it exactly.
    EXPECT_EQ(events[0].value, -5e9);
    // Read appends to the vector, so it is emptied here; the three reads that follow add up to
    // four events.
    events.clear();
    reader.Read(fader.data(), fader.size(), events);
    reader.Read(knob.data(), knob.size(), events);
    // The second message sits one bundle deeper than the first, and their events still come out in
    // the order they are written.
    const auto bundle = Bundle({deep, Bundle({toggle})});
    reader.Read(bundle.data(), bundle.size(), events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].control, "osc /fader/1");
    EXPECT_EQ(events[0].value, 0.25);
    EXPECT_EQ(events[1].control, "osc /knob");
    // The string before the integer is passed over, since the first number counts and not the
    // first argument.
    EXPECT_EQ(events[1].value, 3.0);
    EXPECT_EQ(events[2].control, "osc /d");
    EXPECT_EQ(events[2].value, 0.5);
    EXPECT_EQ(events[3].control, "osc /t");
    // A true argument has no bytes of its own; its type tag alone gives 1.
    EXPECT_EQ(events[3].value, 1.0);
    EXPECT_EQ(reader.Ignored(), 0u);
}

TEST(OscReader, MalformedPacketsAreIgnoredAndCounted)
{
    const auto good = FloatPacket("/fader", 0.25f);
    lo_message s = lo_message_new();
    lo_message_add_string(s, "no number");
    const auto words = OscPacket("/words", s);
    // Well formed as a packet, but its only number is not usable as a value.
    const auto notANumber = FloatPacket("/nan", NAN);

    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'/', 'a', 0},                                      // not padded
        {'/', 'a', 'b', 'c'},                               // no end to the address
        {'x', 0, 0, 0, ',', 'f', 0, 0, 0, 0, 0, 0},          // address without '/'
        {'/', 'a', 0, 0, ',', 'f', 0, 0},                    // the float missing
        {'/', 'a', 0, 0, ',', 'i', 'i', 'i', 0, 0, 0, 0, 0, 0, 0, 1}, // arguments missing
        words,
        notANumber,
        std::vector<uint8_t>(good.begin(), good.end() - 4), // cut short
        {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0}, // bundle without its time
        Bundle({{0, 0, 0, 0}}),                              // an element that is no message
    };
    // An element whose size runs past the bundle.
    auto runs = Bundle({good});
    // Byte 19 is the low byte of the first element's length, after the 16-byte header. It turns
    // the length from 16 into 240 while only 16 bytes follow.
    runs[19] = 0xF0;
    bad.push_back(runs);
    // Bundles nested past the limit.
    std::vector<uint8_t> nested = good;
    // Runs kMaxOscBundleDepth + 1 times, so the message lies one bundle deeper than the limit.
    for (int i = 0; i <= kMaxOscBundleDepth; ++i)
        nested = Bundle({nested});
    bad.push_back(nested);
    // An address longer than a control's name may be.
    std::vector<uint8_t> longName(kMaxControlNameBytes + 8, 'a');
    longName[0] = '/';
    // Adds one to four zeros, never none: a length already divisible by 4 gets four more, so the
    // address always has its end. With the valid integer added next, its length is the only thing
    // wrong with the packet.
    longName.resize(longName.size() + 4 - longName.size() % 4, 0);
    longName.insert(longName.end(), {',', 'i', 0, 0, 0, 0, 0, 1});
    bad.push_back(longName);

    OscReader reader;
    std::vector<ControlEvent> events;
    for (const auto& packet : bad)
        reader.Read(packet.data(), packet.size(), events);
    EXPECT_TRUE(events.empty());
    // Holds only if each packet counts once, however many things are wrong with it or however deep
    // the fault lies.
    EXPECT_EQ(reader.Ignored(), bad.size());

    // An empty bundle is no fault.
    const auto empty = Bundle({});
    reader.Read(empty.data(), empty.size(), events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(reader.Ignored(), bad.size());

    // A bundle's good messages count even beside a bad one.
    const auto mixed = Bundle({words, good});
    reader.Read(mixed.data(), mixed.size(), events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].control, "osc /fader");
    // Only the element without a number is counted, not the whole bundle.
    EXPECT_EQ(reader.Ignored(), bad.size() + 1);
}

TEST(ControlQueue, FromAnotherThreadInOrderAndBounded)
{
    ControlQueue queue;
    std::thread sender([&] {
        // Pushes ten events more than the queue holds. The newest are the ones refused: the sixth
        // event taken is still 5, where dropping the oldest would have made it 15.
        for (size_t i = 0; i < ControlQueue::kCapacity + 10; ++i)
            queue.Push({"osc /x", double(i)});
        queue.CountIgnored(3);
    });
    // Joined before anything is taken, so the number dropped does not depend on how the threads
    // are scheduled.
    sender.join();
    std::vector<ControlEvent> events;
    queue.TakeAll(events);
    ASSERT_EQ(events.size(), ControlQueue::kCapacity);
    EXPECT_EQ(events[5].value, 5.0);
    EXPECT_EQ(queue.Dropped(), 10u);
    EXPECT_EQ(queue.Ignored(), 3u);
    // TakeAll replaces what the vector held, so a drained queue leaves it empty although it went
    // in full.
    queue.TakeAll(events);
    EXPECT_TRUE(events.empty());
}

TEST(ControlBindings, RoundTripThroughTheFileBesideTheDocument)
{
    // Chosen for what a line of tab-separated text could lose: a tab, a backslash and a newline
    // inside a name, an empty name, a very small number, one with no exact binary form, and a
    // range that runs downwards.
    const std::vector<ControlBinding> bindings = {
        {"midi cc 1 7", "flash", 12, 0.0, 255.0},
        {"osc /fader/1", "title\twith a tab\\ and\nline", 3, -1.5, 1e-7},
        {"midi note 10 36", "", 0, 640.25, 0.1},
    };
    const std::string doc = testing::TempDir() + "controls_demo.xml";
    const std::string path = ControlBindingsPath(doc);
    EXPECT_EQ(path, doc + ".controls");
    // A document without a path has no place for its bindings either.
    EXPECT_EQ(ControlBindingsPath(""), "");
    std::string error;
    ASSERT_TRUE(SaveControlBindings(path, bindings, error)) << error;
    std::vector<ControlBinding> read;
    ASSERT_TRUE(LoadControlBindings(path, read, error)) << error;
    EXPECT_EQ(read, bindings);
    // Written again, the same bytes.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, WriteControlBindings(bindings));
    // None left: no file; a missing file is no bindings and no error.
    ASSERT_TRUE(SaveControlBindings(path, {}, error));
    EXPECT_FALSE(std::ifstream(path).good());
    // Filled first, so that finding it empty shows the load cleared it.
    read = bindings;
    EXPECT_TRUE(LoadControlBindings(path, read, error));
    EXPECT_TRUE(read.empty());
    // Position 0.5 of the range 0 to 255 is 127.5. Positions outside 0 to 1 are held at the nearer
    // end.
    EXPECT_EQ(bindings[0].ValueAt(0.5), 127.5);
    EXPECT_EQ(bindings[0].ValueAt(7.0), 255.0);
    EXPECT_EQ(bindings[0].ValueAt(-1.0), 0.0);
}

TEST(ControlBindings, HostileFilesAreRefusedWithTheLine)
{
    const std::string header = "omzedit controls 1\n";
    struct Case {
        std::string text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"", "f: line 1: empty"},
        {"<demo/>\n", "f: line 1: no bindings file"},
        {header + "midi cc 1 7\tflash\t12\t0\n", "f: line 2: expected 5 fields"},
        {header + "midi cc 1 7\tflash\t12\t0\t1\t2\n", "f: line 2: expected 5 fields"},
        {header + "\tflash\t12\t0\t1\n", "f: line 2: the control is empty"},
        {header + "# note\n\nx\tfl\\ash\t12\t0\t1\n", "f: line 4: the object's name has a backslash"},
        {header + "x\tflash\t-1\t0\t1\n", "f: line 2: the property \"-1\""},
        {header + "x\tflash\t99999999999\t0\t1\n", "f: line 2: the property"},
        {header + "x\tflash\t1\tnan\t1\n", "f: line 2: the range"},
        {header + "x\tflash\t1\t0\tinf\n", "f: line 2: the range"},
        {header + "x\tflash\t1\t0\t1e999\n", "f: line 2: the range"},
        {header + "x\tflash\t1\t 0\t1\n", "f: line 2: the range"},
        {header + std::string(kMaxBindingLineBytes + 1, 'x') + "\n", "f: line 2: line longer than"},
        {std::string(kMaxBindingsFileBytes + 1, '\n'), "f: line 1: the file is larger"},
    };
    for (const Case& c : cases) {
        // Starts with one binding, because a refused file has to leave the list empty rather than
        // keep the old entries.
        std::vector<ControlBinding> bindings = {{"x", "y", 1, 0, 1}};
        std::string error;
        EXPECT_FALSE(ReadControlBindings(c.text, "f", bindings, error)) << c.error;
        // Compares only the start of the message, so the rows need not spell out what follows.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(bindings.empty());
    }
    std::string many = header;
    // One line more than kMaxBindings. The lines are identical, so repeats count towards the limit
    // too.
    for (size_t i = 0; i <= kMaxBindings; ++i)
        many += "x\ty\t1\t0\t1\n";
    std::vector<ControlBinding> bindings;
    std::string error;
    EXPECT_FALSE(ReadControlBindings(many, "f", bindings, error));
    EXPECT_NE(error.find("more than"), std::string::npos);
    // Windows line ends and comments are fine.
    EXPECT_TRUE(ReadControlBindings("omzedit controls 1\r\n# c\r\nx\ty\t1\t0\t1\r\n", "f", bindings, error)) << error;
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].object, "y");
}
