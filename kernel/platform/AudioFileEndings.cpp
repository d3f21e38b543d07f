// The file endings of music the native decoders open, as libsndfile and
// libopenmpt report them (the file chooser lists music by them). Not part
// of the browser build, whose music comes decoded.
#include "platform/AudioDecode.h"

#include <algorithm>
#include <cctype>

#include <libopenmpt/libopenmpt.hpp>
#include <sndfile.h>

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
