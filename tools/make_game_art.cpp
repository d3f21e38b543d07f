// Draws the dice game's pictures and writes them as JPEG files: the six face
// pictures, the title and the background, and the hand, control, win and
// lose pictures with their masks (white is opaque).
//
//   make_game_art [output directory, default "data"]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Channels are meant to run from 0 to 1, but nothing enforces it until Byte clamps them on the way
// to the file.
struct Rgb {
    float r, g, b;
};

// t = 0 gives a and t = 1 gives b, channel by channel: 0.85 mixed towards 1 by 0.25 gives 0.8875.
// t is not clamped, so callers keep it between 0 and 1.
Rgb Mix(const Rgb& a, const Rgb& b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A picture being drawn: colours and coverage (the future mask), in floats.
class Canvas {
public:
    // The fill colours every pixel but leaves the coverage at zero, so the mask shows only what is
    // painted afterwards.
    Canvas(int w, int h, Rgb fill) : width(w), height(h), colour(size_t(w) * h, fill), cover(size_t(w) * h, 0.0f) {}

    // Paints a shape given by an inside test, with 4 x 4 samples a pixel for
    // smooth edges. The box bounds the pixels to look at.
    void Paint(const std::function<bool(float, float)>& inside, Rgb paint, int x0 = 0, int y0 = 0, int x1 = -1,
               int y1 = -1)
    {
        // A negative right or bottom edge, as in the defaults, stands for the edge of the canvas.
        if (x1 < 0)
            x1 = width;
        if (y1 < 0)
            y1 = height;
        // Clipping the box keeps the indexes below in range, so shapes may hang over the edge. x1
        // and y1 are exclusive.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                if (!hits)
                    continue;
                // The share of the 16 samples that hit is used as the paint's opacity: 8 hits give
                // 0.5, an even mix of old colour and paint.
                const float c = hits / 16.0f;
                const size_t i = size_t(y) * width + x;
                colour[i] = Mix(colour[i], paint, c);
                // The maximum, not the sum, keeps coverage within 1 where shapes overlap, and a
                // smaller shape painted on top cannot lower it.
                cover[i] = std::max(cover[i], c);
            }
    }

    void Circle(float cx, float cy, float r, Rgb paint)
    {
        // The box is a little larger than the circle because int cuts off fractions and the far
        // edge is exclusive: centre 44 and radius 11 span 33 to 55, and the box covers pixels 32
        // to 56.
        Paint([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, paint,
              int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2);
    }

    void RoundRect(float x0, float y0, float x1, float y1, float radius, Rgb paint)
    {
        Paint(
            [=](float x, float y) {
                if (x < x0 || x > x1 || y < y0 || y > y1)
                    return false;
                // dx and dy say how far the point lies beyond the rectangle shrunk by radius, and
                // are zero within its span. Both are positive only in the corners, where the test
                // becomes a circle. With x0 = y0 = 2 and radius 16, the point (4, 4) gives 14 and
                // 14; 392 exceeds 256, so it is outside.
                const float dx = std::max({x0 + radius - x, 0.0f, x - (x1 - radius)});
                const float dy = std::max({y0 + radius - y, 0.0f, y - (y1 - radius)});
                return dx * dx + dy * dy <= radius * radius;
            },
            paint, int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2);
    }

    // An ellipse of half-axes a and b turned by angle radians about its centre.
    void Ellipse(float cx, float cy, float a, float b, float angle, Rgb paint)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        // The longer half-axis bounds the ellipse at any angle, so the box need not follow the
        // turn.
        const float reach = std::max(a, b) + 2;
        Paint(
            [=](float x, float y) {
                // Turns the point back by angle into the ellipse's own axes and scales these to a
                // unit circle. As y grows downwards, a positive angle turns the shape clockwise on
                // the screen. Neither a nor b may be zero.
                const float u = ((x - cx) * c + (y - cy) * s) / a;
                const float v = (-(x - cx) * s + (y - cy) * c) / b;
                return u * u + v * v <= 1.0f;
            },
            paint, int(cx - reach), int(cy - reach), int(cx + reach), int(cy + reach));
    }

    int width, height;
    // Row by row, pixel (x, y) at y * width + x; cover uses the same index.
    std::vector<Rgb> colour;
    std::vector<float> cover;
};

