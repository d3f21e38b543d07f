/*
 * Packs a demo into one HTML page that holds its document, its files, its music and the runtime
 * that plays them. ExportWebPage checks the destination and the browser build first, then has a
 * runtime linked if the demo has effects of its own. It turns the document and each file the demo
 * names into a base64 entry of a JSON list: music as FLAC, pictures as plain pixels, the rest
 * unchanged, with gzip on all but the music. The list and the scripts then fill the placeholders
 * of the page template. The report counts bytes as they stand in the page, after base64.
 */
#include "WebExport.h"

#include "DemoSession.h"
#include "EffectRoom.h"
#include "WebEffects.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "anim/OmzPropString.h"
#include "layers/OmzLayer.h"
#include "platform/AudioStream.h"
#include "resources/OmzResource.h"
#include "surface/OmzSurface.h"

#include <sndfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

bool ReadWhole(const fs::path& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadText(const fs::path& path, std::string& out)
{
    Bytes bytes;
    if (!ReadWhole(path, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

Bytes Gzip(const Bytes& in)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); // 15 + 16: a gzip wrapper
    // deflateBound gives the largest size the output can reach, so one deflate call with Z_FINISH
    // can take the whole input. total_out then cuts the buffer to what was written.
    Bytes out(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Three bytes become four characters of six bits each: "Man" gives "TWFu".
std::string Base64(const Bytes& in)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. Missing bits count as zero and = fills the group: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (i < in.size()) {
        const uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Text safe inside a JSON string inside a <script> element.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // A "<" is escaped because the HTML parser would end the script element at "</script>" even
    // inside a string; JSON reads the escape back as "<". The test for control characters casts to
    // unsigned char, since UTF-8 bytes are negative where char is signed and would otherwise be
    // escaped too.
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '<')
            out += "\\u003c";
        else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else
            out += c;
    }
    return out + "\"";
}

// Lowest byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22 11.
void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A JPEG or PNG picture decoded by the native loader, as web/platform's
// readers expect it (RGB for a JPEG; for a PNG whether it has alpha and the
// whole pixel, alpha included); false when the file is no picture those
// loaders take.
bool DecodedPicture(const fs::path& path, const Bytes& file, Bytes& out)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The kind is told by the file's first bytes, not by its name. The size is tested first so
    // that a short file is not read past its end.
    const bool png = file.size() >= 8 && std::equal(kPng, kPng + 8, file.begin());
    const bool jpeg = file.size() >= 3 && file[0] == 0xff && file[1] == 0xd8 && file[2] == 0xff;
    if (!png && !jpeg)
        return false;
    OMZ_Surface surface;
    const std::string name = path.string();
    bool alpha = false;
    // The loaders return 0 on success. A picture that fails here is not an error for the export:
    // the caller then packs the file's own bytes.
    if ((png ? surface.LoadPNG(name.c_str(), &alpha) : surface.LoadJPEG(name.c_str())) != 0 ||
        surface.PixelCount() == 0)
        return false;
    // The header is this mark, width and height, and for a PNG the alpha flag: 16 bytes for a
    // JPEG, 20 for a PNG. A 2 x 2 picture thus takes 16 + 12 = 28 or 20 + 16 = 36 bytes.
    const std::string magic = png ? "OMZPNG32" : "OMZRGB24";
    out.assign(magic.begin(), magic.end());
    PutU32(out, uint32_t(surface.width));
    PutU32(out, uint32_t(surface.height));
    if (png)
        PutU32(out, alpha ? 1u : 0u);
    out.reserve(out.size() + size_t(surface.PixelCount()) * (png ? 4 : 3));
    for (int i = 0; i < surface.PixelCount(); ++i) {
        const uint32_t p = surface.pixels[i];
        if (png) {
            // The low byte goes first, so a PNG pixel is stored as blue, green, red, alpha, while
            // the JPEG branch below writes red first.
            PutU32(out, p);
            continue;
        }
        out.push_back(static_cast<unsigned char>(p >> 16));
        out.push_back(static_cast<unsigned char>(p >> 8));
        out.push_back(static_cast<unsigned char>(p));
    }
    return true;
}

// libsndfile's file operations on a growing byte vector.
struct MemoryFile {
    Bytes bytes;
    // The position shared by reading and writing. Seek may put it past the end of bytes.
    sf_count_t at = 0;

    // self is the MemoryFile passed as the last argument of sf_open_virtual.
    static sf_count_t Length(void* self) { return sf_count_t(static_cast<MemoryFile*>(self)->bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self)
    {
        MemoryFile& file = *static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? Length(self) : 0;
        // A place before the start is refused and the position stays where it was.
        if (base + offset < 0)
            return -1;
        return file.at = base + offset;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self)
    {
        MemoryFile& file = *static_cast<MemoryFile*>(self);
        // With the position past the end the difference is negative; the max turns that into 0
        // bytes read.
        const sf_count_t got = std::max<sf_count_t>(0, std::min(count, Length(self) - file.at));
        if (got > 0)
            std::copy_n(file.bytes.data() + file.at, size_t(got), static_cast<unsigned char*>(out));
        file.at += got;
        return got;
    }
    static sf_count_t Write(const void* in, sf_count_t count, void* self)
    {
        MemoryFile& file = *static_cast<MemoryFile*>(self);
        // Grows only when the write passes the end, so going back to rewrite a header keeps what
        // follows: 4 bytes at 0 leave a file of 100 bytes at 100, while 10 bytes at 95 make it
        // 105.
        if (size_t(file.at + count) > file.bytes.size())
            file.bytes.resize(size_t(file.at + count));
        std::copy_n(static_cast<const unsigned char*>(in), size_t(count), file.bytes.data() + file.at);
        file.at += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return static_cast<MemoryFile*>(self)->at; }
};

// The music stream as the native decoder gives it (the page's kernel
// applies "Music offset" itself, as the native one does), from its start to
// the demo's own end when that comes first, else whole, as 16-bit stereo
// FLAC. What follows a demo's end is never heard: the page leaves it out.
bool MusicFlac(DemoSession& session, const std::string& name, Bytes& out, std::string& error)
{
    OMZ_AudioStream* stream = session.Demo().GetMusic()->GetStream();
    if (!stream) {
        error = name + ": the music does not decode, so the page cannot hold it: check the file";
        return false;
    }
    const OMZ_AudioPcm& pcm = stream->GetPcm();
    int64_t frames = pcm.Frames();
    if (DemoSession::EndByOf(session.Demo()) == DemoSession::EndBy::Own) {
        // Beats become seconds at 60 / BPM, and the offset turns time since beat 0 into a place in
        // the stream. An end at beat 240 with 120 BPM and an offset of 2 seconds gives 120 + 2 =
        // 122 seconds.
        const double seconds = session.Demo().GetMusic()->GetOffsetSeconds() + session.EndBeat() * 60.0 / session.Bpm();
        // The clamp covers a demo that outlasts its music, which takes the whole stream, and a
        // negative offset that would put the end before the start.
        frames = std::clamp<int64_t>(int64_t(std::llround(seconds * OMZ_AudioPcm::kRate)), 0, frames);
    }
    SF_VIRTUAL_IO io = {MemoryFile::Length, MemoryFile::Seek, MemoryFile::Read, MemoryFile::Write, MemoryFile::Tell};
    MemoryFile file;
    SF_INFO info = {};
    info.samplerate = OMZ_AudioPcm::kRate;
    info.channels = OMZ_AudioPcm::kChannels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    // For writing, libsndfile takes the format from info. file must outlive the handle, as the
    // callbacks work on it until sf_close.
    SNDFILE* flac = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!flac) {
        error = name + ": cannot encode the music for the page: " + sf_strerror(nullptr);
        return false;
    }
    double level = 1.0; // the smallest file; it decodes as fast
    // The level has to be set before the first sample is written.
    sf_command(flac, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    const int16_t* samples = pcm.samples.data();
    // sf_write_short counts single samples, not frames: 1000 stereo frames are 2000.
    const sf_count_t count = sf_count_t(frames) * OMZ_AudioPcm::kChannels;
    const bool wrote = sf_write_short(flac, samples, count) == count;
    // Fetched before sf_close, which frees the handle the error belongs to.
    const std::string why = sf_error(flac) != SF_ERR_NO_ERROR ? sf_strerror(flac) : "the encoder took only part of it";
    // Closing writes out what the encoder still holds, so it can fail by itself, and file.bytes is
    // complete only after it.
    if (sf_close(flac) != 0 || !wrote) {
        error = name + ": cannot encode the music for the page: " + why;
        return false;
    }
    out = std::move(file.bytes);
    return true;
}

// Every file the document names: the string properties of its layers,
// resources and music that name a file beside it.
std::set<std::string> NamedFiles(COmzDemo& demo, const fs::path& folder)
{
    // A set, so a file named by several layers is packed once, and the order in the page does not
    // depend on the order of the layers.
    std::set<std::string> names;
    auto collect = [&](const COmzModifiable* object) {
        for (const COmzPropBase* property : object->GetProperties()) {
            // Only string properties can hold a file name. Other text, such as a caption, drops
            // out below because no file of that name exists.
            const auto* text = dynamic_cast<const COmzPropString*>(property);
            if (!text || text->GetValue().empty())
                continue;
            std::error_code failure;
            const fs::path file = folder / text->GetValue();
            // The normal form makes "./a.png" and "a.png" one entry, and lets ExportWebPage find
            // the music by comparing names.
            if (fs::is_regular_file(file, failure))
                names.insert(fs::path(text->GetValue()).lexically_normal().generic_string());
        }
    };
    for (const COmzLayer* layer : demo.GetLayers())
        collect(layer);
    for (const COmzResource* resource : demo.GetResources())
        collect(resource);
    collect(demo.GetMusic());
    return names;
}

// Replaces the first occurrence only; a text without the key comes back unchanged.
std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
    return text;
}

} // namespace

