#include "surface/OmzSurface.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "foundation/OmzSniffer.h"

namespace {

// Closes the file on every path out of a loader.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Leaves the trace block on every path out of a traced operation.
struct TraceBlock {
    explicit TraceBlock(const char* name) { OMZ_Sniffer::Enter(name); }
    ~TraceBlock() { OMZ_Sniffer::Leave(); }
};

uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

long FileSize(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// Pictures are addressed with 32-bit pixel counts.
const int64_t kMaxPixels = int64_t(1) << 28;

} // namespace

int OMZ_Surface::LoadFile(const char* path)
{
    if (!path)
        return LoadJPEG(path);
    const size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] == 'p')
        return LoadBMP(path);
    return LoadJPEG(path);
}

void OMZ_Surface::BMP_24to32(const unsigned char* triplets, uint32_t* out)
{
    const int n = width * height;
    for (int i = 0; i < n; ++i, triplets += 3)
        out[i] = (uint32_t(triplets[2]) << 16) | (uint32_t(triplets[1]) << 8) | uint32_t(triplets[0]);
}

int OMZ_Surface::LoadBMP(const char* path)
{
    TraceBlock trace("OMZ_Surface::LoadBMP");
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        OMZ_Sniffer::Message("fichier non trouvé!");
        return 1;
    }
    const long fileSize = FileSize(file.get());

    unsigned char header[54];
    std::memset(header, 0, sizeof header);
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got < 2 || ReadU16(header) != 0x4D42) {
        OMZ_Sniffer::Message("fichier non bmp!");
        return 2;
    }
    if (ReadU16(header + 28) != 24) {
        OMZ_Sniffer::Message("BMP pas 24 Bits");
        return 3;
    }
    const int32_t fileWidth = int32_t(ReadU32(header + 18));
    const int32_t fileHeight = int32_t(ReadU32(header + 22));
    if (fileWidth & 3) {
        OMZ_Sniffer::Message("Pas multiple de 4");
        return 4;
    }
    if (ReadU32(header + 30) != 0) {
        OMZ_Sniffer::Message("Compression non supportée");
        return 5;
    }
    // Sizes the file cannot hold are refused before anything is allocated:
    // a header never makes us ask for more memory than the file can fill.
    const int64_t w = fileWidth;
    const int64_t h = fileHeight < 0 ? -int64_t(fileHeight) : int64_t(fileHeight);
    const int64_t offset = ReadU32(header + 10);
    if (w <= 0 || h <= 0 || w * h >= kMaxPixels || got < sizeof header || offset > fileSize ||
        w * h * 3 > int64_t(fileSize) - offset) {
        OMZ_Sniffer::Message("fichier BMP tronqué!");
        return 6;
    }
    const int width32 = int(w), height32 = int(h);
    const size_t rowBytes = size_t(w) * 3;
    std::vector<unsigned char> buffer(rowBytes * size_t(h), 0);
    if (std::fseek(file.get(), long(offset), SEEK_SET) != 0) {
        OMZ_Sniffer::Message("fichier BMP tronqué!");
        return 6;
    }
    if (fileHeight < 0) {
        if (std::fread(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) {
            OMZ_Sniffer::Message("fichier BMP tronqué!");
            return 6;
        }
    } else {
        for (int64_t row = h - 1; row >= 0; --row) {
            if (std::fread(buffer.data() + size_t(row) * rowBytes, 1, rowBytes, file.get()) != rowBytes) {
                OMZ_Sniffer::Message("fichier BMP tronqué!");
                return 6;
            }
        }
    }
    file.reset();
    OMZ_Sniffer::Message("Chargement surface BMP : OK");

    Reallocate(width32, height32);
    BMP_24to32(buffer.data(), pixels);
    return 0;
}

namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf escape;
};

void JpegFatalError(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    OMZ_ReportError("JPEG Fatal Error", text);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->escape, 1);
}

// Warnings (a truncated stream, extraneous bytes) are not worth a report:
// the decoder recovers and the picture loads.
void JpegSilentMessage(j_common_ptr, int) {}

// Every scan of a progressive picture passes over the whole image, and an
// empty scan takes a dozen bytes: a few kilobytes of them would keep the
// decoder busy for minutes. The work allowed (scans times pixels) grows with
// the file's size; encoders write about ten scans.
struct JpegScanBudget {
    jpeg_progress_mgr pub;
    int64_t pixels;
    int64_t budget;
};

void JpegCheckScans(j_common_ptr cinfo)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto* b = reinterpret_cast<const JpegScanBudget*>(cinfo->progress);
    if (int64_t(d->input_scan_number) * b->pixels > b->budget) {
        OMZ_Sniffer::Message("JPEG: too many scans for the size of the file");
        std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->escape, 1);
    }
}

void GreyToRgb(const unsigned char* grey, unsigned char* rgb, int w)
{
    for (int x = 0; x < w; ++x)
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = grey[x];
}

