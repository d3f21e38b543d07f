#include "MusicStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <SDL.h>

#include "EditorContext.h"
#include "UiProbe.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioPcm.h"

MusicStrip::MusicStrip()
{
    m_loader.SetNotify([]() {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
}

const std::string& MusicStrip::MusicPath(EditorContext& ctx)
{
    const COmzMusic* music = ctx.doc.Demo().GetMusic();
    const std::string& filename = music ? music->GetFilenameProp()->GetValue() : std::string();
    if (music != m_music || filename != m_filename) {
        m_music = music;
        m_filename = filename;
        std::error_code failed;
        m_path = filename.empty() ? std::string() : std::filesystem::absolute(filename, failed).string();
    }
    return m_path;
}

double MusicStrip::BeatToSeconds(EditorContext& ctx, double beat)
{
    const COmzMusic* music = ctx.doc.Demo().GetMusic();
    return beat * 60.0 / ctx.transport.Bpm() + (music ? music->GetOffsetSeconds() : 0.0);
}

std::string MusicStrip::Stats() const
{
    char line[160];
    if (!m_overview)
        std::snprintf(line, sizeof line, "music overview: not ready%s%s", m_loader.Error().empty() ? "" : ": ",
                      m_loader.Error().c_str());
    else
        std::snprintf(line, sizeof line, "music overview: %.1f s of music summarised in %.3f s, %zu bytes held",
                      double(m_overview->Frames()) / OMZ_AudioPcm::kRate, m_loader.LastSeconds(),
                      m_overview->Bytes());
    return line;
}

void MusicStrip::Draw(EditorContext& ctx, ImDrawList* draw, float x0, float x1, float top, float firstBeat,
                      float pixelsPerBeat)
{
    m_overview = m_loader.Get(MusicPath(ctx));
    const float waveTop = top, bandsTop = top + kWaveHeight + 1.0f, bottom = top + kHeight;
    draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom), IM_COL32(18, 20, 26, 255));
    UiProbe::Rect("music:wave", x0, waveTop, x1 - x0, kWaveHeight);
    UiProbe::Rect("music:bands", x0, bandsTop, x1 - x0, 3.0f * kBandHeight);
    if (!m_overview) {
        const char* text = m_path.empty() ? "no music" : m_loader.Error().empty() ? "reading the music..." : "music unreadable";
        draw->AddText(ImVec2(x0 + 4.0f, top + 2.0f), IM_COL32(140, 140, 140, 255), text);
        return;
    }
    const MusicOverview& overview = *m_overview;
    // Bands are scaled each to its loudest block, and shown on a square
    // root, so that quiet hats show beside loud kicks.
    const MusicSpan loudest = overview.Loudest();
    auto shade = [](float v, float top) { return top > 0.0f ? std::sqrt(std::min(1.0f, v / top)) : 0.0f; };
    const double framesPerBeat = 60.0 / ctx.transport.Bpm() * OMZ_AudioPcm::kRate;
    const double startFrame = BeatToSeconds(ctx, firstBeat) * OMZ_AudioPcm::kRate;
    const float mid = waveTop + kWaveHeight * 0.5f, half = kWaveHeight * 0.5f - 1.0f;
    const int columns = static_cast<int>(x1 - x0);
    for (int c = 0; c < columns; ++c) {
        const double a = startFrame + framesPerBeat * c / pixelsPerBeat;
        const MusicSpan s = overview.Span(a, a + framesPerBeat / pixelsPerBeat);
        const float x = x0 + static_cast<float>(c);
        const float p = std::min(1.0f, s.peak) * half, r = std::min(1.0f, s.rms) * half;
        if (p >= 0.5f)
            draw->AddRectFilled(ImVec2(x, mid - p), ImVec2(x + 1.0f, mid + p), IM_COL32(70, 110, 170, 255));
        if (r >= 0.5f)
            draw->AddRectFilled(ImVec2(x, mid - r), ImVec2(x + 1.0f, mid + r), IM_COL32(150, 200, 255, 255));
        const float bands[3] = {shade(s.low, loudest.low), shade(s.mid, loudest.mid), shade(s.high, loudest.high)};
        const ImU32 colours[3] = {IM_COL32(255, 70, 50, 0), IM_COL32(90, 255, 90, 0), IM_COL32(80, 150, 255, 0)};
        for (int b = 0; b < 3; ++b) {
            const int alpha = static_cast<int>(bands[b] * 255.0f);
            if (alpha < 8)
                continue;
            const float y = bandsTop + kBandHeight * static_cast<float>(b);
            draw->AddRectFilled(ImVec2(x, y), ImVec2(x + 1.0f, y + kBandHeight),
                                colours[b] | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT));
        }
    }
}
