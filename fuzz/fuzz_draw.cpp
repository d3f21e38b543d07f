// Every drawing operation of OMZ_Surface with arbitrary arguments. The input
// is a program: a few bytes giving the sizes and contents of a small pool of
// surfaces (0..64 x 0..64, now and then 512 x 256), then a sequence of
// operations, each an opcode byte followed by its arguments. Integers range
// from small offsets to the extremes of int; floats include NaN, infinities
// and values far beyond any surface. Sources may be null or the target
// itself.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "FuzzSupport.h"
#include "surface/OmzSurface.h"

namespace {

// Reads arguments from the input; past its end every read gives zero.
class ArgReader {
public:
    // Keeps a pointer to the caller's bytes and no copy, so the reader must not outlive the input.
    ArgReader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}

    bool AtEnd() const { return m_pos >= m_size; }
    // The position stops at the size and goes no further, so AtEnd stays true once it has become
    // true.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // The first byte read ends up highest: 01 02 03 04 gives 0x01020304. When only 01 02 are left,
    // the missing bytes count as zero and the result is 0x01020000.
    uint32_t Raw32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }

    // The low three bits of the first byte choose the range, and its upper five bits matter only
    // next to the extremes. Past the end of the input the kind is 0 and its operand 0, so the
    // result is 0.
    int Int()
    {
        const uint8_t kind = Byte();
        switch (kind & 7) {
        case 0:
        case 1:
        case 2:
            return int(int8_t(Byte())); // around the surfaces
        case 3:
            return int(int16_t((Byte() << 8) | Byte()));
        case 4:
            return int(Raw32());
        case 5:
            // The upper five bits step 0 to 31 away from the limit: a kind byte of 0x0D has low
            // bits 5 and upper bits 1, which gives the largest int minus 1.
            return std::numeric_limits<int>::max() - (kind >> 3);
        case 6:
            return std::numeric_limits<int>::min() + (kind >> 3);
        default:
            return int(Byte()) * 4; // up to 1020, around the large surface
        }
    }

    // Laid out like Int: the low three bits choose the range, and an exhausted input gives 0.0.
    float Float()
    {
        const uint8_t kind = Byte();
        switch (kind & 7) {
        case 0:
        case 1:
        case 2:
            // Quarter steps from -32 to 31.75, so positions between pixels are common.
            return float(int8_t(Byte())) * 0.25f;
        case 3:
            return float(int16_t((Byte() << 8) | Byte())) / 16.0f;
        case 4: {
            const uint32_t bits = Raw32(); // any float, NaN and infinities included
            float f;
            // Copying the bytes reinterprets them without breaking the aliasing rules, as a
            // pointer cast would.
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case 5: {
            // The last two are the nearest floats outside the range of int, 2^31 above and -2^31 -
            // 256 below, so neither can be converted to int. A kind byte of 0x35 has low bits 5
            // and upper bits 6, and picks 2^31.
            static const float specials[8] = {std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(),
                                              std::numeric_limits<float>::max(),
                                              -std::numeric_limits<float>::max(),
                                              std::numeric_limits<float>::denorm_min(),
                                              2147483648.0f,
                                              -2147483904.0f};
            return specials[(kind >> 3) & 7];
        }
        case 6:
            return float(Byte()) / 255.0f; // levels, mixes, zooms around 0..1
        default:
            return float(Byte()) * 4.0f;
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

const int kPoolSize = 4;

// Holds one reference to each of its surfaces and gives it up in Replace or at destruction. Slots
// are null until Replace first fills them.
struct Pool {
    OMZ_Surface* surfaces[kPoolSize] = {};

    ~Pool()
    {
        for (OMZ_Surface* s : surfaces)
            if (s)
                s->Release();
    }

    // Takes six bytes of input: width, height and a four-byte seed. The old surface loses the
    // pool's reference first, so a pointer got from Source must not be kept across this call.
    void Replace(int i, ArgReader& in, bool allowLarge)
    {
        if (surfaces[i])
            surfaces[i]->Release();
        const uint8_t w = in.Byte(), h = in.Byte();
        // Without allowLarge a width byte of 255 is an ordinary one, 255 % 65 = 60. Bytes such as
        // 0, 65 or 130 give a side of zero, so empty surfaces turn up as targets and as sources.
        // The height byte is read but not used for the large surface.
        OMZ_Surface* s = (allowLarge && w == 255) ? new OMZ_Surface(512, 256) : new OMZ_Surface(w % 65, h % 65);
        s->AddRef();
        // Pixels from a small seed: alpha and colours vary across the surface.
        uint32_t x = in.Raw32() | 1u;
        // These shifts and xors would keep a zero state at zero for good, hence the low bit forced
        // on in the seed. Four zero seed bytes start from 1, and the first pixel is then 0x42021.
        for (int p = 0; p < s->PixelCount(); ++p) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            s->pixels[p] = x;
        }
        surfaces[i] = s;
    }

    // A source argument: one of the pool (the target included) or null.
    OMZ_Surface* Source(ArgReader& in)
    {
        // One value more than there are slots stands for null: byte 7 gives slot 2, byte 9 gives 9
        // % 5 = 4 and so null.
        const uint8_t k = in.Byte() % (kPoolSize + 1);
        return k == kPoolSize ? nullptr : surfaces[k];
    }
};

// C++ leaves open the order in which call arguments are evaluated, so at most one read from the
// input stands inside a call here and the others go to locals first. With two in one call, the
// same input could mean different arguments under another compiler.
void RunOne(OMZ_Surface& dst, Pool& pool, ArgReader& in, uint8_t op)
{
    // Opcodes wrap at 48, so byte 100 runs operation 4. Changing this number or renumbering cases
    // changes what saved inputs do, and the inner switches below must keep the same modulus.
    switch (op % 48) {
    case 0: dst.Clear(); break;
    case 1: dst.InverseVideo(); break;
    case 2: dst.Sub(in.Int()); break;
    case 3: dst.Add(in.Int()); break;
    case 4: dst.Mul(in.Int()); break;
    case 5: dst.Copy(pool.Source(in)); break;
    case 6: { const int x = in.Int(), y = in.Int(); dst.Plot(x, y, in.Raw32()); break; }
    case 7: {
        const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
        dst.Line(x1, y1, x2, y2, in.Raw32());
        break;
    }
    case 8: dst.SetAlphaChannel(pool.Source(in)); break;
    case 9: { OMZ_Surface* s = pool.Source(in); const int x = in.Int(); dst.PutBob(s, x, in.Int()); break; }
    case 10: { OMZ_Surface* s = pool.Source(in); const int x = in.Int(); dst.PutBobByCenter(s, x, in.Int()); break; }
    case 11: { OMZ_Surface* s = pool.Source(in); const int x = in.Int(); dst.PutBobAdd(s, x, in.Int()); break; }
    case 12: { OMZ_Surface* s = pool.Source(in); const int x = in.Int(); dst.PutBobAddByCenter(s, x, in.Int()); break; }
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18: {
        OMZ_Surface* s = pool.Source(in);
        const int x = in.Int(), y = in.Int(), level = in.Int();
        // The outer labels admit only 13 to 18 here, so the default stands for 18 alone. The
        // grouped cases further down work the same way.
        switch (op % 48) {
        case 13: dst.PutBobMix(s, x, y, level); break;
        case 14: dst.PutBobByCenterMix(s, x, y, level); break;
        case 15: dst.PutBobAddMix(s, x, y, level); break;
        case 16: dst.PutBobAddByCenterMix(s, x, y, level); break;
        case 17: dst.PutBobIncMix(s, x, y, level); break;
        default: dst.PutBobIncByCenterMix(s, x, y, level); break;
        }
        break;
    }
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24: {
        OMZ_Surface* s = pool.Source(in);
        int a[8];
        for (int& v : a)
            v = in.Int();
        // Read for all six operations, though 19 and 20 do not pass it on, so that the group
        // shares one argument layout.
        const unsigned char level = in.Byte();
        switch (op % 48) {
        case 19: dst.PutBobZoom(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
        case 20: dst.PutBobAddZoom(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
        case 21: dst.PutBobZoomMix(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], level); break;
        case 22: dst.PutBobAddZoomMix(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], level); break;
        case 23: dst.PutBobSubZoomMix(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], level); break;
        default: dst.PutBobIncZoomMix(s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], level); break;
        }
        break;
    }
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30: {
        OMZ_Surface* s = pool.Source(in);
        const int cx = in.Int(), cy = in.Int();
        const float zoom = in.Float();
        // Unlike the byte level of the group above, this one can be any int, negative or extreme
        // values included. Operations 25 and 26 read it without using it.
        const int level = in.Int();
        switch (op % 48) {
        case 25: dst.PutBobZoomByCenter(s, cx, cy, zoom); break;
        case 26: dst.PutBobAddZoomByCenter(s, cx, cy, zoom); break;
        case 27: dst.PutBobZoomByCenterMix(s, cx, cy, zoom, level); break;
        case 28: dst.PutBobAddZoomByCenterMix(s, cx, cy, zoom, level); break;
        case 29: dst.PutBobSubZoomByCenterMix(s, cx, cy, zoom, level); break;
        default: dst.PutBobIncZoomByCenterMix(s, cx, cy, zoom, level); break;
        }
        break;
    }
    case 31: { OMZ_Surface* s = pool.Source(in); const int x = in.Int(); dst.PutBobAlpha(s, x, in.Int()); break; }
    case 32: {
        OMZ_Surface* s = pool.Source(in);
        const int x = in.Int();
        dst.PutBobByCenterAlpha(s, x, in.Int());
        break;
    }
    case 33:
    case 34: {
        OMZ_Surface* tex = pool.Source(in);
        float f[12];
        for (float& v : f)
            v = in.Float();
        const int bilinear = in.Int();
        // Only operation 33 reads two more arguments, the alpha flag and a last integer; 34 makes
        // the shorter call.
        if (op % 48 == 33) {
            const bool alpha = in.Byte() & 1;
            dst.Mapping(tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], bilinear,
                        alpha, in.Int());
        } else {
            dst.Mapping(tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], bilinear);
        }
        break;
    }
    case 35: {
        OMZ_Surface* tex = pool.Source(in);
        float f[15];
        for (float& v : f)
            v = in.Float();
        const int bilinear = in.Int();
        // The z-buffer covers the target, one depth per pixel.
        std::vector<unsigned short> depths(size_t(dst.PixelCount()) + 1, 0xFFFF);
        // The spare element gives the vector real storage even when the target has no pixels. The
        // depths are made anew for each operation, so nothing carries over from an earlier one.
        dst.MappingZB(depths.data(), tex, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                      f[11], f[12], f[13], f[14], bilinear);
        break;
    }
    case 36: {
        OMZ_Surface* s = pool.Source(in);
        const bool alpha = in.Byte() & 1;
        const float x = in.Float(), y = in.Float(), zoom = in.Float(), angle = in.Float();
        const int level = in.Int();
        dst.DrawSprite(s, alpha, x, y, zoom, angle, level, in.Byte() & 1);
        break;
    }
    case 37: { const int cx = in.Int(), cy = in.Int(); dst.RadialBlur(cx, cy, in.Float()); break; }
    case 38: { OMZ_Surface* s = pool.Source(in); const int rx = in.Int(); dst.Max(s, rx, in.Int()); break; }
    case 39: { OMZ_Surface* s = pool.Source(in); const int rx = in.Int(); dst.Min(s, rx, in.Int()); break; }
    case 40: {
        OMZ_Surface* s = pool.Source(in);
        // Both picks are independent: the source and the map may be the same surface, the target
        // itself, or null.
        OMZ_Surface* map = pool.Source(in);
        dst.Dispersion(s, map, in.Float());
        break;
    }
    case 41: {
        OMZ_Surface* s = pool.Source(in);
        OMZ_Surface* map = pool.Source(in);
        dst.Dispersion2(s, map, in.Float());
        break;
    }
    case 42: dst.Parasitize(in.Float()); break;
    case 43: {
        OMZ_Surface* s = pool.Source(in);
        const int u1 = in.Int(), u2 = in.Int();
        const float angle = in.Float();
        dst.PutBobBlur(s, u1, u2, angle, in.Float());
        break;
    }
    case 44: {
        OMZ_Surface* a = pool.Source(in);
        OMZ_Surface* b = pool.Source(in);
        dst.Fade(a, b, in.Float());
        break;
    }
    case 45: {
        const float x1 = in.Float(), y1 = in.Float(), x2 = in.Float(), y2 = in.Float();
        dst.LineSub(x1, y1, x2, y2, in.Raw32());
        break;
    }
    case 46: {
        const float x1 = in.Float(), y1 = in.Float(), x2 = in.Float(), y2 = in.Float();
        dst.LineAntialias(x1, y1, x2, y2, in.Int());
        break;
    }
    // Reached only for operation 47. Storing both results in a volatile keeps the compiler from
    // dropping the pixel reads as unused.
    default: {
        const int x = in.Int(), y = in.Int();
        PIXEL32 out;
        out.value = in.Raw32();
        volatile int sink = dst.GetPixelRGB_BiLinear256(x, y);
        dst.GetPixelRGB_BiLinear256alpha(out, x, y, in.Byte() & 1);
        sink = int(out.value);
        (void)sink;
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    omzfuzz::SetUpProcess();
    return 0;
}

// No result is compared: a fault has to show itself as a crash or a sanitizer report. The pool
// lives for one call, so no surface passes from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArgReader in(data, size);
    Pool pool;
    // Only the first surface may be large, so a run stays quick.
    for (int i = 0; i < kPoolSize; ++i)
        pool.Replace(i, in, i == 0);
    // A replacement counts as a step too. An operation that begins just before the end of the
    // input still runs, with zeros for the arguments it lacks.
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        const uint8_t target = in.Byte();
        const uint8_t op = in.Byte();
        // The opcode byte has already been taken and is dropped here. Target 0xF6 replaces slot
        // 246 % 4 = 2; a large surface replaced in slot 0 does not come back during this run.
        if (target >= 0xF0) {
            // Now and then a surface of another size takes a pool slot.
            pool.Replace(target % kPoolSize, in, false);
            continue;
        }
        // Each slot was filled before the loop and Replace always leaves a surface in it, so the
        // target is never null, whereas a source may be.
        RunOne(*pool.surfaces[target % kPoolSize], pool, in, op);
    }
    return 0;
}
