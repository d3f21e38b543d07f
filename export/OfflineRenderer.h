#pragma once
// Rendering a demo without a window or audio device: numbered PNG frames or
// a video through ffmpeg.
//
// Frame n of a render at N frames per second shows music time n / N seconds,
// that is beat n * BPM / (60 N); every frame is drawn from its beat alone,
// and files are numbered by n, so ranges rendered by separate processes join
// into the same sequence. A range [A, B) of beats gives the frames whose beat
// is at least A and less than B.
#include <cstdint>
#include <functional>
#include <string>

#include "RenderProgress.h"

class DemoSession;

struct FrameSpan {
    int64_t first = 0;
    int64_t end = 0; // one past the last
    int64_t Count() const { return end > first ? end - first : 0; }
};

float FrameBeat(int64_t frame, double fps, float bpm);
FrameSpan FramesForBeats(float fromBeat, float toBeat, double fps, float bpm);
// "frame_000042.png"
std::string FrameFileName(int64_t frame);

struct RenderRequest {
    float fromBeat = 0.0f;
    float toBeat = -1.0f; // negative: the end of the demo (DemoSession::EndBeat)
    double fps = 60.0;
    ProgressStyle progress = ProgressStyle::None;
    int workers = 0; // threads compressing PNG files, 0: one per core
    // A video's frame size, the picture scaled as large as fits with its
    // aspect kept (black bars); 0: the demo's own size.
    int videoWidth = 0;
    int videoHeight = 0;
    // Told what the render changed of the request (a range cut at the end
    // of the demo), one line without a newline.
    std::function<void(const std::string&)> note;
};

// The end of the music in beats; 0 without a music stream.
float MusicEndBeat(DemoSession& session);

// Writes DIR/frame_NNNNNN.png for the requested frames (creating DIR). A
// range past the end of the demo (its own, or its music's) stops there.
bool RenderPngFrames(DemoSession& session, const RenderRequest& request, const std::string& dir, std::string& error);
// Writes a video with the matching part of the music as its sound.
bool RenderVideo(DemoSession& session, const RenderRequest& request, const std::string& file, std::string& error);
// Writes frames [first, end) of the music as a 16-bit stereo WAV file.
bool WriteMusicWav(DemoSession& session, double fromSeconds, double toSeconds, const std::string& path,
                   std::string& error);
