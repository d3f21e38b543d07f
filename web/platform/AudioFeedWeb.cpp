// The web form of platform/AudioFeed.cpp: a page from the local disk has no
// threads, and its music comes pre-decoded, so the feed reads the decoder
// synchronously where the reader asks.
#include "platform/AudioFeed.h"

#include <algorithm>

OMZ_AudioFeed::OMZ_AudioFeed(std::unique_ptr<OMZ_AudioDecoder> decoder)
    : m_decoder(std::move(decoder)), m_length(0), m_truncated(false), m_cancel(false)
{
    std::string error;
    const bool prepared = m_decoder->Prepare(error);
    if (prepared && m_decoder->ClaimIsEstimate())
        m_decoder->CountLength(m_cancel);
    m_length.store(prepared ? std::max<int64_t>(m_decoder->ClaimedLength(), 0) : 0);
    m_truncated.store(m_decoder->Truncated());
    m_ended = !prepared;
    m_opened = m_counted = true;
    m_ring.resize(4096 * OMZ_AudioPcm::kChannels);
    m_end = -1; // where the decoder reads next; unknown until the first seek
}

OMZ_AudioFeed::~OMZ_AudioFeed() = default;

void OMZ_AudioFeed::AddInto(int32_t* mix, int64_t first, int count)
{
    m_read = first + count;
    if (m_ended)
        return;
    if (m_end != first) {
        m_end = m_decoder->Seek(std::max<int64_t>(first, 0)) ? std::max<int64_t>(first, 0) : -1;
        if (m_end < 0)
            return;
    }
    const int chunk = int(m_ring.size() / OMZ_AudioPcm::kChannels);
    int64_t at = m_end;
    while (at < first + count) {
        const int got = m_decoder->Read(m_ring.data(), int(std::min<int64_t>(chunk, first + count - at)));
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i) {
            int32_t* out = mix + (at + i - first) * OMZ_AudioPcm::kChannels;
            out[0] += m_ring[size_t(i) * 2];
            out[1] += m_ring[size_t(i) * 2 + 1];
        }
        at += got;
    }
    m_end = at;
}

void OMZ_AudioFeed::Want(int64_t frame) { m_read = std::max<int64_t>(frame, 0); }

int64_t OMZ_AudioFeed::ReadyAhead() { return m_ended ? 0 : kAheadFrames; }

int64_t OMZ_AudioFeed::OpenedLength() { return m_length.load(); }

void OMZ_AudioFeed::Run() {}
