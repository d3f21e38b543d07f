#pragma once
// How far a render has come, on standard error: on a terminal a bar redrawn
// in place ("[#####.....]  50%  1774/3548 frames  312 frames/s"), otherwise
// (a log, CI) one line at every tenth ("omzplay: 50% (1774/3548 frames,
// 312 frames/s)").
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

enum class ProgressStyle { None, Bar, Lines };

class RenderProgress {
public:
    using Output = std::function<void(const std::string&)>;
    // out receives the text to print; by default standard error.
    RenderProgress(ProgressStyle style, int64_t total, Output out = Output());
    // done frames of total are finished.
    void Show(int64_t done);

private:
    ProgressStyle m_style;
    int64_t m_total;
    Output m_out;
    int m_lastStep = -1; // percent (bar) or tenth (lines) last shown
    std::chrono::steady_clock::time_point m_start;
};
