// Writes the pictures of the bundled demo, all drawn here from formulas:
//   sky.jpg      512 x 256  dusk gradient with stars and a low sun
//   logo.jpg     256 x 128  the letters "OMZ" in warm bands
//   logomask.jpg 256 x 128  the letters' silhouette, white on black
//   env.jpg      256 x 256  chrome-like environment map for the torus
//   plasma.jpg   256 x 256  plasma for the video layer
//   ripple.jpg   512 x 256  concentric ripples in the blue byte (dispersion map)
//
//   make_demo_art [folder]   (default: data/demo/pictures)
// Everything is deterministic, so running it again gives the same files.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

uint8_t Byte(double v) { return uint8_t(v < 0.0 ? 0 : v > 255.0 ? 255 : int(v + 0.5)); }

bool WriteJpeg(const std::string& path, int w, int h, const std::function<Rgb(int, int)>& colour)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_demo_art: cannot write %s\n", path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            row[size_t(x) * 3] = Byte(c.r);
            row[size_t(x) * 3 + 1] = Byte(c.g);
            row[size_t(x) * 3 + 2] = Byte(c.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    std::printf("%s: %d x %d\n", path.c_str(), w, h);
    return true;
}

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

Rgb Sky(int x, int y)
{
    const double t = y / 255.0;
    Rgb c{20 + 200 * t * t, 10 + 60 * t, 60 + 70 * (1 - t)};
    const double dx = x - 380.0, dy = y - 215.0;
    const double sun = std::exp(-(dx * dx + dy * dy) / 900.0);
    const double glow = std::exp(-(dx * dx + dy * dy) / 12000.0);
    c.r += 255 * sun + 120 * glow;
    c.g += 220 * sun + 60 * glow;
    c.b += 120 * sun;
    if (y < 170 && Hash(uint32_t(y * 512 + x)) % 700 == 0) {
        const double twinkle = 150 + Hash(uint32_t(x * 7 + y)) % 100;
        c = {twinkle, twinkle, twinkle + 20};
    }
    return c;
}

// The letters O, M and Z on a grid of cells five high, one cell of space
// between letters.
bool LogoInk(int x, int y)
{
    static const char* kRows[5] = {"### #...# ###", "#.# ##.## ..#", "#.# #.#.# .#.", "#.# #...# #..",
                                   "### #...# ###"};
    const int cell = 18, left = (256 - 13 * cell) / 2, top = (128 - 5 * cell) / 2;
    if (x < left || y < top || x >= left + 13 * cell || y >= top + 5 * cell)
        return false;
    return kRows[(y - top) / cell][(x - left) / cell] == '#';
}

Rgb Logo(int x, int y)
{
    if (!LogoInk(x, y))
        return {0, 0, 0};
    const double band = 0.5 + 0.5 * std::sin(y * 0.25 + x * 0.05);
    return {255, 120 + 120 * band, 40 + 60 * band};
}

Rgb LogoMask(int x, int y) { return LogoInk(x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; }

Rgb Env(int x, int y)
{
    const double u = (x - 128) / 128.0, v = (y - 128) / 128.0;
    const double horizon = 0.5 + 0.5 * std::tanh(v * 6.0);
    const double rings = 0.5 + 0.5 * std::cos(std::sqrt(u * u + v * v) * 18.0);
    return {60 + 180 * (1 - horizon) + 15 * rings, 90 + 120 * (1 - horizon) + 40 * rings,
            200 * (1 - horizon) + 80 * horizon + 30 * rings};
}

Rgb Plasma(int x, int y)
{
    const double a = std::sin(x * 0.049) + std::sin(y * 0.061) + std::sin((x + y) * 0.037) +
                     std::sin(std::sqrt(double((x - 128) * (x - 128) + (y - 128) * (y - 128))) * 0.09);
    return {128 + 127 * std::sin(a * 1.5), 128 + 127 * std::sin(a * 1.5 + 2.1), 128 + 127 * std::sin(a * 1.5 + 4.2)};
}

Rgb Ripple(int x, int y)
{
    const double dx = x - 256.0, dy = (y - 128.0) * 2.0;
    const double d = std::sqrt(dx * dx + dy * dy);
    return {0, 0, 128 + 127 * std::sin(d * 0.12)};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "data/demo/pictures";
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    bool ok = WriteJpeg(folder + "/sky.jpg", 512, 256, Sky);
    ok = WriteJpeg(folder + "/logo.jpg", 256, 128, Logo) && ok;
    ok = WriteJpeg(folder + "/logomask.jpg", 256, 128, LogoMask) && ok;
    ok = WriteJpeg(folder + "/env.jpg", 256, 256, Env) && ok;
    ok = WriteJpeg(folder + "/plasma.jpg", 256, 256, Plasma) && ok;
    ok = WriteJpeg(folder + "/ripple.jpg", 512, 256, Ripple) && ok;
    return ok ? 0 : 1;
}
