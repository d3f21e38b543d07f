#pragma once
// The music under the timeline's ruler: its waveform (peak and RMS per pixel
// column) and a strip of three energy bands (low red, mid green, high blue:
// kick drums, snares and voices, hats), placed on the beats through the
// music's tempo and offset at every zoom. The summary is made off this
// thread and kept per file (MusicOverviewLoader); until it is ready the strip
// says so.
#include <memory>
#include <string>

#include <imgui.h>

#include "MusicOverviewLoader.h"

struct EditorContext;
class COmzMusic;

class MusicStrip {
public:
    static constexpr float kWaveHeight = 36.0f;
    static constexpr float kBandHeight = 5.0f;
    static constexpr float kHeight = kWaveHeight + 3.0f * kBandHeight + 2.0f;

    // Wakes the interface's loop (an SDL event) when a summary is done.
    MusicStrip();

    // Draws the strip across [x0, x1) from top, the first beat at x0.
    void Draw(EditorContext& ctx, ImDrawList* draw, float x0, float x1, float top, float firstBeat,
              float pixelsPerBeat);
    // The music's file as the kernel opens it (relative names are relative to
    // the document's folder, the working one); empty without music.
    const std::string& MusicPath(EditorContext& ctx);
    // Seconds into the music file at a beat.
    static double BeatToSeconds(EditorContext& ctx, double beat);
    // The summary's readiness, time and size, for --stats.
    std::string Stats() const;

private:
    MusicOverviewLoader m_loader;
    std::shared_ptr<const MusicOverview> m_overview;
    const COmzMusic* m_music = nullptr; // of the path below
    std::string m_filename;
    std::string m_path;
};
