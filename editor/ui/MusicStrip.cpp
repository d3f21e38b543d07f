/*
 * Draws the music's waveform and three band rows as a texture placed on the beats, and lets its
 * lower edge be dragged. Draw is the frame's entry: it gets the file from MusicPath and the
 * summary from m_loader, follows the edge, and calls Paint when the View differs from the one
 * painted last. Until there is a summary it draws a line of text instead. BeatToSeconds ties the
 * beats to places in the file.
 */
#include "MusicStrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <SDL.h>

#include "EditorContext.h"
#include "surface/OmzSurface.h"
#include "UiProbe.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioPcm.h"

MusicStrip::MusicStrip()
{
    // SDL copies the event into its queue and allows the push from another thread. The function
    // captures nothing, so it does not depend on the strip's lifetime.
    m_loader.SetNotify([]() {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    });
}

// Defined here, where OMZ_Surface is complete: the header only declares it, and the deleter of
// m_pixels needs the full type.
MusicStrip::~MusicStrip() = default;

const std::string& MusicStrip::MusicPath(EditorContext& ctx)
{
    const COmzMusic* music = ctx.doc.Demo().GetMusic();
    const std::string& filename = music ? music->GetFilenameProp()->GetValue() : std::string();
    // Relative names resolve in the document's folder: another document with
    // the same name is another file.
    if (music != m_music || filename != m_filename || ctx.doc.Path() != m_document) {
        m_music = music;
        m_filename = filename;
        m_document = ctx.doc.Path();
        std::error_code failed;
        // Kept between calls, since Draw asks every frame. When absolute fails it gives an empty
        // path, which then reads as no music.
        m_path = filename.empty() ? std::string() : std::filesystem::absolute(filename, failed).string();
    }
    return m_path;
}

// At 120 beats per minute with an offset of 0.5 s, beat 4 lies at 4 * 60 / 120 + 0.5 = 2.5 s. Draw
// subtracts beat 0 from beat 1, which cancels the offset and leaves the seconds per beat. The
// tempo must not be zero.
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
    const int height = static_cast<int>(m_height);
    int waveHeight = 0, bandHeight = 0;
    Split(height, waveHeight, bandHeight);
    const float bandsTop = top + float(waveHeight) + 1.0f, bottom = top + float(height);
    UiProbe::Rect("music:wave", x0, top, x1 - x0, float(waveHeight));
    UiProbe::Rect("music:bands", x0, bandsTop, x1 - x0, 3.0f * float(bandHeight));
    // Ahead of the early return below, so that the strip can be resized without music too. The
    // heights above are already taken, so a drag shows from the next frame on.
    FollowEdge(x0, x1, bottom);
    const int width = static_cast<int>(x1 - x0);
    if (!m_overview || width <= 0) {
        draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom), kBackground);
        const char* text = m_path.empty() ? "no music" : m_loader.Error().empty() ? "reading the music..." : "music unreadable";
        draw->AddText(ImVec2(x0 + 4.0f, top + 2.0f), IM_COL32(140, 140, 140, 255), text);
        if (!m_loader.Error().empty())
            UiProbe::Rect("music:failed", 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // For the scripted checks (the probe keeps whole numbers): the first
    // beat and the pixels per beat in thousandths, the seconds into the file
    // at beat 0 and per beat in microseconds, and the frames summarised.
    const double beatZero = BeatToSeconds(ctx, 0.0), secondsPerBeat = BeatToSeconds(ctx, 1.0) - beatZero;
    UiProbe::Rect("music:view", std::round(firstBeat * 1e3f), std::round(pixelsPerBeat * 1e3f),
                  static_cast<float>(std::round(beatZero * 1e6)), static_cast<float>(std::round(secondsPerBeat * 1e6)));
    UiProbe::Rect("music:ready", static_cast<float>(m_overview->Frames()), 0.0f, 0.0f, 0.0f);
    // Painted again only when the view or the music changed.
    const View view{m_overview.get(), firstBeat, pixelsPerBeat, beatZero, beatZero + secondsPerBeat, width, height};
    // Paint works from the View alone, so a new input to the picture has to join View and its
    // operator==, or the old texture stays up.
    if (!(view == m_painted)) {
        Paint(view);
        m_texture.Upload(*m_pixels);
        m_painted = view;
    }
    draw->AddImage(m_texture.Id(), ImVec2(x0, top), ImVec2(x0 + static_cast<float>(width), bottom));
}

// The waveform takes what the division leaves over, so the parts add up to the height: at 80 a
// band gets 78 / 7 = 11 rows and the waveform 80 - 2 - 33 = 45.
void MusicStrip::Split(int height, int& wave, int& band)
{
    // Below the waveform a pixel's gap, three bands, a pixel's gap.
    band = std::max(4, (height - 2) / 7);
    wave = height - 2 - 3 * band;
}