// A 5 x 7 pixel font for the letters, digits and marks the pictures use.
const char* Glyph(char c)
{
    // Each string holds seven rows of five characters, top row first, with '#' for a set pixel.
    // Text indexes it without a length check, so a new glyph must have exactly 35 characters.
    // Characters not listed, such as F, J, Q, X, 0 or lower-case letters, come out blank just like
    // a space.
    switch (c) {
    case 'A': return " ### #   ##   #######   ##   ##   #";
    case 'B': return "#### #   ##   ##### #   ##   ##### ";
    case 'C': return " ### #   ##    #    #    #   # ### ";
    case 'D': return "#### #   ##   ##   ##   ##   ##### ";
    case 'E': return "######    #    #### #    #    #####";
    case 'G': return " ### #   ##    # ####   ##   # ####";
    case 'H': return "#   ##   ##   #######   ##   ##   #";
    case 'I': return " ###   #    #    #    #    #   ### ";
    case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
    case 'L': return "#    #    #    #    #    #    #####";
    case 'M': return "#   ### ### # ##   ##   ##   ##   #";
    case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O': return " ### #   ##   ##   ##   ##   # ### ";
    case 'P': return "#### #   ##   ##### #    #    #    ";
    case 'R': return "#### #   ##   ##### # #  #  # #   #";
    case 'S': return " #####    #     ###     #    ##### ";
    case 'T': return "#####  #    #    #    #    #    #  ";
    case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
    case 'V': return "#   ##   ##   ##   ##   # # #   #  ";
    case 'W': return "#   ##   ##   ##   ## # ### ###   #";
    case 'Y': return "#   ##   # # #   #    #    #    #  ";
    case 'Z': return "#####    #   #   #   #   #    #####";
    case '1': return "  #   ##  # #    #    #    #  #####";
    case '2': return " ### #   #    #   #   #   #   #####";
    case '3': return "#####   #   #   ###     ##   # ### ";
    case '4': return "   #   ##  # # #  # #####   #    # ";
    case '5': return "######    ####     #    ##   # ### ";
    case '6': return "  ##  #   #    #### #   ##   # ### ";
    case '!': return "  #    #    #    #    #         #  ";
    case ',': return "                 ##   ##   #   #   ";
    case '.': return "                          ##   ##  ";
    default: return "                                   ";
    }
}

// The advance is the glyph width plus one empty column between letters.
const int kGlyphW = 5, kGlyphH = 7, kAdvance = 6;

// The one subtracted is the gap after the last letter: "DICE" at scale 12 is (4 * 6 - 1) * 12 =
// 276 pixels wide. The text must not be empty, as the subtraction is unsigned.
int TextWidth(const std::string& text, float scale) { return int((text.size() * kAdvance - 1) * scale); }

// Writes text with its top-left corner at (x, y), each font pixel scale wide.
void Text(Canvas& canvas, const std::string& text, float x, float y, float scale, Rgb paint)
{
    for (size_t k = 0; k < text.size(); ++k) {
        const char* g = Glyph(text[k]);
        const float gx = x + k * kAdvance * scale;
        canvas.Paint(
            [=](float px, float py) {
                // floor is needed because the box starts left of and above the glyph: a sample at
                // -0.3 font pixels must give column -1, while a plain cast would give 0 and smear
                // the first column outwards.
                const int col = int(std::floor((px - gx) / scale)), row = int(std::floor((py - y) / scale));
                return col >= 0 && col < kGlyphW && row >= 0 && row < kGlyphH && g[row * kGlyphW + col] == '#';
            },
            paint, int(gx) - 1, int(y) - 1, int(gx + kGlyphW * scale) + 2, int(y + kGlyphH * scale) + 2);
    }
}

