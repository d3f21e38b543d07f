#include "EditorFonts.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include <imgui.h>

#include "UiProbe.h"

namespace {
constexpr float kSize = 13.0f; // the built-in font's

bool IsFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFontFile(const std::string& path)
{
    for (const char* ending : {".ttf", ".ttc", ".otf", ".TTF", ".TTC", ".OTF"}) {
        const std::string e(ending);
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return IsFile(path);
    }
    return false;
}

// The first font file fontconfig lists for the pattern ("file: style" lines
// with format "%{file}\n"); empty without fontconfig's tools or a match.
std::string AskFontconfig(const char* command)
{
    std::string found;
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return found;
    char line[1024];
    while (found.empty() && std::fgets(line, sizeof line, pipe)) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        if (IsFontFile(path))
            found = path;
    }
    pclose(pipe);
    return found;
}

std::string FindFont(std::initializer_list<const char*> known, const char* fontconfig)
{
    for (const char* path : known)
        if (IsFontFile(path))
            return path;
    return AskFontconfig(fontconfig);
}

// Latin beyond Latin-1, Greek, Cyrillic, punctuation (dashes, quotes, the
// ellipsis), currency, letter-like symbols, arrows, maths and shapes.
const ImWchar kWestern[] = {0x0100, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x1E00, 0x1EFF, 0x2000, 0x206F,
                            0x20A0, 0x20CF, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x25A0, 0x25FF, 0};

void Merge(const std::string& path, const ImWchar* ranges, int oversample)
{
    ImFontConfig config;
    config.MergeMode = true;
    config.PixelSnapH = true;
    config.OversampleH = oversample;
    config.OversampleV = 1;
    ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), kSize, &config, ranges);
}
} // namespace

void EditorFonts::Load()
{
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.AddFontDefault();
    const std::string western =
        FindFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"},
                 "fc-match -f '%{file}\\n' 'DejaVu Sans' 2>/dev/null");
    if (!western.empty())
        Merge(western, kWestern, 2);
    // The kana, the common Japanese and simplified Chinese ideographs and
    // the full-width forms: about 5000 glyphs, one atlas of a few MB.
    const std::string cjk = FindFont({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                      "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
                                      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                      "/usr/share/fonts/truetype/arphic/uming.ttc"},
                                     "fc-list ':charset=7d42 3042' file 2>/dev/null | sed 's/: *$//'");
    if (!cjk.empty()) {
        static ImVector<ImWchar> ranges; // read by the atlas when it is built
        ImFontGlyphRangesBuilder builder;
        builder.AddRanges(atlas.GetGlyphRangesJapanese());
        builder.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
        builder.BuildRanges(&ranges);
        Merge(cjk, ranges.Data, 1);
    }
}

void EditorFonts::Probe()
{
    if (!UiProbe::Enabled())
        return;
    // An em dash, a Cyrillic letter, a kanji and a kana: 1 where the font
    // draws them, 0 where they would show as "?".
    const ImFont* font = ImGui::GetFont();
    auto has = [&](ImWchar c) { return font && font->FindGlyphNoFallback(c) ? 1.0f : 0.0f; };
    UiProbe::Rect("font:glyphs", has(0x2014), has(0x0416), has(0x7D42), has(0x308F));
}
