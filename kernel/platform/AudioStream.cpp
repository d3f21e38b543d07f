#include "platform/AudioStream.h"

#include "platform/AudioDecode.h"
#include "platform/AudioFeed.h"
#include "platform/AudioOutput.h"

#include <algorithm>
#include <cmath>
#include <utility>

OMZ_AudioStream* OMZ_AudioStream::OpenFile(const std::string& path, std::string& error)
{
    std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
    if (!decoder)
        return nullptr;
    return new OMZ_AudioStream(std::move(decoder), path);
}

OMZ_AudioStream::OMZ_AudioStream(OMZ_AudioPcm pcm) : m_pcm(std::move(pcm))
{
    OMZ_Audio::Attach(this);
}

OMZ_AudioStream::OMZ_AudioStream(std::unique_ptr<OMZ_AudioDecoder> decoder, std::string path)
    : m_path(std::move(path))
{
    m_feed.reset(new OMZ_AudioFeed(std::move(decoder)));
    OMZ_Audio::Attach(this);
}

// Leaves the mix first, so the audio thread is done with the feed before the
// feed stops its decoder thread.
OMZ_AudioStream::~OMZ_AudioStream() { OMZ_Audio::Detach(this); }

void OMZ_AudioStream::Play()
{
    const double now = OMZ_Audio::Now();
    OMZ_Audio::Lock();
    PositionLocked(now); // notices an end reached since the last call
    if (!m_playing) {
        m_playing = true;
        m_pulled = OMZ_Audio::HasOutput();
        AnchorAt(m_cursor, now);
    }
    OMZ_Audio::Unlock();
}

void OMZ_AudioStream::Stop()
{
    const double now = OMZ_Audio::Now();
    OMZ_Audio::Lock();
    if (m_playing) {
        // Resume from what was heard, not from what the device had buffered.
        m_cursor = PositionLocked(now);
        m_playing = false;
    }
    const int64_t cursor = m_cursor;
    OMZ_Audio::Unlock();
    WantFrom(cursor);
}

bool OMZ_AudioStream::IsPlaying()
{
    const double now = OMZ_Audio::Now();
    OMZ_Audio::Lock();
    PositionLocked(now);
    const bool playing = m_playing;
    OMZ_Audio::Unlock();
    return playing;
}

uint64_t OMZ_AudioStream::GetPosition()
{
    const double now = OMZ_Audio::Now();
    OMZ_Audio::Lock();
    const int64_t frame = PositionLocked(now);
    OMZ_Audio::Unlock();
    return static_cast<uint64_t>(frame) * OMZ_AudioPcm::kBytesPerFrame;
}

void OMZ_AudioStream::SetPosition(uint64_t bytes)
{
    const int64_t frame = static_cast<int64_t>(std::min<uint64_t>(bytes / OMZ_AudioPcm::kBytesPerFrame, Length()));
    const double now = OMZ_Audio::Now();
    OMZ_Audio::Lock();
    PositionLocked(now); // a stream that reached its end has stopped: the seek does not restart it
    m_cursor = frame;
    AnchorAt(frame, now);
    OMZ_Audio::Unlock();
    WantFrom(frame);
}

uint64_t OMZ_AudioStream::GetLength() const
{
    const int64_t frames = m_feed ? m_feed->OpenedLength() : m_pcm.Frames();
    return static_cast<uint64_t>(frames) * OMZ_AudioPcm::kBytesPerFrame;
}

bool OMZ_AudioStream::IsTruncated() const { return m_feed ? m_feed->Truncated() : m_pcm.truncated; }

int64_t OMZ_AudioStream::Length() const { return m_feed ? m_feed->Length() : m_pcm.Frames(); }

void OMZ_AudioStream::WantFrom(int64_t frame)
{
    if (m_feed)
        m_feed->Want(frame);
}