// Text centred on cx, with a dark shadow below right for legibility.
void CentredText(Canvas& canvas, const std::string& text, float cx, float y, float scale, Rgb paint)
{
    const float x = cx - TextWidth(text, scale) / 2.0f;
    // The shadow moves by a third of a font pixel but at least one screen pixel: 4 at scale 12, 1
    // at scale 3.
    const float drop = std::max(1.0f, scale / 3.0f);
    // The shadow goes first so that the letters cover it where the two overlap.
    Text(canvas, text, x + drop, y + drop, scale, {0.05f, 0.05f, 0.1f});
    Text(canvas, text, x, y, scale, paint);
}

// Clamps before scaling, so values beyond the range cannot wrap round in the cast. Rounding is to
// the nearest: 0.5 becomes 128.
unsigned char Byte(float v) { return (unsigned char)std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f); }

// data holds h rows of w * components bytes, packed without padding and top row first. The folder
// must already exist, since fopen does not create it.
bool WriteJpeg(const std::string& path, int w, int h, int components, const std::vector<unsigned char>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_game_art: cannot write %s\n", path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are derived from the colour space set above and include a quality of their own,
    // so jpeg_set_quality has to follow them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, hence the cast; compression only reads the row.
        // next_scanline is advanced by jpeg_write_scanlines, which moves the loop on.
        JSAMPROW row = const_cast<unsigned char*>(data.data()) + size_t(cinfo.next_scanline) * w * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the library's last buffered bytes to f, so it must come before fclose. The
    // library does not close the file itself.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    return true;
}

// Saves the colours alone and ignores coverage, so the black around a sprite is in the picture and
// it takes the mask to cut it away.
bool SavePicture(const std::string& dir, const std::string& name, const Canvas& c)
{
    std::vector<unsigned char> rgb;
    rgb.reserve(c.colour.size() * 3);
    for (const Rgb& p : c.colour) {
        rgb.push_back(Byte(p.r));
        rgb.push_back(Byte(p.g));
        rgb.push_back(Byte(p.b));
    }
    return WriteJpeg(dir + "/" + name + ".jpg", c.width, c.height, 3, rgb);
}

// Partly covered edge pixels become greys, half coverage giving 128, so the smooth edges from
// Paint survive in the mask.
bool SaveMask(const std::string& dir, const std::string& name, const Canvas& c)
{
    std::vector<unsigned char> grey;
    grey.reserve(c.cover.size());
    for (float v : c.cover)
        grey.push_back(Byte(v));
    return WriteJpeg(dir + "/" + name + ".jpg", c.width, c.height, 1, grey);
}

// ---- The scene behind the die: sky above the horizon, a tiled floor below.

const int kScreenW = 512, kScreenH = 450;
// Where the game's camera puts things: eye at (-2, -6, -16) looking along a
// view axis turned one radian about the vertical, 512 pixels per unit of
// depth ratio, horizon on row 128.
const float kHorizon = 128.0f, kFocal = 512.0f, kCentreX = 256.0f;

// Works backwards from a screen point to what is seen there: the sky by its row alone, the floor
// by finding where the line of sight meets it.
Rgb SceneAt(float x, float y)
{
    if (y < kHorizon) {
        const float t = y / kHorizon;
        return Mix({0.10f, 0.16f, 0.42f}, {0.55f, 0.70f, 0.95f}, t);
    }
    // The floor y = 0 lies 6 units below the eye: depth from the row.
    const float depth = 6.0f * kFocal / std::max(y - kHorizon, 0.01f);
    // Undoes the perspective. At y = 256 the depth is 6 * 512 / 128 = 24, so a point 256 pixels
    // right of the centre lies 12 units to the side. The 0.01 above avoids a division by zero
    // right on the horizon.
    const float vx = (x - kCentreX) * depth / kFocal;
    // The eye's offset is added before the turn about the vertical axis; in the other order the
    // tiles would land elsewhere.
    const float a = vx - 2.0f, c = depth - 16.0f;
    const float cy = std::cos(1.0f), sy = std::sin(1.0f);
    const float wx = cy * a - sy * c, wz = sy * a + cy * c;
    // Tiles are 2 x 2 units, and an odd sum of the tile numbers is dark. floor keeps the pattern
    // regular across zero: (-1, 1) gives -1 + 0, which is odd, while (1, 1) gives 0.
    const bool dark = (int(std::floor(wx / 2.0f)) + int(std::floor(wz / 2.0f))) & 1;
    const Rgb tile = dark ? Rgb{0.20f, 0.42f, 0.24f} : Rgb{0.32f, 0.58f, 0.34f};
    // Fade the far tiles into haze near the horizon.
    const float haze = std::min(1.0f, 40.0f / depth);
    // haze is the share of the tile colour that remains: all of it up to depth 40, half at depth
    // 80, and almost none at the horizon.
    return Mix({0.55f, 0.70f, 0.80f}, tile, haze);
}