bool ExportWebPage(DemoSession& session, const std::string& htmlPath, WebExportReport& report, std::string& error)
{
    report = WebExportReport();
    // The page is written last, after the music is encoded: a place it
    // cannot go is said before that work.
    const fs::path pageFolder = fs::absolute(fs::path(htmlPath)).parent_path();
    std::error_code missing;
    if (!fs::is_directory(pageFolder, missing)) {
        error = htmlPath + ": the folder " + pageFolder.string() + " does not exist: make it or write the page elsewhere";
        return false;
    }
    // The folder's permission is what counts: the partial file is made in it and then renamed
    // there.
    if (access(pageFolder.c_str(), W_OK) != 0) {
        error = htmlPath + ": the folder " + pageFolder.string() + " may not be written: write the page elsewhere";
        return false;
    }
    const fs::path runtime = WebRuntimeDir();
    if (runtime.empty()) {
        error = "this player has no browser build: export for the browser from a built project "
                "(scripts/build-web), or set OMZ_WEB_RUNTIME_DIR";
        return false;
    }
    std::string page, script, kernel;
    // The standard omzweb.js must be there even for a demo with effects, whose own runtime
    // replaces it below.
    if (!ReadText(runtime / "page.html", page) || !ReadText(runtime / "page.js", script) ||
        !ReadText(runtime / "omzweb.js", kernel)) {
        error = "the browser build is missing from " + runtime.string() + ": build it with scripts/build-web";
        return false;
    }
    const fs::path document = fs::absolute(session.Path());
    const fs::path folder = document.parent_path();
    const std::vector<std::string> effectFiles = EffectRoom::EffectFiles(session.Demo());
    if (!effectFiles.empty()) {
        WebEffectsRequest request;
        request.runtimeDir = runtime.string();
        request.documentFolder = folder.string();
        request.files = effectFiles;
        request.includeDir = EffectKernelIncludeDir();
        request.cacheDir = DefaultWebEffectsCacheDir();
        WebEffectsResult built;
        if (!BuildWebEffects(request, built, error))
            return false;
        kernel = std::move(built.script);
        report.notes = std::move(built.notes);
        report.effectCompiles = built.compiles;
    }
    const std::string music = session.Demo().GetMusic()->GetFilenameProp()->GetValue();
    // Brought to the same form as the names from NamedFiles. Without music it is empty and matches
    // none of them, since NamedFiles skips empty values.
    const std::string musicName = fs::path(music).lexically_normal().generic_string();

    // Each file says how it is packed: "gzip", or "none" for the music
    // (already compressed).
    std::string files;
    auto add = [&](const std::string& name, const Bytes& bytes, size_t& part, bool gzip) {
        const std::string packed = Base64(gzip ? Gzip(bytes) : bytes);
        // Counts the base64 text, not the file, so that the parts can be taken off the page's size
        // at the end.
        part += packed.size();
        // The packed text needs no JsonString: base64 has no quote, backslash or "<".
        files += std::string(files.empty() ? "" : ",\n") + "{\"path\":" + JsonString(name) +
                 ",\"packing\":\"" + (gzip ? "gzip" : "none") + "\",\"base64\":\"" + packed + "\"}";
    };
    Bytes bytes;
    // The document goes in as its bytes on disk, not as written out again from the session.
    if (!ReadWhole(document, bytes)) {
        error = document.string() + ": cannot read the document";
        return false;
    }
    add(document.filename().string(), bytes, report.documentBytes, true);
    bool hasMusic = false;
    for (const std::string& name : NamedFiles(session.Demo(), folder)) {
        // The original music file is not read here: MusicFlac encodes the decoded stream into
        // bytes. When the music's file is absent, NamedFiles does not list it and hasMusic stays
        // false.
        if (name == musicName) {
            if (!MusicFlac(session, (folder / name).string(), bytes, error))
                return false;
            add(name, bytes, report.musicBytes, false);
            hasMusic = true;
        } else if (!ReadWhole(folder / name, bytes)) {
            error = (folder / name).string() + ": cannot read this file of the demo";
            return false;
        } else if (Bytes pixels; DecodedPicture(folder / name, bytes, pixels)) {
            // The pixels replace the original file under its own name, so the document's
            // references still hold.
            add(name, pixels, report.pictureBytes, true);
        } else {
            // What DecodedPicture does not take goes in unchanged and is counted with the
            // document.
            add(name, bytes, report.documentBytes, true);
        }
    }

    const std::string title = document.stem().string();
    // The music names its file and its frame rate (the page decodes and
    // plays it at that rate); null without music.
    const std::string musicData = hasMusic ? "{\"path\":" + JsonString(musicName) + ",\"rate\":" +
                                                 std::to_string(OMZ_AudioPcm::kRate) + "}"
                                           : "null";
    const std::string data = "{\"document\":" + JsonString(document.filename().string()) +
                             ",\"music\":" + musicData + ",\"files\":[\n" + files + "]}";
    // Replace fills one place per call, so two calls serve two places for the title.
    std::string html = Replace(Replace(page, "@TITLE@", title), "@TITLE@", title);
    // Each search starts at the top and also covers text already put in. Base64 has no "@", so
    // packed files cannot be taken for a later placeholder.
    html = Replace(Replace(Replace(html, "@DATA@", data), "@RUNTIME@", kernel), "@PAGE@", script);
    // Written beside and renamed over: a page that was there stays whole
    // until the new one is.
    const std::string partial = htmlPath + ".partial";
    std::ofstream out(partial, std::ios::binary);
    out << html;
    // Closed before the test, so that a failure to write the last buffered part also stops the
    // rename.
    out.close();
    std::error_code failure;
    if (out)
        fs::rename(partial, htmlPath, failure);
    if (!out || failure) {
        fs::remove(partial, failure);
        error = htmlPath + ": cannot write the page (check the folder exists and may be written)";
        return false;
    }
    report.totalBytes = html.size();
    // What is not a packed file counts as runtime: the template, both scripts and the JSON around
    // the entries. A page of 1000 bytes with parts of 300, 200 and 400 leaves 100.
    report.runtimeBytes = html.size() - report.documentBytes - report.pictureBytes - report.musicBytes;
    return true;
}
