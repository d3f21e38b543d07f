/*
 * Picks a decoder for a path and can drain it into memory. The name decides which back end goes
 * first, and the fallback is uneven: a module name falls back to the sound file decoder
 * unconditionally, while other names reach the module decoder only if the content looks like a
 * module. OMZ_AudioDecodeFile calls Prepare before the first Read and stops at the first empty
 * block.
 */
#include "platform/AudioDecode.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioDecoder::Open(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "no file name";
        return nullptr;
    }
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status)) {
        error = "no such file";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return nullptr;
    }
    // If the size cannot be read, the result is the largest value rather than 0, so the file still
    // goes on to the decoders.
    if (std::filesystem::file_size(path, failure) == 0) {
        error = "empty file";
        return nullptr;
    }
    std::unique_ptr<OMZ_AudioDecoder> decoder;
    if (OMZ_AudioIsModuleName(path)) {
        decoder = OMZ_AudioOpenModule(path, error);
        if (!decoder) {
            // Kept apart so that error still holds what the module decoder reported.
            std::string soundError;
            decoder = OMZ_AudioOpenSoundFile(path, soundError);
        }
        return decoder;
    }
    decoder = OMZ_AudioOpenSoundFile(path, error);
    if (!decoder && OMZ_AudioLooksLikeModule(path)) {
        std::string moduleError;
        decoder = OMZ_AudioOpenModule(path, moduleError);
    }
    return decoder;
}

bool OMZ_AudioDecodeFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error)
{
    pcm = OMZ_AudioPcm();
    std::unique_ptr<OMZ_AudioDecoder> decoder = OMZ_AudioDecoder::Open(path, error);
    if (!decoder || !decoder->Prepare(error))
        return false;
    // Grows with what is really decoded, whatever the file claims.
    constexpr int kBlockFrames = 16384;
    for (;;) {
        const size_t old = pcm.samples.size();
        pcm.samples.resize(old + kBlockFrames * OMZ_AudioPcm::kChannels);
        const int got = decoder->Read(pcm.samples.data() + old, kBlockFrames);
        // Trimmed before the end test, so the last, empty block leaves no padding; a short block
        // alone does not end the loop.
        pcm.samples.resize(old + static_cast<size_t>(got) * OMZ_AudioPcm::kChannels);
        if (got == 0)
            break;
    }
    pcm.truncated = decoder->Truncated();
    if (pcm.Frames() == 0) {
        error = "no audio in the file";
        pcm = OMZ_AudioPcm();
        return false;
    }
    pcm.samples.shrink_to_fit();
    return true;
}

bool OMZ_AudioIsModuleName(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    // A slash after the last dot means the dot belongs to a directory, as in "songs.it/readme".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "mod" || ext == "xm" || ext == "it" || ext == "s3m" || ext == "mptm";
}
