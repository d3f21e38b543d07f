/*
 * Turns cursor movement on a paused timeline into short stretches of sound. Update compares this
 * frame's beat, document and pause state with those kept from the last frame, and Play starts a
 * slice when they call for one.
 */
#include "ScrubPreview.h"

#include <chrono>

#include "EditorContext.h"
#include "MusicStrip.h"
#include "UiProbe.h"

void ScrubPreview::Update(EditorContext& ctx, const std::string& musicPath, float scrubBeat)
{
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const bool paused = ctx.transport.IsPaused();
    const float beat = ctx.Beat();
    const COmzDemo* demo = &ctx.doc.Demo();
    // Slices may start 0.07 * 0.85 = 0.0595 s apart, a little before the previous one runs out.
    if (scrubBeat >= 0.0f) {
        // Only while the mouse moves, one slice after the other.
        if (scrubBeat != m_lastScrubBeat && now - m_lastSlice >= kScrubSlice * 0.85 && !musicPath.empty()) {
            Play(ctx, musicPath, scrubBeat, kScrubSlice);
            m_lastSlice = now;
            m_lastScrubBeat = scrubBeat;
        }
    } else if (paused && m_wasPaused && demo == m_demo && m_lastScrubBeat < 0.0f && beat != m_lastBeat &&
               !musicPath.empty()) {
        Play(ctx, musicPath, beat, kStepSlice);
    }
    // Reset after the step test, so the frame that ends a scrub plays no step slice.
    if (scrubBeat < 0.0f)
        m_lastScrubBeat = -1.0f;
    m_demo = demo;
    m_wasPaused = paused;
    m_lastBeat = beat;
    UiProbe::Rect("music:slices", static_cast<float>(m_requests), 0.0f, 0.0f, 0.0f);
}

void ScrubPreview::Play(EditorContext& ctx, const std::string& musicPath, float beat, double seconds)
{
    m_preview.Play(musicPath, MusicStrip::BeatToSeconds(ctx, beat), seconds);
    ++m_requests;
}
