/*
 * Plays short pieces of a sound file from a thread of its own, so that callers of Play do not wait
 * for decoding. Play leaves one request under the mutex, replacing any not yet taken, and Run
 * copies it out and calls PlayNow with the lock released. Flush waits until no request is pending
 * or being handled.
 */
#include "MusicPreview.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioDecode.h"
#include "platform/AudioStream.h"

// The thread may enter Run before the constructor ends, so members it uses must be declared ahead
// of m_thread.
MusicPreview::MusicPreview() : m_thread([this]() { Run(); }) {}

MusicPreview::~MusicPreview()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MusicPreview::Play(const std::string& path, double at, double seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_request = Request{path, at, seconds};
        m_bPending = true;
    }
    m_wake.notify_all();
}

void MusicPreview::Flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this]() { return !m_bPending && !m_bBusy; });
}

int64_t MusicPreview::Played() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_played;
}

void MusicPreview::Run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this]() { return m_bPending || m_bStop; });
            // Tested before the request is taken, so one still pending at destruction is dropped.
            if (m_bStop)
                break;
            request = m_request;
            // Both flags change under one lock, so Flush cannot see a moment with neither set
            // while a request is in hand.
            m_bPending = false;
            m_bBusy = true;
        }
        PlayNow(request);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bBusy = false;
        }
        m_idle.notify_all();
    }
    m_stream.reset();
    m_decoder.reset();
}

void MusicPreview::PlayNow(const Request& request)
{
    // Comes before the checks, so an empty path or zero length still ends the previous stream.
    m_stream.reset();
    // At most one second is played, and a negative length counts as zero.
    const int64_t frames = std::clamp<int64_t>(std::llround(request.seconds * OMZ_AudioPcm::kRate), 0, OMZ_AudioPcm::kRate);
    const int64_t first = std::llround(std::max(0.0, request.at) * OMZ_AudioPcm::kRate);
    if (frames == 0 || request.path.empty())
        return;
    std::string error;
    // A decoder that cannot seek is at its end: opened again.
    if (!m_decoder || m_decoderPath != request.path || !m_decoder->Seek(first)) {
        m_decoder = OMZ_AudioDecoder::Open(request.path, error);
        m_decoderPath = request.path;
        if (m_decoder && !m_decoder->Prepare(error))
            m_decoder.reset();
        if (!m_decoder || !m_decoder->Seek(first)) {
            m_decoder.reset();
            return;
        }
    }
    OMZ_AudioPcm pcm;
    pcm.samples.resize(static_cast<size_t>(frames) * 2);
    int64_t got = 0;
    while (got < frames) {
        const int n = m_decoder->Read(pcm.samples.data() + got * 2, static_cast<int>(frames - got));
        if (n <= 0)
            break;
        got += n;
    }
    // Near the end of the file fewer frames arrive than were asked for; the unread rest is cut
    // off.
    pcm.samples.resize(static_cast<size_t>(got) * 2);
    // 3 ms fades in and out.
    const int64_t fade = std::min<int64_t>(OMZ_AudioPcm::kRate * 3 / 1000, got / 2);
    // Each step scales a frame at the start and its mirror at the end. With 5 frames the fade is 2
    // long: frames 0 and 4 get gain 0, 1 and 3 get 0.5, and 2 stays as it is.
    for (int64_t i = 0; i < fade; ++i) {
        const double g = double(i) / double(fade);
        for (int64_t f : {i, got - 1 - i})
            for (int c = 0; c < 2; ++c) {
                int16_t& s = pcm.samples[static_cast<size_t>(f * 2 + c)];
                s = static_cast<int16_t>(std::lround(s * g));
            }
    }
    if (got == 0)
        return;
    m_stream.reset(new OMZ_AudioStream(std::move(pcm)));
    m_stream->Play();
    // Counts only requests that reached a stream, not empty or failed ones.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_played;
}
