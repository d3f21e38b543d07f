#pragma once
// Writes four-channel ProTracker modules ("M.K.") of any length, for tests
// and measurements that need a real tracker module rather than a sound file.
//
// The piece: a looped square lead, a looped saw bass and a short noise drum,
// eight patterns of 64 rows played in turn. At the default speed (6 ticks a
// row, 125 BPM) a row lasts 0.12 s and a pattern 7.68 s, so 32 orders give a
// track of 245.76 seconds. Another tempo (32 to 255 BPM), set on the first
// row, changes the length of every tick.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace omztest {

inline std::vector<unsigned char> MakeTrackerModule(int orders, int tempo = 125)
{
    if (orders < 1)
        orders = 1;
    if (orders > 128)
        orders = 128;
    constexpr int kPatterns = 8;
    // Sample bodies, signed 8-bit.
    std::vector<signed char> square(64), saw(128), drum(3000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = static_cast<signed char>(i < square.size() / 2 ? 60 : -60);
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = static_cast<signed char>(static_cast<int>(i * 2) - 128);
    uint32_t noise = 12345;
    for (size_t i = 0; i < drum.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        const int decay = 100 - static_cast<int>(i * 100 / drum.size());
        drum[i] = static_cast<signed char>(static_cast<int>((noise >> 16) % 201 - 100) * decay / 100);
    }
    struct Sample {
        const std::vector<signed char>* body;
        bool looped;
        int volume;
    };
    const Sample samples[3] = {{&square, true, 40}, {&saw, true, 48}, {&drum, false, 64}};

    std::vector<unsigned char> b(20, 0);
    std::memcpy(b.data(), "omz long piece", 14);
    for (int i = 0; i < 31; ++i) {
        unsigned char header[30] = {};
        if (i < 3) {
            const Sample& s = samples[i];
            const size_t words = s.body->size() / 2;
            std::snprintf(reinterpret_cast<char*>(header), 22, "voice %d", i + 1);
            header[22] = static_cast<unsigned char>(words >> 8);
            header[23] = static_cast<unsigned char>(words & 0xFF);
            header[25] = static_cast<unsigned char>(s.volume);
            header[29] = s.looped ? static_cast<unsigned char>(words & 0xFF) : 1; // loop length in words
            header[28] = s.looped ? static_cast<unsigned char>(words >> 8) : 0;
        }
        b.insert(b.end(), header, header + 30);
    }
    b.push_back(static_cast<unsigned char>(orders));
    b.push_back(127);
    for (int i = 0; i < 128; ++i)
        b.push_back(i < orders ? static_cast<unsigned char>(i % kPatterns) : 0);
    for (char c : std::string("M.K."))
        b.push_back(static_cast<unsigned char>(c));

    // Amiga periods of two octaves of C major, low to high.
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214, 190, 170, 160, 143, 127, 113};
    auto put = [&](std::vector<unsigned char>& pattern, int row, int channel, int sample, int period) {
        unsigned char* cell = pattern.data() + (row * 4 + channel) * 4;
        cell[0] = static_cast<unsigned char>((sample & 0xF0) | (period >> 8));
        cell[1] = static_cast<unsigned char>(period & 0xFF);
        cell[2] = static_cast<unsigned char>((sample & 0x0F) << 4);
    };
    for (int p = 0; p < kPatterns; ++p) {
        std::vector<unsigned char> pattern(64 * 4 * 4, 0);
        for (int row = 0; row < 64; ++row) {
            if (row % 2 == 0)
                put(pattern, row, 0, 1, periods[(row / 2 * 3 + p * 2) % 14]);
            if (row % 8 == 0)
                put(pattern, row, 1, 2, periods[(p * 3 + row / 8) % 7] * 2);
            if (row % 4 == 0)
                put(pattern, row, 2, 3, periods[row % 8 == 0 ? 0 : 7]);
            if (row % 16 == 8)
                put(pattern, row, 3, 1, periods[(p + row) % 14]);
        }
        if (p == 0 && tempo != 125) {
            pattern[3 * 4 + 2] = 0x0F; // row 0, channel 4: effect F, set tempo
            pattern[3 * 4 + 3] = static_cast<unsigned char>(tempo < 32 ? 32 : tempo > 255 ? 255 : tempo);
        }
        b.insert(b.end(), pattern.begin(), pattern.end());
    }
    for (const Sample& s : samples)
        for (signed char v : *s.body)
            b.push_back(static_cast<unsigned char>(v));
    return b;
}

} // namespace omztest
