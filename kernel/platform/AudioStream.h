#pragma once
// One music stream with a play position, played through the process-wide
// output (platform/AudioOutput.h). Its sound comes either from a track held
// in memory or from a decoder that runs ahead of playback on a thread of its
// own (platform/AudioFeed.h), as files are opened.
//
// Positions are in bytes of the output format (4 bytes per stereo frame at
// 44100 Hz) and always land on a whole frame. While playing on a device the
// position is the frame being heard: the frames handed to the device, less the
// device's latency, smoothed between callbacks with the clock; it advances
// steadily and never goes back, except when the caller seeks. Without an
// output it follows the clock from Play (the silent clock). Frames the decoder
// has not made yet play as silence while the position runs on, and the sound
// joins at the right frame.
//
// At the end of the track the stream stops by itself: the position holds the
// end, a seek moves it without playing, and Play plays from there.
//
// All operations belong to the caller's thread; they take the device lock for
// a few instructions only.
#include "platform/AudioPcm.h"

#include <cstdint>
#include <memory>
#include <string>

class OMZ_AudioDecoder;
class OMZ_AudioFeed;

class OMZ_AudioStream {
public:
    // Opens the file and starts decoding it ahead of playback. Returns
    // nullptr and a reason in error when the file is missing, empty or not
    // playable; only its header is read before returning.
    static OMZ_AudioStream* OpenFile(const std::string& path, std::string& error);
    // A stream over an already decoded track.
    explicit OMZ_AudioStream(OMZ_AudioPcm pcm);
    // A stream decoded ahead of playback from this decoder.
    explicit OMZ_AudioStream(std::unique_ptr<OMZ_AudioDecoder> decoder, std::string path = std::string());
    ~OMZ_AudioStream();
    OMZ_AudioStream(const OMZ_AudioStream&) = delete;
    OMZ_AudioStream& operator=(const OMZ_AudioStream&) = delete;

    // Starts or resumes from the current position; does nothing if playing.
    void Play();
    // Pauses on the frame being heard; Play resumes from there.
    void Stop();
    // True while playing; false once the end was reached.
    bool IsPlaying();

    uint64_t GetPosition();
    // Moves to the frame holding that byte (clamped to the end); playback, if
    // on, continues from there.
    void SetPosition(uint64_t bytes);
    // The track's length, the frames it plays; for a file, once its decoder
    // has opened it and, when the file only estimates its length (a tracker
    // module, an MP3), counted it after decoding a second ahead: this may
    // wait for that, a fraction of a second.
    uint64_t GetLength() const;
    // True when the file holds more than OMZ_AudioPcm::kMaxFrames.
    bool IsTruncated() const;

    static double BytesToSeconds(uint64_t bytes);
    // Whole frames only: the frame at or before that time; negative times give 0.
    static uint64_t SecondsToBytes(double seconds);

    // The whole decoded track, e.g. for muxing it into a video. A stream
    // opened from a file decodes it on the first call and keeps it; not for
    // a frame loop.
    const OMZ_AudioPcm& GetPcm() const;
    // Frames decoded and waiting from the next frame to play on (all that
    // remain for a track in memory).
    int64_t ReadyAhead();
    // Frames of decoded sound this stream holds in memory.
    int64_t HeldFrames() const;

private:
    friend class OMZ_Audio;
    // Audio side, under the device lock: adds the next frames into a mix.
    void MixInto(int32_t* mix, int frames, double now, int latency);
    int64_t PositionLocked(double now);
    void AnchorAt(int64_t frame, double now);
    int64_t Length() const;
    void WantFrom(int64_t frame);

    const OMZ_AudioPcm m_pcm;
    std::unique_ptr<OMZ_AudioFeed> m_feed; // null for a track in memory
    const std::string m_path;
    mutable std::unique_ptr<OMZ_AudioPcm> m_whole; // GetPcm of a file stream
    bool m_playing = false;
    bool m_pulled = false;       // advanced by an output's callbacks, not by the clock alone
    int64_t m_cursor = 0;        // next frame to hand over; while stopped, the position
    int64_t m_playStart = 0;     // frame where playback last started or was moved to
    int64_t m_handed = 0;        // m_playStart plus every frame handed since, silence included
    double m_anchorFrame = 0.0;  // frame heard at m_anchorTime
    double m_anchorTime = 0.0;
    int64_t m_lastReported = 0;  // keeps reported positions from going back
};
