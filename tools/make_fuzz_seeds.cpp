// Writes the seed corpus of the fuzz targets: small valid files of every
// kind our readers accept, and short drawing programs.
//
//   make_fuzz_seeds <corpus dir>   writes <dir>/bmp, jpeg, lwo2, demo, draw
//
// The demo seeds are saved by the demo itself, one per registered layer and
// resource class, so classes added later get seeds when this is run again.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "demo/OmzDemo.h"
#include "anim/OmzModifiable.h"
#include "foundation/OmzSniffer.h"

#define OMZ_MAKE_LWO_NO_MAIN
#include "make_lwo.cpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Creates only the last part of dir, so main makes the root folder before the first call. The
// result of mkdir is ignored because the folder usually exists after the first seed; a folder that
// really could not be made shows up as a failed Save.
bool WriteSeed(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    mkdir(dir.c_str(), 0755);
    return lwomake::Save(dir + "/" + name, bytes);
}

// Stores the low n bytes of v at offset at, lowest byte first, as BMP headers want: Put(b, 10, 54,
// 4) writes 36 00 00 00 in hex. It overwrites and never grows b, so the caller must have sized the
// buffer first.
void Put(Bytes& b, size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An uncompressed 24-bit BMP with a gradient, bottom-up or top-down.
Bytes Bmp(int w, int h, bool topDown)
{
    // Rows are packed without padding, while BMP rows take a multiple of four bytes, so w must be
    // a multiple of 4: 4 pixels give 12 bytes, 8 give 24.
    const size_t row = size_t(w) * 3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header, with the pixels right
    // behind. Header fields not set below stay zero. A 4 x 3 picture takes 54 + 36 = 90 bytes.
    Bytes b(54 + row * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, uint32_t(b.size()), 4);
    Put(b, 10, 54, 4);
    Put(b, 14, 40, 4);
    Put(b, 18, uint32_t(w), 4);
    // A negative height marks a top-down picture. The cast keeps its two's complement bits, so h =
    // 2 is stored as FE FF FF FF.
    Put(b, 22, uint32_t(topDown ? -h : h), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, 24, 2);
    Put(b, 34, uint32_t(row * size_t(h)), 4);
    for (size_t i = 54; i < b.size(); ++i)
        b[i] = uint8_t(i * 37);
    return b;
}

// A JPEG of w x h with 1 or 3 components, baseline or progressive.
Bytes Jpeg(int w, int h, int components, bool progressive, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard error manager ends the process on a fatal library error, which is why the calls
    // below have no return checks.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With out null, the library allocates the buffer itself and may replace it as the data grows.
    // Both out and outSize are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // change what the defaults filled in, so they come after, and all of it before
    // jpeg_start_compress.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(w) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        // Bytes step by 11 along a row and by 29 from row to row, wrapping at 256, so neighbouring
        // rows differ.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 11 + cinfo.next_scanline * 29);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied before the free below, since destroying the compressor leaves the memory buffer to
    // the caller.
    Bytes bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

// A demo holding the objects one factory (or all of them) makes, each
// property given a short animated track.
std::string Demo(const std::vector<COmzModifiable* (COmzDemo::*)()>& factories)
{
    COmzDemo demo;
    for (auto factory : factories) {
        // The factory is a pointer to a member function, called on this demo. A null result is
        // skipped, so one missing class does not stop the others from being saved.
        COmzModifiable* object = (demo.*factory)();
        if (!object)
            continue;
        const OMZ_PropList& props = object->GetProperties();
        // Starts at 1, so property 0 gets no keys, and a list with a single entry is left as it
        // is.
        for (size_t i = 1; i < props.size(); ++i) {
            props[i]->SetAnimable(true);
            props[i]->AddKey(0, 0);
            props[i]->AddKey(8, 1);
            props[i]->AddKey(16, 255);
        }
    }
    std::string text;
    demo.Save(text);
    return text;
}

// A drawing program: four surfaces, then (target, opcode, arguments)*.
Bytes DrawProgram(uint8_t firstOp, uint8_t lastOp, bool large)
{
    Bytes b;
    // The sizes are single bytes, so 255 is the widest surface a program can describe; large uses
    // it for the first one only.
    const uint8_t sizes[4][2] = {{large ? uint8_t(255) : uint8_t(24), 16}, {8, 8}, {16, 4}, {3, 5}};
    for (const auto& s : sizes) {
        b.push_back(s[0]);
        b.push_back(s[1]);
        // The four bytes after the size depend on the width, so the surfaces start out different:
        // width 24 gives 114, 131, 148, 165 and width 8 starts at 98. Each surface takes six
        // bytes, 24 for all four.
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(0x5A + i * 17 + s[0]));
    }
    // Both ends are included. The counter is wider than a byte, so the loop would also end for a
    // lastOp of 255.
    for (unsigned op = firstOp; op <= lastOp; ++op) {
        // The target cycles through the four surfaces and the source below is the next one, so the
        // two never coincide: opcode 9 has target 1 and source 2.
        b.push_back(uint8_t(op % 4));
        b.push_back(uint8_t(op));
        // Arguments: a source index, then small values (kind 0, value).
        b.push_back(uint8_t((op + 1) % 4));
        // Twenty pairs with values 2, 7, 12 up to 97. Each instruction is thus 3 + 40 = 43 bytes,
        // and the nine of core.bin make a file of 24 + 387 = 411 bytes.
        for (int i = 0; i < 20; ++i) {
            b.push_back(0);
            b.push_back(uint8_t(i * 5 + 2));
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus dir>\n");
        return 2;
    }
    OMZ_Sniffer::Open("");
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    // The &= below always evaluates its right side, so one failed seed does not keep the later
    // ones from being written.
    bool ok = true;

    const std::string bmp = root + "/bmp";
    ok &= WriteSeed(bmp, "gradient_4x3.bmp", Bmp(4, 3, false));
    ok &= WriteSeed(bmp, "topdown_8x2.bmp", Bmp(8, 2, true));
    ok &= WriteSeed(bmp, "wide_16x1.bmp", Bmp(16, 1, false));

    const std::string jpeg = root + "/jpeg";
    ok &= WriteSeed(jpeg, "rgb_8x8.jpg", Jpeg(8, 8, 3, false, 75));
    ok &= WriteSeed(jpeg, "grey_17x9.jpg", Jpeg(17, 9, 1, false, 90));
    ok &= WriteSeed(jpeg, "progressive_24x16.jpg", Jpeg(24, 16, 3, true, 60));

    const std::string lwo = root + "/lwo2";
    ok &= WriteSeed(lwo, "cube.lwo", lwomake::Cube().Lwo2());
    ok &= WriteSeed(lwo, "torus_6x4.lwo", lwomake::Torus(6, 4).Lwo2());
    ok &= WriteSeed(lwo, "grid_2x2.lwo", lwomake::TriangleGrid(2, 2).Lwo2());
    lwomake::Shape bare = lwomake::Cube();
    // Without UVs, Lwo2 leaves out the VMAP chunk, which gives a seed for objects that have no
    // texture map.
    bare.uvs.clear();
    ok &= WriteSeed(lwo, "cube_no_uv.lwo", bare.Lwo2());

    using Factory = COmzModifiable* (COmzDemo::*)();
    // Each name becomes a file name, sprite giving sprite.xml. A layer or resource class gets its
    // seed through a row here.
    const std::vector<std::pair<const char*, Factory>> factories = {
        {"sprite", &COmzDemo::AddLayerSprite},         {"object3d", &COmzDemo::AddLayerObject3D},
        {"video", &COmzDemo::AddLayerVideo},           {"parasitize", &COmzDemo::AddLayerParasitize},
        {"white", &COmzDemo::AddLayerWhite},           {"black", &COmzDemo::AddLayerBlack},
        {"radialblur", &COmzDemo::AddLayerRadialBlur}, {"minmax", &COmzDemo::AddLayerMinMax},
        {"rotozoomtv", &COmzDemo::AddLayerRotozoomTV}, {"blurx", &COmzDemo::AddLayerBlurX},
        {"blury", &COmzDemo::AddLayerBlurY},           {"dispersion", &COmzDemo::AddLayerDispersion},
        {"particles", &COmzDemo::AddLayerParticles},   {"resimage", &COmzDemo::AddResImage},
        {"resvideo", &COmzDemo::AddResVideo},          {"resobject3d", &COmzDemo::AddResObject3D},
    };
    const std::string demo = root + "/demo";
    std::vector<Factory> all;
    for (const auto& f : factories) {
        all.push_back(f.second);
        const std::string text = Demo({f.second});
        // Both lists must be empty before the seed is dropped, because a layer alone leaves
        // Resources empty and a resource alone leaves Layers empty.
        if (text.find("<Layers/>") != std::string::npos && text.find("<Resources/>") != std::string::npos)
            continue; // class not built yet
        ok &= WriteSeed(demo, std::string(f.first) + ".xml", Bytes(text.begin(), text.end()));
    }
    const std::string everything = Demo(all);
    ok &= WriteSeed(demo, "all.xml", Bytes(everything.begin(), everything.end()));

    // The first five programs split opcodes 0 to 47 without gap or overlap, and large.bin runs
    // them all again on the wide surface. A new opcode needs a place in both.
    const std::string draw = root + "/draw";
    ok &= WriteSeed(draw, "core.bin", DrawProgram(0, 8, false));
    ok &= WriteSeed(draw, "bobs.bin", DrawProgram(9, 18, false));
    ok &= WriteSeed(draw, "zooms.bin", DrawProgram(19, 32, false));
    ok &= WriteSeed(draw, "mapping.bin", DrawProgram(33, 36, false));
    ok &= WriteSeed(draw, "filters.bin", DrawProgram(37, 47, false));
    ok &= WriteSeed(draw, "large.bin", DrawProgram(0, 47, true));

    if (!ok)
        std::fprintf(stderr, "make_fuzz_seeds: some seeds could not be written under %s\n", root.c_str());
    return ok ? 0 : 1;
}
