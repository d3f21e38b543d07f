#pragma once
// The process-wide audio output that every OMZ_AudioStream plays through.
//
// One output per process, opened once by Init: the default SDL audio device at
// 44100 Hz, 16-bit stereo, whose callback (on SDL's audio thread) mixes every
// playing stream and counts the frames it hands over, so positions are exact.
// Without a device (no driver, a server, a muted session) Init fails and
// streams play on a silent clock that advances in real time from Play.
//
// Two further modes serve offline work and tests, chosen before Init:
// - DisableDevice: never open a device; every stream runs on the silent clock.
// - UsePulledOutput: no device either, but the caller pulls the mix with Mix,
//   block by block, exactly as a device callback would; positions then follow
//   the frames pulled.
// SetClock replaces the stopwatch that positions follow between callbacks and
// on the silent clock, so time can be stepped by hand.
//
// Everything here is called from the caller's thread, except that the device
// callback runs on SDL's audio thread; shared state is guarded by the device
// lock.
#include <cstdint>

class OMZ_AudioStream;

class OMZ_Audio {
public:
    // True when the SDL library linked at run time has the major version the
    // kernel was built with.
    static bool VersionOk();
    // Opens the output, paused. Only the first call does anything; later calls
    // return its result. False when no output could be opened.
    static bool Init();
    // Lets the opened device run. False when there is no device.
    static bool Start();
    // True once Init has opened a device or the pulled output.
    static bool HasOutput();

    static void DisableDevice();
    static void UsePulledOutput(int bufferFrames);
    // Mixes the next block of the pulled output into out (frames * 2 samples).
    // With a real device it mixes too (under the device lock) but then steals
    // frames from the device; meant for the pulled output.
    static void Mix(int16_t* out, int frames);

    // Seconds on the clock positions follow. The function may be called from
    // the audio thread. nullptr restores the stopwatch.
    using ClockFn = double (*)();
    static void SetClock(ClockFn clock);
    // Silences the output while streams go on playing and counting their
    // positions (an editor whose demo plays the music itself).
    static void SetMuted(bool muted);
    static bool IsMuted();
    static double Now();

    // Frames between the callback and the speaker: the buffer size the device
    // reports (or the pulled block size); 0 without an output.
    static int LatencyFrames();

private:
    friend class OMZ_AudioStream;
    static void Attach(OMZ_AudioStream* stream);
    static void Detach(OMZ_AudioStream* stream);
    static void Lock();
    static void Unlock();
    static void MixAll(int16_t* out, int frames, double now);
    static void DeviceCallback(void* userdata, uint8_t* stream, int len);
};
