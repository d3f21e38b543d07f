// Tracker modules through libopenmpt, rendered straight at the output rate.
#include "platform/AudioDecode.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Modules are small; a larger file is not one we mean to play.
constexpr std::streamoff kMaxModuleBytes = 64 * 1024 * 1024;
constexpr int kBlockFrames = 4096;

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

} // namespace

bool OMZ_AudioIsModuleName(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "mod" || ext == "xm" || ext == "it" || ext == "s3m" || ext == "mptm";
}

bool OMZ_AudioDecodeModule(const std::string& path, OMZ_AudioPcm& pcm, std::string& error)
{
    pcm = OMZ_AudioPcm();
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    // The library's warnings go to a string of ours, not to the host's stderr.
    std::ostringstream log;
    try {
        openmpt::module module(bytes, log);
        module.set_repeat_count(0);
        for (;;) {
            const int64_t room = OMZ_AudioPcm::kMaxFrames - pcm.Frames();
            if (room <= 0) {
                pcm.truncated = true;
                break;
            }
            const size_t want = static_cast<size_t>(std::min<int64_t>(kBlockFrames, room));
            const size_t old = pcm.samples.size();
            pcm.samples.resize(old + want * 2);
            const size_t got = module.read_interleaved_stereo(OMZ_AudioPcm::kRate, want, pcm.samples.data() + old);
            pcm.samples.resize(old + got * 2);
            if (got == 0)
                break;
        }
    } catch (const openmpt::exception& e) {
        error = std::string("not a playable module: ") + e.what();
        pcm = OMZ_AudioPcm();
        return false;
    }
    if (pcm.Frames() == 0) {
        error = "no audio in the module";
        pcm = OMZ_AudioPcm();
        return false;
    }
    pcm.samples.shrink_to_fit();
    return true;
}
