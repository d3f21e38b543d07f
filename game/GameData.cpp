/*
 * Finds picture files under a list of directories and loads them into surfaces, to a fixed size on
 * request. The first path that opens for reading wins; the loader then stretches or fills in what
 * does not match the requested size, and a mask can set the opacity afterwards. A failed load is
 * printed on standard error rather than returned, so a caller that asks for no size has to test
 * the pixels itself.
 */
#include "GameData.h"

#include <unistd.h>

#include <cstdio>

#include "surface/OmzSurface.h"

namespace {

bool Readable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

std::string ExecutableDir()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating zero, so the length has to come from its return value.
    const std::string path(buffer, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Nearest-neighbour copy of source scaled to fill target.
void Resample(const OMZ_Surface& source, OMZ_Surface& target)
{
    for (int y = 0; y < target.height; ++y) {
        // The division comes before the multiplication by the width so that the offset lands on
        // the start of a row. Stretching 100 rows to 256, y = 255 gives 25500 / 256 = 99, the last
        // source row.
        const uint32_t* row = source.pixels + int64_t(y) * source.height / target.height * source.width;
        uint32_t* out = target.pixels + int64_t(y) * target.width;
        for (int x = 0; x < target.width; ++x)
            out[x] = row[int64_t(x) * source.width / target.width];
    }
}

} // namespace

std::vector<std::string> DefaultGameDataDirs()
{
    std::vector<std::string> dirs{"."};
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty())
        dirs.push_back(exeDir);
    return dirs;
}

std::string FindGameDataFile(const std::vector<std::string>& dirs, const std::string& relative)
{
    for (const std::string& dir : dirs) {
        const std::string path = dir + "/" + relative;
        if (Readable(path))
            return path;
    }
    return relative;
}

OMZ_Surface* LoadGamePicture(const std::vector<std::string>& dirs, const std::string& relative, int width,
                             int height, uint32_t fill)
{
    OMZ_Surface* picture = new OMZ_Surface();
    const std::string path = FindGameDataFile(dirs, relative);
    if (picture->LoadFile(path.c_str()) != 0 || !picture->pixels)
        std::fprintf(stderr, "Game: cannot load the picture %s\n", relative.c_str());
    const bool sized = width > 0 && height > 0;
    if (!sized || (picture->width == width && picture->height == height && picture->pixels))
        return picture;

    OMZ_Surface* fitted = new OMZ_Surface(width, height);
    if (picture->pixels) {
        std::fprintf(stderr, "Game: the picture %s is %d x %d, expected %d x %d; it is stretched to fit\n",
                     relative.c_str(), picture->width, picture->height, width, height);
        Resample(*picture, *fitted);
    } else {
        for (int i = 0; i < fitted->PixelCount(); ++i)
            fitted->pixels[i] = fill;
    }
    // The loaded surface has no references yet and was not handed out, so it is deleted directly.
    delete picture;
    return fitted;
}

void ApplyGameMask(const std::vector<std::string>& dirs, OMZ_Surface* picture, const std::string& relative)
{
    OMZ_Surface mask;
    const std::string path = FindGameDataFile(dirs, relative);
    if (mask.LoadFile(path.c_str()) != 0 || !mask.pixels) {
        std::fprintf(stderr, "Game: cannot load the mask %s\n", relative.c_str());
        // Setting the top byte to 0xFF makes each pixel opaque and keeps its colour bits.
        for (int i = 0; i < picture->PixelCount(); ++i)
            picture->pixels[i] |= 0xFF000000u;
        return;
    }
    picture->SetAlphaChannel(&mask);
}
