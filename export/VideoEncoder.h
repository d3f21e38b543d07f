#pragma once
// Feeds finished frames to an ffmpeg process as raw pixels, with an optional
// WAV file muxed in as the sound track. ffmpeg is a separate program that
// may not be installed: Start says so in one line.
#include <string>
#include <sys/types.h>

class OMZ_Surface;

// True when name is an executable file in one of the PATH folders.
bool ProgramOnPath(const std::string& name);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts "ffmpeg" writing file from width x height frames at fps;
    // audioWav may be empty.
    // The video's frames are width x height, the picture scaled into them
    // as large as fits with its aspect kept (black bars), in H.264 with AAC
    // stereo sound. Called before Start.
    void FitInto(int width, int height)
    {
        m_videoWidth = width;
        m_videoHeight = height;
    }
    bool Start(const std::string& file, int width, int height, double fps, const std::string& audioWav,
               std::string& error);
    bool Write(const OMZ_Surface& frame, std::string& error);
    // Closes the pipe and waits for ffmpeg; false when it failed.
    bool Finish(std::string& error);

private:
    int m_pipe = -1;
    pid_t m_child = -1;
    int m_width = 0;
    int m_height = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
};