const OMZ_AudioPcm& OMZ_AudioStream::GetPcm() const
{
    if (!m_feed)
        return m_pcm;
    if (!m_whole) {
        m_whole.reset(new OMZ_AudioPcm());
        std::string error;
        OMZ_AudioDecodeFile(m_path, *m_whole, error);
    }
    return *m_whole;
}

int64_t OMZ_AudioStream::ReadyAhead()
{
    if (!m_feed) {
        const double now = OMZ_Audio::Now();
        OMZ_Audio::Lock();
        const int64_t ahead = m_pcm.Frames() - std::max(m_cursor, PositionLocked(now));
        OMZ_Audio::Unlock();
        return ahead;
    }
    return m_feed->ReadyAhead();
}

int64_t OMZ_AudioStream::HeldFrames() const
{
    int64_t frames = m_feed ? OMZ_AudioFeed::HeldFrames() : m_pcm.Frames();
    if (m_whole)
        frames += m_whole->Frames();
    return frames;
}

double OMZ_AudioStream::BytesToSeconds(uint64_t bytes)
{
    return static_cast<double>(bytes) / (double(OMZ_AudioPcm::kRate) * OMZ_AudioPcm::kBytesPerFrame);
}

uint64_t OMZ_AudioStream::SecondsToBytes(double seconds)
{
    if (!(seconds > 0.0))
        return 0;
    // Far beyond any track: keep the conversion defined.
    const double frames = std::floor(seconds * OMZ_AudioPcm::kRate);
    if (frames >= 1e15)
        return static_cast<uint64_t>(1e15) * OMZ_AudioPcm::kBytesPerFrame;
    return static_cast<uint64_t>(frames) * OMZ_AudioPcm::kBytesPerFrame;
}

// Playback (re)starts at frame: nothing is handed yet and that frame is heard now.
void OMZ_AudioStream::AnchorAt(int64_t frame, double now)
{
    m_playStart = frame;
    m_handed = frame;
    m_anchorFrame = static_cast<double>(frame);
    m_anchorTime = now;
    m_lastReported = frame;
}

int64_t OMZ_AudioStream::PositionLocked(double now)
{
    const int64_t length = Length();
    if (!m_playing)
        return std::min(m_cursor, length);
    // The small bias keeps a clock stepped by whole frames from landing a
    // hair short of the frame through rounding.
    double frame = m_anchorFrame + std::max(0.0, now - m_anchorTime) * OMZ_AudioPcm::kRate + 1e-6;
    // On an output, never run ahead of what was handed to it: the position
    // waits for a late callback instead of jumping back after it.
    if (m_pulled)
        frame = std::min(frame, static_cast<double>(m_handed));
    frame = std::min(frame, static_cast<double>(length));
    const int64_t position = std::max(static_cast<int64_t>(frame), m_lastReported);
    m_lastReported = position;
    if (position >= length) {
        // The end is heard: the stream stops there.
        m_playing = false;
        m_cursor = length;
    }
    return position;
}

void OMZ_AudioStream::MixInto(int32_t* mix, int frames, double now, int latency)
{
    if (!m_playing)
        return;
    if (!m_pulled) {
        // Played before the output existed: carry on from the silent clock.
        m_cursor = PositionLocked(now);
        if (!m_playing)
            return;
        m_pulled = true;
        AnchorAt(m_cursor, now);
    }
    const int64_t count = std::clamp<int64_t>(Length() - m_cursor, 0, frames);
    if (m_feed) {
        m_feed->AddInto(mix, m_cursor, static_cast<int>(count));
    } else {
        const int16_t* source = m_pcm.samples.data() + m_cursor * OMZ_AudioPcm::kChannels;
        for (int64_t i = 0; i < count * OMZ_AudioPcm::kChannels; ++i)
            mix[i] += source[i];
    }
    m_cursor += count;
    m_handed += frames;
    // The device plays `latency` frames after receiving them.
    m_anchorFrame = static_cast<double>(std::max(m_handed - latency, m_playStart));
    m_anchorTime = now;
}
