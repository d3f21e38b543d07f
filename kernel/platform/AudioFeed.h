#pragma once
// Decodes a music stream ahead of playback on a thread of its own, into a
// ring of a few seconds, so that opening or seeking music never holds up the
// caller and the decoded track is never held whole in memory.
//
// The reader (the mixing pass, on the audio thread or the caller's) takes the
// frames it needs by absolute frame number; frames the decoder has not made
// yet are left silent, and the decoder then jumps to where the reader is, so
// the sound joins at the right frame. A seek tells the feed where reading
// goes on. Everything shared between the decoder thread and the reader is
// guarded by one mutex, held only to copy a block.
#include "platform/AudioDecode.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OMZ_AudioFeed {
public:
    // Frames decoded ahead of the read point: four seconds.
    static constexpr int64_t kAheadFrames = 4 * OMZ_AudioPcm::kRate;

    explicit OMZ_AudioFeed(std::unique_ptr<OMZ_AudioDecoder> decoder);
    // Stops the decoder thread and waits for it.
    ~OMZ_AudioFeed();
    OMZ_AudioFeed(const OMZ_AudioFeed&) = delete;
    OMZ_AudioFeed& operator=(const OMZ_AudioFeed&) = delete;

    // Adds the decoded frames of [first, first + count) into mix (stereo) and
    // moves the read point to first + count. Never waits for the decoder.
    void AddInto(int32_t* mix, int64_t first, int count);
    // Reading goes on from `frame`: decode from there.
    void Want(int64_t frame);
    // Frames decoded and waiting from the read point on.
    int64_t ReadyAhead();
    // The track's length in frames: what the file claims until the decoder
    // has counted it (when the claim is an estimate) or reached the end, then
    // what it really holds. Until the decoder thread has opened a file whose
    // header does not tell, kMaxFrames. Never waits.
    int64_t Length() const { return m_length.load(); }
    // Waits until the decoder thread has opened the file (a module's load
    // takes a moment) and, when the file only estimates its length, counted
    // it (once the first seconds are decoded), then gives Length.
    int64_t OpenedLength();
    // True when the file holds more than kMaxFrames (known once opened).
    bool Truncated() const { return m_truncated.load(); }
    // Frames of decoded sound held in memory, whatever the track's length.
    static constexpr int64_t HeldFrames() { return kAheadFrames; }

private:
    void Run();
    bool OutsideLocked() const { return m_read < m_start || m_read > m_end; }

    std::unique_ptr<OMZ_AudioDecoder> m_decoder; // the decoder thread's alone
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int16_t> m_ring; // frame f at index f % kAheadFrames
    int64_t m_start = 0;         // frames [m_start, m_end) are in the ring
    int64_t m_end = 0;
    int64_t m_read = 0;          // where reading goes on
    bool m_ended = false;        // m_end is the end of the track
    bool m_stop = false;
    bool m_opened = false;       // the decoder thread has opened the file
    bool m_counted = false;      // and knows its length, not an estimate
    std::condition_variable m_openedWake;
    std::atomic<int64_t> m_length;
    std::atomic<bool> m_truncated;
    std::atomic<bool> m_cancel;  // the count stops: the feed is going
    std::thread m_thread;
};
