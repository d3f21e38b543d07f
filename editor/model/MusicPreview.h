#pragma once
// Short slices of a music file played on demand, for hearing where the
// cursor is while scrubbing or stepping paused.
//
// A thread of its own decodes each slice from the file and plays it as a
// stream of its own through the process's one audio output; the demo's music
// stream and the playback clock are never touched, so the beat stays theirs
// alone. A slice stops by itself at its end (it is a track in memory), with
// a few milliseconds of fade at both ends so that slices do not click. A new
// slice replaces one still playing; requests that pile up while one is being
// decoded collapse into the latest.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class OMZ_AudioDecoder;
class OMZ_AudioStream;

class MusicPreview {
public:
    MusicPreview();
    // Stops the slice playing and the thread.
    ~MusicPreview();
    MusicPreview(const MusicPreview&) = delete;
    MusicPreview& operator=(const MusicPreview&) = delete;

    // Plays `seconds` of the file at path from `at` seconds into it. Returns
    // at once.
    void Play(const std::string& path, double at, double seconds);
    // Waits until every request made so far has started playing (for tests).
    void Flush();
    // Slices started so far.
    int64_t Played() const;

private:
    struct Request {
        std::string path;
        double at = 0.0;
        double seconds = 0.0;
    };
    void Run();
    void PlayNow(const Request& request);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Request m_request;
    bool m_bPending = false;
    bool m_bBusy = false;
    bool m_bStop = false;
    int64_t m_played = 0;
    // The worker's alone.
    std::unique_ptr<OMZ_AudioDecoder> m_decoder;
    std::string m_decoderPath;
    std::unique_ptr<OMZ_AudioStream> m_stream;
    std::thread m_thread;
};
