/*
 * Renders a range of beats to PNG files or to a video with its sound, frame by frame and
 * independent of real time. ResolveSpan turns the requested beats into a half-open range of frame
 * numbers, and FrameBeat gives the beat at which each of them is drawn. PNG frames go to a pool of
 * writers, video frames through RenderSpan to the encoder. For a video, the stretch of music
 * matching the frames is first written to a temporary WAV file, which is removed at the end.
 */
#include "OfflineRenderer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "DemoSession.h"
#include "PngWriterPool.h"
#include "RenderProgress.h"
#include "VideoEncoder.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "platform/AudioStream.h"
#include "surface/OmzSurface.h"

namespace {

// Settles the range to render, or gives the reason there is none. A negative toBeat stands for the
// demo's end; one past a bounded end is cut back with a note, while a start at or past that end is
// an error. When only the last key tells the end, a later toBeat is kept as asked.
bool ResolveSpan(DemoSession& session, const RenderRequest& request, FrameSpan& span, std::string& error)
{
    // Past the demo's end (its own, or its music's) there is nothing to show
    // but black; a demo without either ends at its last key, or where told.
    const bool bounded = session.Demo().HasEnd() || MusicEndBeat(session) > 0.0f;
    const float end = session.EndBeat();
    // Used only under bounded, so an end by the last key needs no wording here.
    const char* endText = DemoSession::EndByOf(session.Demo()) == DemoSession::EndBy::Own ? "the end of the demo"
                                                                                          : "the end of the music";
    float to = request.toBeat;
    if (to < 0.0f) {
        to = end;
        if (to <= 0.0f) {
            error = "the demo has no music or keys to tell where it ends: give --to BEAT";
            return false;
        }
    } else if (bounded && end > 0.0f && to > end) {
        char note[160];
        std::snprintf(note, sizeof note, "--to %g is past %s (beat %.2f): stopping there", double(to),
                      endText, double(end));
        if (request.note)
            request.note(note);
        to = end;
    }
    if (bounded && end > 0.0f && request.fromBeat >= end) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "--from %g is past %s (beat %.2f)", double(request.fromBeat),
                      endText, double(end));
        error = reason;
        return false;
    }
    span = FramesForBeats(request.fromBeat, to, request.fps, session.Bpm());
    // Beats can be in order and still hold no frame: at 120 BPM and 60 fps the frames lie 1/30
    // beat apart, so a shorter range can fall between two of them.
    if (span.Count() == 0) {
        error = "no frame lies in that range of beats";
        return false;
    }
    return true;
}

// Draws the frames in order and gives each to sink before the next is drawn. A false from sink
// ends the run, and sink must have set error by then.
bool RenderSpan(DemoSession& session, const RenderRequest& request, const FrameSpan& span,
                const std::function<bool(int64_t, const OMZ_Surface&, std::string&)>& sink, std::string& error)
{
    RenderProgress progress(request.progress, span.Count());
    progress.Show(0);
    const float bpm = session.Bpm();
    for (int64_t n = span.first; n < span.end; ++n) {
        session.Demo().DrawFrame(FrameBeat(n, request.fps, bpm));
        if (!sink(n, *session.Demo().GetSurfaceOut(), error))
            return false;
        progress.Show(n + 1 - span.first);
    }
    return true;
}

// Writes the lowest byte first whatever the machine's own order: 0x1234 in 2 bytes goes out as 34
// 12.
void PutLittle(std::FILE* f, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), f);
}

} // namespace

// Worked out from the frame number rather than by adding steps, so no rounding error builds up
// over a long demo. Frame 90 at 60 fps and 120 BPM is beat 3.
float FrameBeat(int64_t frame, double fps, float bpm) { return float(double(frame) * double(bpm) / (60.0 * fps)); }

FrameSpan FramesForBeats(float fromBeat, float toBeat, double fps, float bpm)
{
    // The smallest frame whose beat reaches the bound; the estimate is
    // corrected against FrameBeat itself so that rounding cannot differ.
    auto firstAtOrAfter = [&](float beat) {
        // No frame lies before 0, so a negative bound starts at frame 0.
        int64_t n = std::max<int64_t>(0, int64_t(std::floor(double(beat) * 60.0 * fps / double(bpm))));
        while (n > 0 && FrameBeat(n - 1, fps, bpm) >= beat)
            --n;
        while (FrameBeat(n, fps, bpm) < beat)
            ++n;
        return n;
    };
    FrameSpan span;
    // The negated tests also turn NaN away. A tempo of 0 must not get through: each frame would be
    // at beat 0, and the search for a later beat would never end.
    if (!(bpm > 0.0f) || !(fps > 0.0) || !(toBeat > fromBeat))
        return span;
    span.first = firstAtOrAfter(fromBeat);
    // The end is the first frame not drawn, found by the same rule as a start, so adjoining ranges
    // neither share nor lose a frame: at 120 BPM and 60 fps, beats 0 to 4 give frames 0 to 119 and
    // beats 4 to 8 begin at 120.
    span.end = firstAtOrAfter(toBeat);
    return span;
}

// Six digits with leading zeros keep the names in frame order when sorted, up to frame 999999.
std::string FrameFileName(int64_t frame)
{
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06lld.png", (long long)frame);
    return name;
}

float MusicEndBeat(DemoSession& session) { return DemoSession::MusicEndBeat(session.Demo()); }

