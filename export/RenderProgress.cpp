/*
 * Turns a count of finished frames into sparse progress text. Show reduces the count to a step, a
 * percent for the bar or a tenth for the lines, and prints only when that step differs from the
 * last one, so it can be called after each frame. The speed shown is the average since
 * construction, so the object belongs just before the work it measures.
 */
#include "RenderProgress.h"

#include <cstdio>

// A total of zero or less forces the None style, which keeps Show from dividing by zero.
RenderProgress::RenderProgress(ProgressStyle style, int64_t total, Output out)
    : m_style(total > 0 ? style : ProgressStyle::None), m_total(total), m_out(std::move(out)),
      m_start(std::chrono::steady_clock::now())
{
    if (!m_out)
        m_out = [](const std::string& text) {
            std::fputs(text.c_str(), stderr);
            std::fflush(stderr);
        };
}

void RenderProgress::Show(int64_t done)
{
    if (m_style == ProgressStyle::None)
        return;
    // Rounds down: 3547 of 3548 frames is still 99, so 100 waits for the last frame.
    const int percent = int(done * 100 / m_total);
    const int step = m_style == ProgressStyle::Bar ? percent : percent / 10;
    if (step == m_lastStep)
        return;
    m_lastStep = step;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double speed = seconds > 0.0 ? double(done) / seconds : 0.0;
    char text[160];
    if (m_style == ProgressStyle::Bar) {
        const int width = 30, filled = int(done * width / m_total);
        const std::string bar = std::string(size_t(filled), '#') + std::string(size_t(width - filled), '.');
        std::snprintf(text, sizeof text, "\r[%s] %3d%%  %lld/%lld frames  %.0f frames/s%s", bar.c_str(), percent,
                      (long long)done, (long long)m_total, speed, done == m_total ? "\n" : "");
    } else {
        if (step == 0)
            return; // nothing to say before the first tenth
        std::snprintf(text, sizeof text, "omzplay: %d%% (%lld/%lld frames, %.0f frames/s)\n", step * 10,
                      (long long)done, (long long)m_total, speed);
    }
    m_out(text);
}
