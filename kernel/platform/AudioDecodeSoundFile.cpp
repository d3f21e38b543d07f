// Sound files through libsndfile: WAV, FLAC, Ogg Vorbis, MP3 and the rest of
// what the library reads.
#include "platform/AudioConvert.h"
#include "platform/AudioDecode.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace {

// Closes the file on every path out.
struct SoundFile {
    SNDFILE* file = nullptr;
    ~SoundFile()
    {
        if (file)
            sf_close(file);
    }
};

// Folds one block of frames of any channel count to stereo: mono is doubled,
// more than two channels keep their first two (front left and right).
void ToStereo(const float* in, int channels, int frames, float* out)
{
    for (int i = 0; i < frames; ++i) {
        const float* frame = in + static_cast<size_t>(i) * channels;
        out[2 * i] = frame[0];
        out[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
    }
}

} // namespace

bool OMZ_AudioDecodeSoundFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error)
{
    pcm = OMZ_AudioPcm();
    SF_INFO info = {};
    SoundFile sound;
    sound.file = sf_open(path.c_str(), SFM_READ, &info);
    if (!sound.file) {
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0) {
        error = "no audio channel";
        return false;
    }
    OMZ_AudioConverter converter(pcm);
    if (!converter.Open(info.samplerate, error))
        return false;

    // Read in blocks of about 64k samples whatever the channel count.
    const int channels = info.channels;
    const int blockFrames = std::max(1, 65536 / channels);
    std::vector<float> block(static_cast<size_t>(blockFrames) * channels);
    std::vector<float> stereo(static_cast<size_t>(blockFrames) * 2);
    for (;;) {
        const sf_count_t got = sf_readf_float(sound.file, block.data(), blockFrames);
        if (got <= 0)
            break;
        ToStereo(block.data(), channels, static_cast<int>(got), stereo.data());
        if (!converter.Put(stereo.data(), static_cast<int>(got)))
            break;
    }
    converter.Finish();
    if (sf_error(sound.file) != SF_ERR_NO_ERROR && pcm.Frames() == 0) {
        error = sf_strerror(sound.file);
        pcm = OMZ_AudioPcm();
        return false;
    }
    if (pcm.Frames() == 0) {
        error = "no audio in the file";
        pcm = OMZ_AudioPcm();
        return false;
    }
    pcm.samples.shrink_to_fit();
    return true;
}