Canvas Scene()
{
    Canvas c(kScreenW, kScreenH, {0, 0, 0});
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            // Averages a 4 x 4 grid of samples, which smooths the tile edges and blends distant
            // tiles that are smaller than a pixel. The colours are stored directly, not through
            // Paint, so a scene has no coverage of its own.
            Rgb sum{0, 0, 0};
            for (int s = 0; s < 16; ++s) {
                const Rgb p = SceneAt(x + (s % 4 + 0.5f) / 4.0f, y + (s / 4 + 0.5f) / 4.0f);
                sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            }
            c.colour[size_t(y) * kScreenW + x] = {sum.r / 16, sum.g / 16, sum.b / 16};
        }
    return c;
}

Canvas Background()
{
    Canvas c = Scene();
    CentredText(c, "THROW THE DIE", kScreenW / 2.0f, 24, 3, {1.0f, 0.95f, 0.7f});
    return c;
}

Canvas Title()
{
    Canvas c = Scene();
    // The second, smaller panel leaves 8 pixels of this one showing as a frame.
    c.RoundRect(56, 70, 456, 250, 24, {0.08f, 0.08f, 0.2f});
    c.RoundRect(64, 78, 448, 242, 18, {0.85f, 0.2f, 0.2f});
    CentredText(c, "DICE", kScreenW / 2.0f, 96, 12, {1.0f, 1.0f, 1.0f});
    CentredText(c, "THE TILTED DIE GAME", kScreenW / 2.0f, 196, 3, {1.0f, 0.9f, 0.5f});
    // The 30 letters need 447 pixels at scale 2.5. At scale 3 they would need 537 and run off the
    // 512-pixel picture.
    CentredText(c, "HOLD ANY KEY, RELEASE TO THROW", kScreenW / 2.0f, 300, 2.5f, {1.0f, 1.0f, 1.0f});
    CentredText(c, "LAND IT TILTED TO WIN", kScreenW / 2.0f, 330, 2.5f, {1.0f, 1.0f, 1.0f});
    return c;
}

// ---- Face pictures: a coloured tile with a large number and its pips.

Canvas Face(int number)
{
    static const Rgb kColours[6] = {{0.85f, 0.15f, 0.15f}, {0.95f, 0.6f, 0.1f}, {0.9f, 0.85f, 0.15f},
                                    {0.2f, 0.7f, 0.3f},    {0.2f, 0.45f, 0.9f}, {0.6f, 0.25f, 0.8f}};
    // number must be from 1 to 6, as it indexes both this table and the pip positions unchecked.
    const Rgb base = kColours[number - 1];
    Canvas c(256, 256, {0.95f, 0.95f, 0.92f});
    c.RoundRect(10, 10, 246, 246, 28, base);
    c.RoundRect(22, 22, 234, 234, 20, Mix(base, {1, 1, 1}, 0.25f));
    CentredText(c, std::to_string(number), 128, 58, 20, {1, 1, 1});
    // Pips in the corners count the number too.
    const float near = 44, far = 212;
    // The order makes every count look balanced: two pips on a diagonal, four in the corners, then
    // the middle of each side. All stay in the outer columns, clear of the digit, which spans 78
    // to 178.
    const float spots[6][2] = {{near, near}, {far, far}, {far, near}, {near, far}, {near, 128}, {far, 128}};
    for (int k = 0; k < number; ++k)
        c.Circle(spots[k][0], spots[k][1], 11, {0.1f, 0.1f, 0.15f});
    return c;
}

