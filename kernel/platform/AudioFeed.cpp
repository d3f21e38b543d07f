#include "platform/AudioFeed.h"

#include <algorithm>

namespace {

// Frames decoded per step; between steps the decoder thread looks for seeks.
constexpr int kChunkFrames = 4096;

} // namespace

OMZ_AudioFeed::OMZ_AudioFeed(std::unique_ptr<OMZ_AudioDecoder> decoder)
    : m_decoder(std::move(decoder)),
      m_length(m_decoder->ClaimedLength() >= 0 ? m_decoder->ClaimedLength() : OMZ_AudioPcm::kMaxFrames),
      m_truncated(m_decoder->Truncated()), m_cancel(false)
{
    m_thread = std::thread(&OMZ_AudioFeed::Run, this);
}

OMZ_AudioFeed::~OMZ_AudioFeed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cancel.store(true);
    m_wake.notify_one();
    m_thread.join();
}

void OMZ_AudioFeed::AddInto(int32_t* mix, int64_t first, int count)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t from = std::max(first, m_start);
        const int64_t to = std::min(first + count, m_end);
        for (int64_t f = from; f < to; ++f) {
            const int16_t* frame = m_ring.data() + (f % kAheadFrames) * OMZ_AudioPcm::kChannels;
            int32_t* out = mix + (f - first) * OMZ_AudioPcm::kChannels;
            out[0] += frame[0];
            out[1] += frame[1];
        }
        m_read = first + count;
        if (!OutsideLocked())
            m_start = m_read; // read frames make room
    }
    m_wake.notify_one();
}

void OMZ_AudioFeed::Want(int64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_read = std::max<int64_t>(frame, 0);
        if (!OutsideLocked())
            m_start = m_read;
    }
    m_wake.notify_one();
}

int64_t OMZ_AudioFeed::OpenedLength()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_openedWake.wait(lock, [this] { return m_opened && m_counted; });
    return m_length.load();
}

int64_t OMZ_AudioFeed::ReadyAhead()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return OutsideLocked() ? 0 : m_end - m_read;
}

void OMZ_AudioFeed::Run()
{
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames) * OMZ_AudioPcm::kChannels);
    std::vector<int16_t> ring(static_cast<size_t>(kAheadFrames) * OMZ_AudioPcm::kChannels);
    std::string error;
    const bool prepared = m_decoder->Prepare(error);
    m_truncated.store(m_decoder->Truncated());
    m_length.store(prepared ? std::max<int64_t>(m_decoder->ClaimedLength(), 0) : 0);
    int64_t decoderAt = 0;   // the frame the decoder's next Read gives
    // decoderAt was reached by reading (or is the start): an end found there
    // is the track's end, not a seek past it.
    bool reached = true;
    bool endFound = false; // m_length is where reading ended
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ring.swap(ring);
    if (!prepared)
        m_ended = true; // nothing to play: the stream stays silent
    m_opened = true;
    m_counted = !prepared || !m_decoder->ClaimIsEstimate();
    m_openedWake.notify_all();
    for (;;) {
        // Counting goes through the whole file: first give playback a head
        // start, which lasts the count through even on a slow machine.
        const auto countNow = [this] {
            return !m_counted && !OutsideLocked() && (m_ended || m_end - m_read >= OMZ_AudioPcm::kRate);
        };
        m_wake.wait(lock, [this, prepared, &countNow] {
            return m_stop || (!m_ended && (OutsideLocked() || m_end - m_start < kAheadFrames)) ||
                   (m_ended && OutsideLocked() && prepared) || countNow();
        });
        if (m_stop)
            return;
        if (countNow()) {
            lock.unlock();
            m_decoder->CountLength(m_cancel);
            lock.lock();
            if (!endFound)
                m_length.store(std::max<int64_t>(m_decoder->ClaimedLength(), 0));
            m_truncated.store(m_decoder->Truncated());
            m_counted = true;
            m_openedWake.notify_all();
            continue;
        }
        if (OutsideLocked()) {
            // The reader moved away from what is decoded: start again there.
            m_start = m_end = m_read;
            m_ended = false;
        }
        const int64_t from = m_end;
        const int want = static_cast<int>(std::min<int64_t>(kChunkFrames, kAheadFrames - (m_end - m_start)));
        lock.unlock();

        int got = 0;
        if (decoderAt != from) {
            reached = false;
            decoderAt = from;
            if (!m_decoder->Seek(from))
                decoderAt = -1;
        }
        if (decoderAt >= 0)
            got = m_decoder->Read(chunk.data(), want);
        if (got > 0) {
            decoderAt += got;
            reached = true;
        }

        lock.lock();
        if (m_end != from)
            continue; // cannot happen: only this thread moves m_end
        if (got == 0) {
            m_ended = true;
            if (reached) {
                m_length.store(from);
                endFound = true;
            }
            continue;
        }
        for (int i = 0; i < got; ++i) {
            int16_t* frame = m_ring.data() + ((from + i) % kAheadFrames) * OMZ_AudioPcm::kChannels;
            frame[0] = chunk[static_cast<size_t>(i) * 2];
            frame[1] = chunk[static_cast<size_t>(i) * 2 + 1];
        }
        m_end = from + got;
    }
}
