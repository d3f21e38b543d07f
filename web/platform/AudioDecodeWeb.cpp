// The web form of the decoders: the export decodes every music file natively
// (modules included) and stores it, under its own name, as a 16-bit stereo
// 44100 Hz WAV file, which this reads whatever the name says.
#include "platform/AudioDecode.h"

#include <cstdio>
#include <cstring>

namespace {

// Owns the open file from construction until the destructor closes it. Positions are counted in
// frames from the start of the sound data, so callers never see the header.
class PcmWavDecoder : public OMZ_AudioDecoder {
public:
    PcmWavDecoder(FILE* file, long dataStart, int64_t frames) : m_file(file), m_dataStart(dataStart), m_frames(frames) {}
    ~PcmWavDecoder() override { std::fclose(m_file); }
    int64_t ClaimedLength() const override { return m_frames; }
    bool Truncated() const override { return false; }
    bool Seek(int64_t frame) override
    {
        // A target past the end stops at the last frame, after which Read returns 0.
        m_at = frame < m_frames ? frame : m_frames;
        return std::fseek(m_file, m_dataStart + long(m_at) * OMZ_AudioPcm::kBytesPerFrame, SEEK_SET) == 0;
    }
    int Read(int16_t* out, int frames) override
    {
        const int64_t left = m_frames - m_at;
        // The smaller count is picked in 64 bits before narrowing, so a long remainder cannot
        // overflow int.
        const int want = int(frames < left ? frames : left);
        const size_t got = want > 0 ? std::fread(out, OMZ_AudioPcm::kBytesPerFrame, size_t(want), m_file) : 0;
        // Advances by what was really read, which keeps the position right after a short read.
        m_at += int64_t(got);
        return int(got);
    }

private:
    FILE* m_file;
    long m_dataStart;
    int64_t m_frames;
    int64_t m_at = 0;
};

// Assembles little-endian bytes on any host: 44 AC 00 00 in hex gives 172 * 256 + 68 = 44100.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::unique_ptr<OMZ_AudioDecoder> OpenPcmWav(const std::string& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "the file is missing from the page";
        return nullptr;
    }
    unsigned char header[44];
    // Only the plain 44-byte header is accepted: the "data" chunk must start at byte 36, so a file
    // with another chunk before it is refused. Channels sit at byte 22, the rate at 24 and the
    // sample width at 34.
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 36, "data", 4) != 0 || U32(header + 24) != uint32_t(OMZ_AudioPcm::kRate) ||
        header[22] != OMZ_AudioPcm::kChannels || header[34] != 16) {
        std::fclose(file);
        error = "the page holds this music in another form than its decoded sound";
        return nullptr;
    }
    // Whole frames only: at 4 bytes a frame, 403 bytes of data give 100 frames.
    int64_t frames = U32(header + 40) / OMZ_AudioPcm::kBytesPerFrame;
    if (frames > OMZ_AudioPcm::kMaxFrames)
        frames = OMZ_AudioPcm::kMaxFrames;
    return std::unique_ptr<OMZ_AudioDecoder>(new PcmWavDecoder(file, 44, frames));
}

} // namespace

std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenSoundFile(const std::string& path, std::string& error)
{
    return OpenPcmWav(path, error);
}

std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenModule(const std::string& path, std::string& error)
{
    // Modules are stored as decoded sound as well, so they take the same path.
    return OpenPcmWav(path, error);
}

bool OMZ_AudioLooksLikeModule(const std::string&) { return false; }

