#include "platform/AudioDecode.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>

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

bool OMZ_AudioDecodeFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error)
{
    pcm = OMZ_AudioPcm();
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status)) {
        error = "no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return false;
    }
    if (std::filesystem::file_size(path, failure) == 0) {
        error = "empty file";
        return false;
    }
    if (OMZ_AudioIsModuleName(path)) {
        if (OMZ_AudioDecodeModule(path, pcm, error))
            return true;
        std::string soundError;
        return OMZ_AudioDecodeSoundFile(path, pcm, soundError);
    }
    if (OMZ_AudioDecodeSoundFile(path, pcm, error))
        return true;
    std::string moduleError;
    if (LooksLikeModule(path) && OMZ_AudioDecodeModule(path, pcm, moduleError))
        return true;
    return false;
}