bool RenderPngFrames(DemoSession& session, const RenderRequest& request, const std::string& dir, std::string& error)
{
    FrameSpan span;
    if (!ResolveSpan(session, request, span, error))
        return false;
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure) {
        error = dir + ": " + failure.message();
        return false;
    }
    // Frames are drawn here, in order; their files are compressed and
    // written on every core meanwhile.
    PngWriterPool writers(request.workers);
    RenderProgress progress(request.progress, span.Count());
    progress.Show(0);
    const float bpm = session.Bpm();
    std::string path = dir;
    for (int64_t n = span.first; n < span.end; ++n) {
        session.Demo().DrawFrame(FrameBeat(n, request.fps, bpm));
        path.assign(dir).append("/").append(FrameFileName(n));
        // Leaves the loop instead of returning, because Finish below gives both the result and the
        // error.
        if (!writers.Submit(*session.Demo().GetSurfaceOut(), path))
            break;
        progress.Show(n + 1 - span.first);
    }
    return writers.Finish(error);
}

// Writes the music between two times of the demo as 16-bit PCM. A range that reaches past the
// track is cut to it, with no silence added.
bool WriteMusicWav(DemoSession& session, double fromSeconds, double toSeconds, const std::string& path,
                   std::string& error)
{
    OMZ_AudioStream* stream = session.Demo().GetMusic()->GetStream();
    if (!stream) {
        error = "the demo has no music";
        return false;
    }
    // Beat 0 lies "Music offset" seconds into the file.
    const double offset = session.Demo().GetMusic()->GetOffsetSeconds();
    fromSeconds += offset;
    toSeconds += offset;
    const OMZ_AudioPcm& pcm = stream->GetPcm();
    const int64_t total = pcm.Frames();
    const int64_t first = std::clamp<int64_t>(int64_t(std::llround(fromSeconds * OMZ_AudioPcm::kRate)), 0, total);
    // Clamped from first upwards, so a range wholly past the track gives an empty sound and not a
    // negative size.
    const int64_t end = std::clamp<int64_t>(int64_t(std::llround(toSeconds * OMZ_AudioPcm::kRate)), first, total);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot write the sound track";
        return false;
    }
    const uint32_t dataBytes = uint32_t((end - first) * OMZ_AudioPcm::kBytesPerFrame);
    std::fputs("RIFF", f);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's head make 36, then the samples. It is known beforehand, so nothing needs
    // patching later.
    PutLittle(f, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", f);
    PutLittle(f, 16, 4);
    PutLittle(f, 1, 2); // PCM
    PutLittle(f, OMZ_AudioPcm::kChannels, 2);
    PutLittle(f, OMZ_AudioPcm::kRate, 4);
    PutLittle(f, OMZ_AudioPcm::kRate * OMZ_AudioPcm::kBytesPerFrame, 4);
    PutLittle(f, OMZ_AudioPcm::kBytesPerFrame, 2);
    PutLittle(f, 16, 2);
    std::fputs("data", f);
    PutLittle(f, dataBytes, 4);
    // Two samples make a frame, so frame 10 begins at sample 20. The cast keeps the bits of
    // negative values: -2 is written as FE FF.
    for (int64_t i = first * 2; i < end * 2; ++i)
        PutLittle(f, uint16_t(pcm.samples[size_t(i)]), 2);
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(f) != 0) {
        error = path + ": cannot write the sound track";
        return false;
    }
    return true;
}

// The sound has to be complete before the encoder starts, since Start is given its path.
bool RenderVideo(DemoSession& session, const RenderRequest& request, const std::string& file, std::string& error)
{
    if (!ProgramOnPath("ffmpeg")) {
        VideoEncoder probe;
        probe.Start(file, 0, 0, request.fps, std::string(), error);
        return false;
    }
    FrameSpan span;
    if (!ResolveSpan(session, request, span, error))
        return false;
    // The part of the music the frames show, beside the video while encoding.
    std::string wav;
    if (session.Demo().GetMusic()->GetStream()) {
        char name[] = "/tmp/omzplay-sound-XXXXXX";
        // mkstemp creates the file and puts its unique name into the array; the descriptor is
        // closed because WriteMusicWav opens the file by name.
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            wav = name;
            // Times come from the frames, not from the requested beats, so the sound starts with
            // the first picture: frame 90 at 60 fps is 1.5 seconds in.
            if (!WriteMusicWav(session, double(span.first) / request.fps, double(span.end) / request.fps, wav,
                               error)) {
                std::remove(wav.c_str());
                return false;
            }
        }
    }
    const std::string video = std::filesystem::absolute(file).string();
    VideoEncoder encoder;
    const OMZ_Surface* out = session.Demo().GetSurfaceOut();
    if (request.videoWidth > 0 && request.videoHeight > 0)
        encoder.FitInto(request.videoWidth, request.videoHeight);
    bool ok = encoder.Start(video, out->width, out->height, request.fps, wav, error);
    if (ok)
        ok = RenderSpan(session, request, span,
                        [&](int64_t, const OMZ_Surface& frame, std::string& why) { return encoder.Write(frame, why); },
                        error);
    std::string finishError;
    // Finish stands first in the condition so that it runs after a failure too; its message is
    // used only when nothing failed earlier.
    if (!encoder.Finish(finishError) && ok) {
        error = finishError;
        ok = false;
    }
    // Removed only after Finish, as the encoder may read it until then.
    if (!wav.empty())
        std::remove(wav.c_str());
    return ok;
}
