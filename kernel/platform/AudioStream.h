#pragma once
// One music stream: a decoded track with a play position, played through the
// process-wide output (platform/AudioOutput.h).
//
// Positions are in bytes of the output format (4 bytes per stereo frame at
// 44100 Hz) and always land on a whole frame. While playing on a device the
// position is the frame being heard: the frames handed to the device, less the
// device's latency, smoothed between callbacks with the clock; it advances
// steadily and never goes back, except when the caller seeks. Without an
// output it follows the clock from Play (the silent clock). It stops at the
// end of the track.
//
// All operations belong to the caller's thread; they take the device lock for
// a few instructions only.
#include "platform/AudioPcm.h"

#include <cstdint>
#include <string>

class OMZ_AudioStream {
public:
    // Decodes the whole file (platform/AudioDecode.h). Returns nullptr and a
    // reason in error when the file is missing, empty or not playable.
    static OMZ_AudioStream* OpenFile(const std::string& path, std::string& error);
    // A stream over an already decoded track.
    explicit OMZ_AudioStream(OMZ_AudioPcm pcm);
    ~OMZ_AudioStream();
    OMZ_AudioStream(const OMZ_AudioStream&) = delete;
    OMZ_AudioStream& operator=(const OMZ_AudioStream&) = delete;

    // Starts or resumes from the current position; does nothing if playing.
    void Play();
    // Pauses on the frame being heard; Play resumes from there.
    void Stop();
    // True while playing and short of the end.
    bool IsPlaying();

    uint64_t GetPosition();
    // Moves to the frame holding that byte (clamped to the end); playback, if
    // on, continues from there.
    void SetPosition(uint64_t bytes);
    uint64_t GetLength() const;

    static double BytesToSeconds(uint64_t bytes);
    // Whole frames only: the frame at or before that time; negative times give 0.
    static uint64_t SecondsToBytes(double seconds);

    // The whole decoded track, e.g. for muxing it into a video.
    const OMZ_AudioPcm& GetPcm() const { return m_pcm; }

private:
    friend class OMZ_Audio;
    // Audio side, under the device lock: adds the next frames into a mix.
    void MixInto(int32_t* mix, int frames, double now, int latency);
    int64_t PositionLocked(double now);
    void AnchorAt(int64_t frame, double now);

    const OMZ_AudioPcm m_pcm;
    bool m_playing = false;
    bool m_pulled = false;       // advanced by an output's callbacks, not by the clock alone
    int64_t m_cursor = 0;        // next frame to hand over; while stopped, the position
    int64_t m_playStart = 0;     // frame where playback last started or was moved to
    int64_t m_handed = 0;        // m_playStart plus every frame handed since, silence included
    double m_anchorFrame = 0.0;  // frame heard at m_anchorTime
    double m_anchorTime = 0.0;
    int64_t m_lastReported = 0;  // keeps reported positions from going back
};