// libjpeg hands CMYK over as the files store it, inverted in the Adobe
// manner (255 means no ink): each channel is the ink-free share of its
// colour times the ink-free share of black, rounded to the nearest byte:
// r = (c * k + 127) / 255. The same holds for YCCK files, which libjpeg
// turns into CMYK.
void CmykToRgb(const unsigned char* cmyk, unsigned char* rgb, int w)
{
    for (int x = 0; x < w; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<unsigned char>((cmyk[0] * k + 127) / 255);
        rgb[1] = static_cast<unsigned char>((cmyk[1] * k + 127) / 255);
        rgb[2] = static_cast<unsigned char>((cmyk[2] * k + 127) / 255);
    }
}

// Decodes a JPEG file into red-green-blue triplets. Everything libjpeg
// allocates is released on every path, including the fatal-error jump, which
// is why no C++ object with a destructor lives between setjmp and longjmp.
bool DecodeJpeg(FILE* file, long fileSize, unsigned char** outRgb, int* outW, int* outH)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    unsigned char* volatile rgb = nullptr;

    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = JpegFatalError;
    jerr.pub.emit_message = JpegSilentMessage;
    if (setjmp(jerr.escape)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(rgb);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    // A header may claim any size up to 65500 x 65500; refuse sizes the file
    // cannot plausibly encode before the decoder allocates for them.
    const int64_t claimed = int64_t(cinfo.image_width) * int64_t(cinfo.image_height);
    const int64_t plausible = int64_t(fileSize) * 4096 + (int64_t(1) << 22);
    if (claimed <= 0 || claimed >= kMaxPixels || claimed > plausible) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    // Grey, red-green-blue and CMYK (YCCK files reach us as CMYK) become
    // pixels; a picture in any other colour space is refused rather than
    // shown as something it is not.
    if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB &&
        cinfo.out_color_space != JCS_CMYK) {
        OMZ_Sniffer::Message("JPEG: colour space not supported (only grey, RGB, CMYK and YCCK)");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    JpegScanBudget scans;
    std::memset(&scans, 0, sizeof scans);
    scans.pub.progress_monitor = JpegCheckScans;
    scans.pixels = claimed;
    scans.budget = 16 * plausible;
    cinfo.progress = &scans.pub;

    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    const int components = cinfo.output_components;
    rgb = static_cast<unsigned char*>(std::calloc(size_t(w) * size_t(h), 3));
    if (!rgb) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(w * components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        const size_t y = cinfo.output_scanline - 1;
        unsigned char* dst = rgb + y * size_t(w) * 3;
        if (components == 3)
            std::memcpy(dst, row[0], size_t(w) * 3);
        else if (components == 1)
            GreyToRgb(row[0], dst, w);
        else
            CmykToRgb(row[0], dst, w);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *outRgb = rgb;
    *outW = w;
    *outH = h;
    return true;
}

} // namespace

int OMZ_Surface::LoadJPEG(const char* path)
{
    TraceBlock trace("OMZ_Surface::LoadJPEG");
    // The surface has no pixels from here until a successful decode.
    Reallocate(0, 0);
    FilePtr file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return 1;
    const long fileSize = FileSize(file.get());
    unsigned char* rgb = nullptr;
    int w = 0, h = 0;
    if (fileSize <= 0 || !DecodeJpeg(file.get(), fileSize, &rgb, &w, &h))
        return 1;
    file.reset();
    Reallocate(w, h);
    const unsigned char* t = rgb;
    const int n = PixelCount();
    for (int i = 0; i < n; ++i, t += 3)
        pixels[i] = (uint32_t(t[0]) << 16) | (uint32_t(t[1]) << 8) | uint32_t(t[2]);
    std::free(rgb);
    return 0;
}

void OMZ_Surface::Init(char* text)
{
    TraceBlock trace("OMZ_Surface::Init");
    if (!text)
        return;
    while (*text == ' ')
        ++text;
    if (*text == '"') {
        // The closing quote is cut off the caller's text in place.
        const size_t n = std::strlen(text);
        text[n - 1] = '\0';
        const char* name = text + 1;
        if (n < 2)
            name = text + n - 1; // a lone quote leaves an empty name
        const size_t len = std::strlen(name);
        if (len > 0 && name[len - 1] == 'p')
            LoadBMP(name);
        else
            LoadJPEG(name);
        return;
    }
    int w = width, h = height;
    if (std::sscanf(text, "%d %d", &w, &h) != 2) {
        w = width;
        h = height;
    }
    OMZ_Sniffer::Value("TailleX", w);
    OMZ_Sniffer::Value("TailleY", h);
    if (w <= 0 || h <= 0 || int64_t(w) * h >= kMaxPixels) {
        Reallocate(0, 0);
        return;
    }
    Reallocate(w, h);
}

void OMZ_Surface::SetAlphaChannel(OMZ_Surface* mask)
{
    if (!mask || !mask->pixels || !pixels)
        return;
    const int64_t mw = mask->width, mh = mask->height;
    const int64_t W = width, H = height;
    for (int64_t y = 0; y < H; ++y) {
        const uint32_t* maskRow = mask->pixels + ((y * mh) / H) * mw;
        uint32_t* row = pixels + y * W;
        for (int64_t x = 0; x < W; ++x) {
            const uint32_t m = maskRow[(x * mw) / W];
            row[x] = (m << 24) | (row[x] & 0x00FFFFFFu);
        }
    }
}