// ---- Sprites with masks.

Canvas Hand()
{
    Canvas c(160, 160, {0, 0, 0});
    const Rgb edge{0.45f, 0.25f, 0.15f}, skin{0.96f, 0.76f, 0.6f};
    // An open palm seen from the back, fingers up, thumb to the left.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass draws every part grown by 4 pixels in the edge colour, the second at its
        // true size in skin. Outlining part by part instead would leave lines where fingers and
        // palm meet.
        const float g = pass == 0 ? 4.0f : 0.0f;
        const Rgb paint = pass == 0 ? edge : skin;
        c.RoundRect(40 - g, 70 - g, 126 + g, 150 + g, 24 + g, paint);
        // Left, top and right of each finger. They all reach down to row 100, well into the palm
        // that starts at row 70, so their lower ends disappear.
        const float fingers[4][3] = {{44, 22, 62}, {66, 10, 84}, {88, 14, 106}, {110, 30, 126}};
        for (const auto& f : fingers)
            c.RoundRect(f[0] - g, f[1] - g, f[2] + g, 100 + g, 9 + g, paint);
        c.Ellipse(34, 104, 30 + g, 11 + g, -0.8f, paint);
    }
    return c;
}

// The frame is 6 pixels wide. The 2-pixel margin and the corners outside it stay uncovered, so the
// mask is black there.
Canvas Banner(int w, int h, Rgb frame, Rgb inside)
{
    Canvas c(w, h, {0, 0, 0});
    c.RoundRect(2, 2, w - 2.0f, h - 2.0f, 16, frame);
    c.RoundRect(8, 8, w - 8.0f, h - 8.0f, 11, inside);
    return c;
}

Canvas Control()
{
    Canvas c = Banner(320, 84, {1, 1, 1}, {0.15f, 0.2f, 0.45f});
    CentredText(c, "HOLD ANY KEY,", 160, 16, 3, {1, 1, 1});
    CentredText(c, "RELEASE TO THROW", 160, 46, 3, {1.0f, 0.9f, 0.4f});
    return c;
}

// The inner panel is w - 16 = 304 pixels wide. Eight letters at scale 6 take 282 and fit; nine
// would take 318.
Canvas Result(const std::string& text, Rgb inside)
{
    Canvas c = Banner(320, 96, {1, 1, 1}, inside);
    CentredText(c, text, 160, 27, 6, {1, 1, 1});
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data";
    bool ok = true;
    // Files are numbered from 0 while faces count from 1, so 0.jpg shows the one. The call stands
    // before && ok so that it runs even after an earlier failure.
    for (int i = 0; i < 6; ++i)
        ok = SavePicture(dir, std::to_string(i), Face(i + 1)) && ok;
    ok = SavePicture(dir, "titre", Title()) && ok;
    ok = SavePicture(dir, "fond", Background()) && ok;
    const Canvas hand = Hand(), control = Control();
    const Canvas win = Result("YOU WIN!", {0.1f, 0.55f, 0.2f}), lose = Result("YOU LOSE", {0.7f, 0.1f, 0.1f});
    // A mask is written only once its picture has been saved, but a failure here does not stop the
    // pairs that follow.
    ok = SavePicture(dir, "hand", hand) && SaveMask(dir, "handm", hand) && ok;
    ok = SavePicture(dir, "commande", control) && SaveMask(dir, "commandem", control) && ok;
    ok = SavePicture(dir, "win", win) && SaveMask(dir, "winm", win) && ok;
    ok = SavePicture(dir, "loose", lose) && SaveMask(dir, "loosem", lose) && ok;
    return ok ? 0 : 1;
}
