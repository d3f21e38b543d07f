// What writing one PNG frame costs: our writer (Sub filter, our deflate
// encoder) against the libpng path it replaced (zlib level 1, Z_RLE, Sub),
// both on the same frames of the bundled demo, both writing to /dev/null.
// The counter kB is the average file size of those frames.
#include <benchmark/benchmark.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BundledDemo.h"
#include "DemoSession.h"
#include "OfflineRenderer.h"
#include "PngWriter.h"
#include "demo/OmzDemo.h"
#include "platform/AudioOutput.h"
#include "surface/OmzSurface.h"

namespace {

// Owns its pixels as width * height values, row after row with no padding, so a frame stays valid
// after the session that drew it is gone.
struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

// Sixteen frames spread evenly over the whole demo at 60 frames a second.
const std::vector<Frame>& Frames()
{
    // Built on the first call and kept until exit, so opening and drawing the demo is paid once,
    // outside the timed loops, and both writers get identical frames.
    static const std::vector<Frame> frames = [] {
        OMZ_Audio::DisableDevice();
        DemoSession session;
        std::string error;
        if (!session.Open(FindBundledDemo(nullptr), error))
            std::fprintf(stderr, "bench_player_png: %s\n", error.c_str());
        const FrameSpan span = FramesForBeats(0.0f, MusicEndBeat(session), 60.0, session.Bpm());
        std::vector<Frame> result;
        for (int k = 0; k < 16; ++k) {
            // The step multiplies before it divides: a span of 1600 frames gives offsets 0, 100,
            // ... 1500, so the last sample stays short of the span's end.
            session.Demo().DrawFrame(FrameBeat(span.first + span.Count() * k / 16, 60.0, session.Bpm()));
            const OMZ_Surface& out = *session.Demo().GetSurfaceOut();
            // The pixels must be copied before the next DrawFrame and before the local session is
            // destroyed when the lambda returns.
            result.push_back({std::vector<uint32_t>(out.pixels, out.pixels + size_t(out.width) * size_t(out.height)),
                              out.width, out.height});
        }
        return result;
    }();
    return frames;
}

// The writer before ours, kept here as the reference.
bool WriteLibpng(const Frame& frame, const std::string& path, std::vector<uint8_t>& rows)
{
    const size_t rowBytes = size_t(frame.width) * 3;
    rows.resize(rowBytes * size_t(frame.height));
    // The red, green and blue bytes are taken from the top down and bits 24 to 31 are dropped:
    // 0x00123456 becomes 12 34 56, the byte order of an 8-bit RGB row.
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        rows[3 * i] = uint8_t(frame.pixels[i] >> 16);
        rows[3 * i + 1] = uint8_t(frame.pixels[i] >> 8);
        rows[3 * i + 2] = uint8_t(frame.pixels[i]);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The setjmp test comes last because it needs a valid png. A libpng error in any later call
    // jumps back here with a nonzero value, so this one branch cleans up for all of them. No
    // object with a destructor may be created below it, as the jump would skip that destructor.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    // Naming a single filter stops libpng from trying several on each row, which would add to the
    // time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y)
        png_write_row(png, rows.data() + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes what stdio still buffers, so a late write error shows up here as false.
    return std::fclose(file) == 0;
}

// Gives WritePixelsPng the signature that BM_WriteFrame expects; the error text is dropped.
bool WriteOurs(const Frame& frame, const std::string& path, std::vector<uint8_t>& rows)
{
    std::string error;
    return WritePixelsPng(frame.pixels.data(), frame.width, frame.height, path, rows, error);
}

template <bool (*Write)(const Frame&, const std::string&, std::vector<uint8_t>&)>
void BM_WriteFrame(benchmark::State& state)
{
    const std::vector<Frame>& frames = Frames();
    std::vector<uint8_t> rows;
    // File sizes once, into a real file.
    const std::string sample = (std::filesystem::temp_directory_path() / "bench_player_png.png").string();
    double bytes = 0;
    for (const Frame& frame : frames) {
        if (!Write(frame, sample, rows)) {
            state.SkipWithError("cannot write a frame");
            return;
        }
        // Every frame goes to the same path, so its size has to be read before the next one is
        // written.
        bytes += double(std::filesystem::file_size(sample));
    }
    std::filesystem::remove(sample);
    size_t k = 0;
    // The sizing pass has already grown rows, so WriteLibpng does not allocate it again here. k
    // wraps from 15 to 0, which spreads the iterations over all the frames.
    for (auto _ : state) {
        Write(frames[k], "/dev/null", rows);
        k = (k + 1) % frames.size();
    }
    state.counters["kB"] = bytes / double(frames.size()) / 1000.0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_WriteFrame, WriteOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_WriteFrame, WriteLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