// The height is counted from the press, not from the last frame: pressed at y 200 with height 80,
// a mouse at 230 gives 110. After running past a limit, the edge therefore meets the mouse again
// on the way back. Once begun, a drag goes on away from the edge until the button is up.
void MusicStrip::FollowEdge(float x0, float x1, float bottom)
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool overEdge = ImGui::IsWindowHovered() && mouse.x >= x0 && mouse.x < x1 &&
                          std::fabs(mouse.y - bottom) <= 3.0f;
    UiProbe::Rect("music:edge", x0, bottom - 3.0f, x1 - x0, 6.0f);
    if (overEdge && !m_bResizing && ImGui::IsMouseClicked(0)) {
        m_bResizing = true;
        m_pressY = mouse.y;
        m_pressHeight = m_height;
    }
    if (m_bResizing) {
        if (ImGui::IsMouseDown(0))
            m_height = std::clamp(m_pressHeight + (mouse.y - m_pressY), kMinHeight, kMaxHeight);
        else
            m_bResizing = false;
    }
    if (overEdge || m_bResizing)
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
}

void MusicStrip::Paint(const View& view)
{
    const int height = view.height;
    if (!m_pixels || m_pixels->width != view.width || m_pixels->height != height)
        m_pixels.reset(new OMZ_Surface(view.width, height));
    const MusicOverview& overview = *view.overview;
    // Bands are scaled each to its own range, so that quiet hats show
    // beside loud kicks, and kicks above a bass line.
    const MusicSpan loudest = overview.Loudest(), usual = overview.Usual(), strongest = overview.Strongest();
    // The waveform fills the strip at the track's loudest peak, however
    // quietly it was mastered.
    const float gain = loudest.peak > 0.0f ? 1.0f / loudest.peak : 1.0f;
    // Blends a band's colour over the background, channel by channel: red 0xFF over 0x12 at alpha
    // 0.5 gives 18 + 237 * 0.5 = 136.5, rounded to 137. Alpha has to stay within 0 and 1 for a
    // channel to fit its byte.
    auto mix = [](uint32_t over, float alpha) {
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const float a = float((kBackgroundRgb >> shift) & 0xFF), b = float((over >> shift) & 0xFF);
            out |= static_cast<uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
        }
        return out;
    };
    const double framesPerSecond = OMZ_AudioPcm::kRate;
    // At 0.5 s per beat and 100 pixels per beat, a column covers 5 ms of music.
    const double framesPerColumn = (view.beatOne - view.beatZero) * framesPerSecond / view.pixelsPerBeat;
    const double startFrame = (view.beatZero + (view.beatOne - view.beatZero) * view.firstBeat) * framesPerSecond;
    int waveHeight = 0, band = 0;
    Split(height, waveHeight, band);
    // Leaves a row free above and below: for 45 rows mid is 22.5 and half 21.5, so a full peak
    // fills rows 1 to 43.
    const float mid = float(waveHeight) * 0.5f, half = float(waveHeight) * 0.5f - 1.0f;
    const uint32_t bandColours[3] = {0xFF4632u, 0x5AFF5Au, 0x5096FFu};
    uint32_t* pixels = m_pixels->pixels;
    for (int c = 0; c < view.width; ++c) {
        const double a = startFrame + framesPerColumn * c;
        const MusicSpan s = overview.Span(a, a + framesPerColumn);
        const float p = std::min(1.0f, s.peak * gain) * half, r = std::min(1.0f, s.rms * gain) * half;
        for (int y = 0; y < waveHeight; ++y) {
            const float d = std::fabs(float(y) + 0.5f - mid);
            // RMS is tested first, as its bar lies over the peak's. In silence both are 0 and even
            // the middle row stays background.
            pixels[y * view.width + c] = d < r ? kRms : d < p ? kPeak : 0xFF000000u | kBackgroundRgb;
        }
        pixels[waveHeight * view.width + c] = 0xFF000000u | kBackgroundRgb;
        const float bands[3] = {MusicOverview::BandShade(s.low, usual.low, strongest.low),
                                MusicOverview::BandShade(s.mid, usual.mid, strongest.mid),
                                MusicOverview::BandShade(s.high, usual.high, strongest.high)};
        for (int b = 0; b < 3; ++b) {
            const uint32_t colour = mix(bandColours[b], bands[b]);
            for (int y = 0; y < band; ++y)
                pixels[(waveHeight + 1 + b * band + y) * view.width + c] = colour;
        }
        for (int y = waveHeight + 1 + 3 * band; y < height; ++y)
            pixels[y * view.width + c] = 0xFF000000u | kBackgroundRgb;
    }
}
