// JPEG pictures through libjpeg (the WebAssembly build reads pictures the
// export decoded beforehand instead: web/platform/SurfaceLoadJpegWeb.cpp).
#include "surface/OmzSurface.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "surface/SurfaceFile.h"

using namespace omz_surface_file;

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

// Decodes a JPEG file into red-green-blue triplets; 0, 1 on failure, or
// kJpeg12Bit. Everything libjpeg allocates is released on every path,
// including the fatal-error jump, which is why no C++ object with a
// destructor lives between setjmp and longjmp.
int DecodeJpeg(FILE* file, long fileSize, unsigned char** outRgb, int* outW, int* outH)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    unsigned char* volatile rgb = nullptr;

    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = JpegFatalError;
    jerr.pub.emit_message = JpegSilentMessage;
    if (setjmp(jerr.escape)) {
        // The 8-bit decoder stops at the header of a picture of 12-bit
        // samples: worth telling apart from a broken file.
        const bool twelveBits = jerr.pub.msg_code == JERR_BAD_PRECISION && jerr.pub.msg_parm.i[0] == 12;
        jpeg_destroy_decompress(&cinfo);
        std::free(rgb);
        return twelveBits ? OMZ_Surface::kJpeg12Bit : 1;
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
        return 1;
    }

    // Grey, red-green-blue and CMYK (YCCK files reach us as CMYK) become
    // pixels; a picture in any other colour space is refused rather than
    // shown as something it is not.
    if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB &&
        cinfo.out_color_space != JCS_CMYK) {
        OMZ_Sniffer::Message("JPEG: colour space not supported (only grey, RGB, CMYK and YCCK)");
        jpeg_destroy_decompress(&cinfo);
        return 1;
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
        return 1;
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
    return 0;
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
    if (fileSize <= 0)
        return 1;
    const int decoded = DecodeJpeg(file.get(), fileSize, &rgb, &w, &h);
    if (decoded != 0)
        return decoded;
    file.reset();
    Reallocate(w, h);
    RgbToPixels(rgb, pixels, PixelCount());
    std::free(rgb);
    return 0;
}

