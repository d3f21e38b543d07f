// Tracker modules through libopenmpt, rendered straight at the output rate.
// A song ends where the library's rendering stops, with no fade after it. The
// library's duration estimate misses that end by up to tens of milliseconds
// (tempo changes round differently when rendered): it stands for the length
// only until CountLength has rendered the song once.
#include "platform/AudioDecode.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Modules are small; a larger file is not one we mean to play.
constexpr std::streamoff kMaxModuleBytes = 64 * 1024 * 1024;
constexpr int kSkipBlockFrames = 4096;
constexpr int kCountBlockFrames = 16384;

// One pass through the song, then silence: no fade-out, no repeat.
void StopAtEnd(openmpt::module& module)
{
    module.set_repeat_count(0);
    module.ctl_set_text("play.at_end", "stop");
}

// Frames the song renders to, up to one block past kMaxFrames; -1 when
// cancelled. Neither the channel count nor the interpolation moves the end:
// the count renders mono without interpolation, several times faster than
// playback's rendering.
int64_t RenderedLength(const std::vector<char>& bytes, std::ostream& log, const std::atomic<bool>& cancel)
{
    openmpt::module module(bytes, log);
    StopAtEnd(module);
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::vector<int16_t> scratch(kCountBlockFrames);
    int64_t frames = 0;
    while (frames <= OMZ_AudioPcm::kMaxFrames) {
        if (cancel.load())
            return -1;
        const size_t got = module.read(OMZ_AudioPcm::kRate, scratch.size(), scratch.data());
        if (got == 0)
            break;
        frames += static_cast<int64_t>(got);
    }
    return frames;
}

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0) {
        error = "empty file";
        return false;
    }
    if (size > kMaxModuleBytes) {
        error = "file too large for a module";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size)) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

class ModuleDecoder : public OMZ_AudioDecoder {
public:
    // Reads the file and checks its header; loading waits for Prepare.
    bool Open(const std::string& path, std::string& error)
    {
        if (!ReadWholeFile(path, m_bytes, error))
            return false;
        const int probe = openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                                     reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                                                     m_bytes.size(), m_bytes.size());
        if (probe == openmpt::probe_file_header_result_failure) {
            error = "not a playable module";
            return false;
        }
        return true;
    }

    bool Prepare(std::string& error) override
    {
        try {
            // The library's warnings go to a string of ours, not to the host's stderr.
            m_module.reset(new openmpt::module(m_bytes, m_log));
            StopAtEnd(*m_module);
            const double seconds = m_module->get_duration_seconds();
            const double frames = std::isfinite(seconds) ? std::nearbyint(seconds * OMZ_AudioPcm::kRate) : 0.0;
            m_truncated = frames > double(OMZ_AudioPcm::kMaxFrames);
            m_claimed = m_truncated ? OMZ_AudioPcm::kMaxFrames : static_cast<int64_t>(std::max(frames, 0.0));
        } catch (const openmpt::exception& e) {
            error = std::string("not a playable module: ") + e.what();
            return false;
        }
        if (m_claimed == 0) {
            error = "no audio in the module";
            return false;
        }
        return true;
    }

    int64_t ClaimedLength() const override { return m_claimed; }
    bool ClaimIsEstimate() const override { return !m_bytes.empty(); }
    bool Truncated() const override { return m_truncated; }

    // Renders a second instance of the song, so playback's is left alone.
    void CountLength(const std::atomic<bool>& cancel) override
    {
        if (m_bytes.empty())
            return;
        int64_t frames = -1;
        try {
            frames = RenderedLength(m_bytes, m_log, cancel);
        } catch (const openmpt::exception&) {
            frames = -1; // loaded once already: cannot happen
        }
        if (frames < 0)
            return;
        std::vector<char>().swap(m_bytes);
        m_truncated = frames > OMZ_AudioPcm::kMaxFrames;
        m_claimed = std::min(frames, OMZ_AudioPcm::kMaxFrames);
    }

    // The library seeks to the start of a row near the time asked for, which
    // may be after it: aim earlier until it lands at or before the frame,
    // then render and drop the frames up to it.
    bool Seek(int64_t frame) override
    {
        frame = std::clamp<int64_t>(frame, 0, OMZ_AudioPcm::kMaxFrames);
        try {
            const double target = double(frame) / OMZ_AudioPcm::kRate;
            int64_t at = 0;
            for (double back = 0.0;; back = back > 0.0 ? back * 2.0 : 0.25) {
                const double aim = std::max(target - back, 0.0);
                const double landed = m_module->set_position_seconds(aim);
                at = static_cast<int64_t>(std::llround(landed * OMZ_AudioPcm::kRate));
                if (at <= frame)
                    break;
                if (aim == 0.0) {
                    at = 0; // cannot happen: the song starts at 0
                    break;
                }
            }
            m_next = at;
            m_ended = false;
            int16_t scratch[kSkipBlockFrames * 2];
            while (m_next < frame) {
                const int want = static_cast<int>(std::min<int64_t>(frame - m_next, kSkipBlockFrames));
                const size_t got = m_module->read_interleaved_stereo(OMZ_AudioPcm::kRate, want, scratch);
                if (got == 0) {
                    m_ended = true;
                    break;
                }
                m_next += static_cast<int64_t>(got);
            }
        } catch (const openmpt::exception&) {
            m_ended = true;
            return false;
        }
        return true;
    }

    // Ends where the rendering stops, or at kMaxFrames.
    int Read(int16_t* out, int frames) override
    {
        if (m_ended)
            return 0;
        const int64_t room = OMZ_AudioPcm::kMaxFrames - m_next;
        if (room <= 0) {
            // At the cap: does the song go on?
            int16_t probe[2];
            try {
                m_truncated = m_truncated || m_module->read_interleaved_stereo(OMZ_AudioPcm::kRate, 1, probe) > 0;
            } catch (const openmpt::exception&) {
            }
            m_ended = true;
            return 0;
        }
        size_t got = 0;
        try {
            got = m_module->read_interleaved_stereo(OMZ_AudioPcm::kRate, std::min<int64_t>(frames, room), out);
        } catch (const openmpt::exception&) {
            got = 0;
        }
        if (got == 0)
            m_ended = true;
        m_next += static_cast<int64_t>(got);
        return static_cast<int>(got);
    }

private:
    std::ostringstream m_log; // outlives the module, which writes to it
    std::vector<char> m_bytes; // the file, until its length is counted
    std::unique_ptr<openmpt::module> m_module;
    int64_t m_claimed = -1;
    bool m_truncated = false;
    int64_t m_next = 0;
    bool m_ended = false;
};

} // namespace

bool OMZ_AudioLooksLikeModule(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0)
        return false;
    std::vector<std::byte> head(std::min<size_t>(openmpt::probe_file_header_get_recommended_size(),
                                                 static_cast<size_t>(size)));
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        return false;
    return openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, head.data(), head.size(),
                                      static_cast<std::uint64_t>(size)) == openmpt::probe_file_header_result_success;
}


std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenModule(const std::string& path, std::string& error)
{
    std::unique_ptr<ModuleDecoder> decoder(new ModuleDecoder());
    if (!decoder->Open(path, error))
        return nullptr;
    return decoder;
}
