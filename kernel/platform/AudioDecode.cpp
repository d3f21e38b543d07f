#include "platform/AudioDecode.h"

#include <libopenmpt/libopenmpt.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Asks libopenmpt whether the start of the file looks like a module, so a
// damaged sound file is never played as noise by the module decoder.
bool LooksLikeModule(const std::string& path)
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

} // namespace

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
    if (std::filesystem::file_size(path, failure) == 0) {
        error = "empty file";
        return nullptr;
    }
    std::unique_ptr<OMZ_AudioDecoder> decoder;
    if (OMZ_AudioIsModuleName(path)) {
        decoder = OMZ_AudioOpenModule(path, error);
        if (!decoder) {
            std::string soundError;
            decoder = OMZ_AudioOpenSoundFile(path, soundError);
        }
        return decoder;
    }
    decoder = OMZ_AudioOpenSoundFile(path, error);
    if (!decoder && LooksLikeModule(path)) {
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

std::vector<std::string> OMZ_AudioFileEndings()
{
    std::vector<std::string> endings;
    auto add = [&](std::string ending) {
        for (char& c : ending)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!ending.empty())
            endings.push_back("." + ending);
    };
    // libsndfile names one ending per container; files usually carry others.
    const struct {
        const char* name;
        const char* others[2];
    } kUsual[] = {{"oga", {"ogg", "opus"}}, {"m1a", {"mp3", "mp2"}}, {"aiff", {"aif", "aifc"}}};
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        // Header-less samples cannot be told from any other file.
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension ||
            (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW)
            continue;
        add(info.extension);
        for (const auto& usual : kUsual)
            if (std::string(info.extension) == usual.name)
                for (const char* other : usual.others)
                    add(other);
    }
    for (const std::string& ending : openmpt::get_supported_extensions())
        add(ending);
    std::sort(endings.begin(), endings.end());
    endings.erase(std::unique(endings.begin(), endings.end()), endings.end());
    return endings;
}
