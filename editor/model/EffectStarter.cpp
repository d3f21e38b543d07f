/*
 * Makes a new effect's source file in three steps that share no state: a free name under the
 * document's folder, the text of a working example, and the write to disk. The name comes back
 * relative to the document's folder, while the write takes a full path, so the two have to be
 * joined in between. The write takes its text from the same generator and passes it the bare file
 * name for the first line.
 */
#include "EffectStarter.h"

#include "DocumentFile.h"
#include "FilePaths.h"

std::string EffectStarterSource(const std::string& fileName)
{
    // The raw string runs to the first parenthesis followed by a double quote, so that pair can't
    // appear inside the example. Its text goes to the maker's file as it stands and has to compile
    // there against OmzEffect.h. In it, the period is rounded up: a width of 641 with 8 bands
    // gives 648 / 8 = 81, and a frame narrower than its band count still gets 1, never a division
    // by zero.
    return "// " + fileName + R"(: an effect of this demo's own. Save this file while
// the editor runs and the new code replaces the old at the same beat; if it
// does not compile, the Problems panel shows why and the last good code
// keeps drawing. The header's comments (OmzEffect.h) tell everything an
// effect may use.
//
// This one draws from nothing: a moving pattern of diagonal bands over a
// picture tiled across the frame.
#include "OmzEffect.h"

// The parameters, in the order the inspector lists them. Each one is
// animated with keys like any property and stored in the document under
// its name: rename one here and its keys wait in the document, listed as
// unused, until the name comes back.
static const OmzEffectParam kParams[] = {
    OMZ_PARAM_FLOAT("Speed", 1.0, 0.0, 8.0), // default, minimum, maximum
    OMZ_PARAM_INT("Bands", 8, 1, 64),
    OMZ_PARAM_IMAGE("Picture"), // the name of a picture resource
};
enum { SPEED, BANDS, PICTURE }; // frame.values[i] is parameter i

// Called once per frame: loop over the pixels here, with no allocation.
static void Draw(void*, const OmzEffectFrame& frame)
{
    // Whole numbers per frame keep the inner loop to integer arithmetic.
    const int shift = int(frame.beat * frame.values[SPEED].f * 64.0f);
    const int bands = frame.values[BANDS].i > 0 ? frame.values[BANDS].i : 1;
    const int period = (frame.width + bands - 1) / bands;
    const OmzEffectImage& picture = frame.values[PICTURE].image;
    uint32_t* out = frame.out->pixels; // 0xAARRGGBB, row by row
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int band = (x + y + shift) / period;
            const uint32_t level = uint32_t(((x + y + shift) % period) * 255 / period);
            uint32_t colour = (band & 1) ? (level << 16 | 0x40 << 8 | (255 - level))
                                         : ((255 - level) << 8 | level);
            if (picture.pixels) {
                // Half the bands, half the picture.
                const uint32_t p = picture.pixels[(y % picture.height) * picture.width + x % picture.width];
                colour = ((colour >> 1) & 0x7f7f7f) + ((p >> 1) & 0x7f7f7f);
            }
            out[y * frame.width + x] = colour;
        }
    }
}

// How it draws (over the picture so far), its parameters, then create,
// destroy and reset (none: this effect keeps no state) and draw.
OMZ_EFFECT(OMZ_EFFECT_DRAWS, kParams, nullptr, nullptr, nullptr, Draw);
)";
}

std::string EffectStarterName(const std::string& documentFolder)
{
    std::string name = "effects/effect.cpp";
    // Each turn tests the name from the turn before, then builds the next, which is why n starts
    // at 2. With effect.cpp taken and effect2.cpp free, the first turn sets effect2.cpp and the
    // second test ends the loop. The upper bound keeps the search finite.
    for (int n = 2; n < 10000 && PathExists(JoinPath(documentFolder, name)); ++n)
        name = "effects/effect" + std::to_string(n) + ".cpp";
    return name;
}

bool WriteEffectStarter(const std::string& path, bool& exists, std::string& error)
{
    exists = PathExists(path);
    // Success without a write: the caller tells it from a new file by exists alone, and error is
    // left untouched.
    if (exists)
        return true;
    if (!MakeFolders(FolderOf(path), error))
        return false;
    // Only the part after the last slash heads the text, so "/d/effects/effect2.cpp" starts with
    // "// effect2.cpp:".
    const size_t cut = path.find_last_of('/');
    return EditorWriteFileAtomically(path, EffectStarterSource(cut == std::string::npos ? path : path.substr(cut + 1)),
                                     false, error);
}
