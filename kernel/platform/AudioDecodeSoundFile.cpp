// Sound files through libsndfile: WAV, FLAC, Ogg Vorbis, MP3 and the rest of
// what the library reads. At the output rate the samples pass straight
// through; other rates go through the resampler (platform/AudioConvert.h).
// A track ends where the library's decoding ends: for MP3, without the
// encoder's delay and padding when the file tells them.
#include "platform/AudioConvert.h"
#include "platform/AudioDecode.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace {

// Source frames read from the file at a time.
constexpr int kBlockFrames = 4096;
// Source frames the resampler may keep behind the one it needs.
constexpr int64_t kKeepBehind = 65536;

class SoundFileDecoder : public OMZ_AudioDecoder {
public:
    ~SoundFileDecoder() override
    {
        if (m_file)
            sf_close(m_file);
    }

    bool Open(const std::string& path, std::string& error)
    {
        m_path = path;
        m_file = sf_open(path.c_str(), SFM_READ, &m_info);
        if (!m_file) {
            error = sf_strerror(nullptr);
            return false;
        }
        if (m_info.channels <= 0) {
            error = "no audio channel";
            return false;
        }
        if (!m_resampler.Open(m_info.samplerate, error))
            return false;
        m_passThrough = m_info.samplerate == OMZ_AudioPcm::kRate;
        const int64_t claimed = Output(m_info.frames);
        if (claimed <= 0) {
            error = "no audio in the file";
            return false;
        }
        m_truncated = claimed > OMZ_AudioPcm::kMaxFrames;
        m_claimed = std::min(claimed, OMZ_AudioPcm::kMaxFrames);
        // An MP3's header gives only an estimate of its length, often
        // counting the padding that decoding trims.
        m_estimate = (m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
        m_block.resize(static_cast<size_t>(kBlockFrames) * m_info.channels);
        m_stereo.resize(static_cast<size_t>(kBlockFrames) * 2);
        if (!m_passThrough) {
            // The first frames' taps reach before the start: silence.
            m_base = m_resampler.FirstSource(0);
            m_window.assign(static_cast<size_t>(-m_base) * 2, 0.0f);
        }
        return true;
    }

    int64_t ClaimedLength() const override { return m_claimed; }
    bool ClaimIsEstimate() const override { return m_estimate; }
    bool Truncated() const override { return m_truncated; }

    // Decodes the file on a handle of its own, so this one stays where it is
    // (a few tens of milliseconds a minute of MP3).
    void CountLength(const std::atomic<bool>& cancel) override
    {
        if (!m_estimate)
            return;
        SF_INFO info = {};
        SNDFILE* file = sf_open(m_path.c_str(), SFM_READ, &info);
        if (!file)
            return;
        std::vector<float> block(static_cast<size_t>(kBlockFrames) * std::max(info.channels, 1));
        int64_t source = 0;
        while (Output(source) <= OMZ_AudioPcm::kMaxFrames) {
            if (cancel.load()) {
                sf_close(file);
                return;
            }
            const sf_count_t got = sf_readf_float(file, block.data(), kBlockFrames);
            if (got <= 0)
                break;
            source += got;
        }
        sf_close(file);
        m_estimate = false;
        m_truncated = Output(source) > OMZ_AudioPcm::kMaxFrames;
        m_claimed = std::min(Output(source), OMZ_AudioPcm::kMaxFrames);
    }

    bool Seek(int64_t frame) override
    {
        m_next = std::clamp<int64_t>(frame, 0, OMZ_AudioPcm::kMaxFrames);
        m_window.clear();
        m_ended = false;
        int64_t fileFrame = m_next;
        if (!m_passThrough) {
            // The resampler's first tap may lie before the start: silence.
            m_base = m_resampler.FirstSource(m_next);
            m_window.assign(static_cast<size_t>(std::max<int64_t>(-m_base, 0)) * 2, 0.0f);
            fileFrame = std::max<int64_t>(m_base, 0);
        }
        m_filePos = fileFrame;
        if (sf_seek(m_file, fileFrame, SEEK_SET) < 0) {
            m_ended = true;
            m_sourceFrames = 0;
            return false;
        }
        return true;
    }

    int Read(int16_t* out, int frames) override
    {
        frames = static_cast<int>(std::clamp<int64_t>(OMZ_AudioPcm::kMaxFrames - m_next, 0, frames));
        const int got = m_passThrough ? ReadDirect(out, frames) : ReadResampled(out, frames);
        m_next += got;
        if (got < frames || m_next < OMZ_AudioPcm::kMaxFrames)
            return got;
        // At the cap: is there more?
        if (m_passThrough)
            m_truncated = m_truncated || ReadSource(1) > 0;
        else
            m_truncated = m_truncated || !m_ended || m_resampler.OutputLength(m_sourceFrames) > m_next;
        return got;
    }

private:
    int64_t Output(int64_t sourceFrames) const
    {
        return m_passThrough ? sourceFrames : m_resampler.OutputLength(sourceFrames);
    }

    // Reads up to `frames` source frames (at most one block) into m_stereo.
    int ReadSource(int frames)
    {
        if (m_ended)
            return 0;
        const sf_count_t got = sf_readf_float(m_file, m_block.data(), std::min(frames, kBlockFrames));
        if (got <= 0) {
            m_ended = true;
            m_sourceFrames = m_filePos;
            return 0;
        }
        OMZ_AudioToStereo(m_block.data(), m_info.channels, static_cast<int>(got), m_stereo.data());
        m_filePos += got;
        return static_cast<int>(got);
    }

    int ReadDirect(int16_t* out, int frames)
    {
        int done = 0;
        while (done < frames) {
            const int got = ReadSource(frames - done);
            if (got == 0)
                break;
            for (int i = 0; i < got * 2; ++i)
                out[done * 2 + i] = OMZ_AudioToSample(m_stereo[i]);
            done += got;
        }
        return done;
    }

    int64_t WindowEnd() const { return m_base + static_cast<int64_t>(m_window.size() / 2); }

    int ReadResampled(int16_t* out, int frames)
    {
        int done = 0;
        while (done < frames) {
            const int64_t first = m_resampler.FirstSource(m_next + done);
            const int64_t last = first + OMZ_AudioResampler::kTaps;
            while (WindowEnd() < last && !m_ended) {
                const int got = ReadSource(kBlockFrames);
                m_window.insert(m_window.end(), m_stereo.begin(), m_stereo.begin() + got * 2);
            }
            if (m_ended && m_next + done >= m_resampler.OutputLength(m_sourceFrames))
                break;
            // Past the end of the source: silence.
            if (WindowEnd() < last)
                m_window.resize(static_cast<size_t>(last - m_base) * 2, 0.0f);
            float frame[2];
            m_resampler.Frame(m_next + done, m_window.data() + (first - m_base) * 2, frame);
            out[done * 2] = OMZ_AudioToSample(frame[0]);
            out[done * 2 + 1] = OMZ_AudioToSample(frame[1]);
            ++done;
        }
        // Forget what no later frame reads.
        const int64_t needed = m_resampler.FirstSource(m_next + done);
        if (needed - m_base > kKeepBehind) {
            m_window.erase(m_window.begin(), m_window.begin() + (needed - m_base) * 2);
            m_base = needed;
        }
        return done;
    }

    std::string m_path;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info = {};
    bool m_estimate = false; // m_claimed is the header's estimate
    bool m_passThrough = true;
    OMZ_AudioResampler m_resampler;
    int64_t m_claimed = 0;
    bool m_truncated = false;
    int64_t m_next = 0;         // output frame the next Read gives
    int64_t m_filePos = 0;      // source frame the next file read gives
    bool m_ended = false;       // the file has no more frames
    int64_t m_sourceFrames = 0; // source frames in the file, once m_ended
    std::vector<float> m_block, m_stereo;
    std::vector<float> m_window; // stereo source frames from m_base on
    int64_t m_base = 0;
};

} // namespace

std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenSoundFile(const std::string& path, std::string& error)
{
    std::unique_ptr<SoundFileDecoder> decoder(new SoundFileDecoder());
    if (!decoder->Open(path, error))
        return nullptr;
    return decoder;
}
