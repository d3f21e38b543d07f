#pragma once
// The music under the timeline's ruler: its waveform (peak and RMS per pixel
// column) and a strip of three energy bands (low red, mid green, high blue:
// kick drums, snares and voices, hats), placed on the beats through the
// music's tempo and offset at every zoom. Each band is shown on its own
// range (MusicOverview::BandShade). The strip's height is the maker's: its
// lower edge is dragged. The summary is made off this thread and kept per
// file (MusicOverviewLoader); until it is ready the strip says so. The strip
// is painted into a texture, again only when the view or the music changes.
#include <memory>
#include <string>

#include <imgui.h>

#include "MusicOverviewLoader.h"
#include "SurfaceTexture.h"

struct EditorContext;
class COmzMusic;
class OMZ_Surface;

class MusicStrip {
public:
    static constexpr float kMinHeight = 40.0f;
    static constexpr float kMaxHeight = 320.0f;
    static constexpr float kDefaultHeight = 80.0f;

    // Wakes the interface's loop (an SDL event) when a summary is done.
    MusicStrip();
    ~MusicStrip();

    // Draws the strip across [x0, x1) from top, the first beat at x0, and
    // follows a drag of its lower edge.
    void Draw(EditorContext& ctx, ImDrawList* draw, float x0, float x1, float top, float firstBeat,
              float pixelsPerBeat);
    // The whole strip's height, waveform and bands.
    float Height() const { return m_height; }
    // True while its lower edge is taken or dragged: the mouse is not the
    // timeline's then.
    bool Resizing() const { return m_bResizing; }
    // The music's file as the kernel opens it (relative names are relative to
    // the document's folder, the working one); empty without music.
    const std::string& MusicPath(EditorContext& ctx);
    // Seconds into the music file at a beat.
    static double BeatToSeconds(EditorContext& ctx, double beat);
    // The summary's readiness, time and size, for --stats.
    std::string Stats() const;
    // The summary drawn last; null while there is none.
    const std::shared_ptr<const MusicOverview>& Overview() const { return m_overview; }
    // True while the summary of the music is being made.
    bool Pending() const { return !m_overview && !m_path.empty() && m_loader.Error().empty(); }

private:
    // What the strip's picture shows.
    struct View {
        const MusicOverview* overview = nullptr;
        float firstBeat = 0.0f, pixelsPerBeat = 0.0f;
        double beatZero = 0.0, beatOne = 0.0; // seconds into the file at beats 0 and 1
        int width = 0, height = 0;
        bool operator==(const View& o) const
        {
            return overview == o.overview && firstBeat == o.firstBeat && pixelsPerBeat == o.pixelsPerBeat &&
                   beatZero == o.beatZero && beatOne == o.beatOne && width == o.width && height == o.height;
        }
    };
    static constexpr uint32_t kBackgroundRgb = 0x12141Au;
    static constexpr ImU32 kBackground = IM_COL32(0x12, 0x14, 0x1A, 255);
    static constexpr uint32_t kPeak = 0xFF466EAAu, kRms = 0xFF96C8FFu; // 0xAARRGGBB
    void Paint(const View& view);
    // The waveform's and each band's height in whole pixels at a strip
    // height: the waveform takes about three fifths.
    static void Split(int height, int& wave, int& band);
    void FollowEdge(float x0, float x1, float bottom);

    MusicOverviewLoader m_loader;
    std::unique_ptr<OMZ_Surface> m_pixels; // the strip, one pixel a column
    SurfaceTexture m_texture;
    View m_painted;
    std::shared_ptr<const MusicOverview> m_overview;
    const COmzMusic* m_music = nullptr; // of the path below
    std::string m_filename;
    std::string m_document;
    std::string m_path;
    float m_height = kDefaultHeight;
    bool m_bResizing = false;
    float m_pressY = 0.0f, m_pressHeight = 0.0f;
};
