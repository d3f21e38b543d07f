/*
 * Converts sync projects to and from XML text, and packs one track's keys into a compact binary
 * block. Reading runs top down: the project reader parses the document, hands each track element
 * to a helper that checks its keys, and stops at the first fault with a one-line message giving
 * line and column. Writing builds the XML tree in memory and refuses keys whose value or
 * interpolation the reader would reject. Nothing is shared between calls; the source text is
 * passed along only so that byte offsets can be turned into positions.
 */
#include "SyncTrackFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

// The layout is a 4-byte key count, then 9 bytes per key: row (4), value (4), interpolation (1).
// Two keys thus give 4 + 2 * 9 = 22 bytes, and an empty track gives just the zero count. Numbers
// keep the machine's own byte order, and keys go out in the order the track holds them.
std::vector<uint8_t> SyncTrackFileBytes(const SyncTrack& track)
{
    std::vector<uint8_t> out;
    out.reserve(4 + track.keys.size() * 9);
    auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    const uint32_t count = uint32_t(track.keys.size());
    put(&count, 4);
    // Fields are copied one by one because copying a whole SyncKey could bring in padding bytes
    // and break the 9-byte stride.
    for (const SyncKey& key : track.keys) {
        put(&key.row, 4);
        put(&key.value, 4);
        const uint8_t interpolation = uint8_t(key.interpolation);
        put(&interpolation, 1);
    }
    return out;
}

namespace {

// "line L, column C" of a byte offset into text; columns count bytes.
std::string Where(const std::string& text, ptrdiff_t offset)
{
    // pugixml reports a negative offset when it has no position for a node.
    if (offset < 0)
        return "somewhere";
    // Clamped so that an offset past the end cannot make the loop read outside the text.
    const size_t end = std::min(size_t(offset), text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n')
            ++line, lineStart = i + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1);
}

// Where an element starts: pugixml gives the offset of its name, after '<'.
std::string Where(const std::string& text, pugi::xml_node element)
{
    const ptrdiff_t offset = element.offset_debug();
    // Steps back onto the '<'. Offsets of 0 or less pass through unchanged, so 0 does not turn
    // into the "unknown" value -1.
    return Where(text, offset > 0 ? offset - 1 : offset);
}

bool ParseRow(const char* s, uint32_t& row)
{
    const char* end = s + std::strlen(s);
    if (s == end)
        return false;
    // from_chars takes no leading space or sign for an unsigned number, and 4294967296 fails as
    // out of range. The check on r.ptr refuses trailing text: "12x" stops at the x. Since row may
    // already hold 12 by then, use it only when the result is true.
    const auto r = std::from_chars(s, end, row);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseValue(const char* s, float& value)
{
    const char* end = s + std::strlen(s);
    if (s == end)
        return false;
    const auto r = std::from_chars(s, end, value);
    // from_chars accepts "inf" and "nan" as floats, so isfinite has to turn them away. Parsing
    // ignores the locale: the decimal separator is always a point.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// A required whole-number attribute; false with error set when it is
// missing or not a row.
bool ReadRowAttribute(const std::string& text, pugi::xml_node node, const char* name, uint32_t& row,
                      std::string& error)
{
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr) {
        error = Where(text, node) + ": <" + node.name() + "> has no " + name + " attribute";
        return false;
    }
    if (!ParseRow(attr.value(), row)) {
        error = Where(text, node) + ": " + node.name() + " " + name + " \"" + attr.value() +
                "\" is not a whole number from 0 to 4294967295";
        return false;
    }
    return true;
}

bool ReadTrack(const std::string& text, pugi::xml_node node, SyncTrack& track, std::string& error)
{
    // A missing attribute reads as an empty string, so it is refused just like an empty name.
    track.name = node.attribute("name").value();
    if (track.name.empty()) {
        error = Where(text, node) + ": <track> has no name";
        return false;
    }
    for (pugi::xml_node k = node.child("key"); k; k = k.next_sibling("key")) {
        SyncKey key;
        if (!ReadRowAttribute(text, k, "row", key.row, error))
            return false;
        const pugi::xml_attribute value = k.attribute("value");
        // A missing value attribute also ends here, as an empty string that does not parse.
        if (!ParseValue(value.value(), key.value)) {
            error = Where(text, k) + ": key value \"" + value.value() +
                    "\" is not a finite number (track \"" + track.name + "\")";
            return false;
        }
        const pugi::xml_attribute ease = k.attribute("interpolation");
        // Interpolation may be left out and then means step. One that is present must be exactly
        // one digit, so "", "01" and "10" are all refused; testing the size first keeps e[0]
        // meaningful.
        const std::string e = ease ? ease.value() : "0";
        if (e.size() != 1 || e[0] < '0' || e[0] > '3') {
            error = Where(text, k) + ": key interpolation \"" + e +
                    "\" is not 0 (step), 1 (linear), 2 (smooth) or 3 (ramp)";
            return false;
        }
        key.interpolation = SyncInterpolation(e[0] - '0');
        track.keys.push_back(key);
    }
    // Keys may stand in the file in any order. Sorting also brings equal rows together, which the
    // neighbour check below relies on: rows 8, 0, 8 become 0, 8, 8 and are refused.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; });
    for (size_t i = 1; i < track.keys.size(); ++i)
        if (track.keys[i].row == track.keys[i - 1].row) {
            error = Where(text, node) + ": track \"" + track.name + "\" has two keys on row " +
                    std::to_string(track.keys[i].row);
            return false;
        }
    return true;
}

}  // namespace

// On failure project is left empty, not holding its former contents, and error is set. Everything
// is gathered in a local result and moved over only once the whole document has passed.
bool SyncReadRocket(const std::string& text, SyncProject& project, std::string& error)
{
    project = SyncProject();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = Where(text, parsed.offset) + ": " + parsed.description();
        return false;
    }
    const pugi::xml_node sync = doc.document_element();
    if (std::strcmp(sync.name(), "sync") != 0) {
        error = Where(text, sync) + ": the root element is <" + sync.name() + ">, not <sync>";
        return false;
    }
    SyncProject result;
    // The rows attribute is optional: without it the SyncProject default stays, but one that is
    // present must parse.
    if (sync.attribute("rows") && !ReadRowAttribute(text, sync, "rows", result.rows, error))
        return false;
    // A missing tracks element gives a null node, so the loop does not run and the project simply
    // has no tracks.
    for (pugi::xml_node t = sync.child("tracks").child("track"); t; t = t.next_sibling("track")) {
        SyncTrack track;
        if (!ReadTrack(text, t, track, error))
            return false;
        for (const SyncTrack& other : result.tracks)
            if (other.name == track.name) {
                error = Where(text, t) + ": a second track named \"" + track.name + "\"";
                return false;
            }
        result.tracks.push_back(std::move(track));
    }
    for (pugi::xml_node b = sync.child("bookmarks").child("bookmark"); b; b = b.next_sibling("bookmark")) {
        uint32_t row;
        if (!ReadRowAttribute(text, b, "row", row, error))
            return false;
        result.bookmarks.push_back(row);
    }
    // Unlike keys, repeated bookmarks are merged, not refused. unique drops only equal neighbours,
    // hence the sort first: 9, 4, 9 becomes 4, 9.
    std::sort(result.bookmarks.begin(), result.bookmarks.end());
    result.bookmarks.erase(std::unique(result.bookmarks.begin(), result.bookmarks.end()), result.bookmarks.end());
    project = std::move(result);
    return true;
}

// text is assigned only at the very end, so a refused key leaves it untouched and sets error,
// naming the track and row.
bool SyncWriteRocket(const SyncProject& project, std::string& text, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node sync = doc.append_child("sync");
    sync.append_attribute("rows") = std::to_string(project.rows).c_str();
    pugi::xml_node tracks = sync.append_child("tracks");
    for (const SyncTrack& track : project.tracks) {
        pugi::xml_node t = tracks.append_child("track");
        t.append_attribute("name") = track.name.c_str();
        for (const SyncKey& key : track.keys) {
            if (uint8_t(key.interpolation) > 3) {
                error = "track \"" + track.name + "\" has a key on row " + std::to_string(key.row) +
                        " with interpolation " + std::to_string(int(key.interpolation)) + " (0 to 3)";
                return false;
            }
            if (!std::isfinite(key.value)) {
                error = "track \"" + track.name + "\" has a key on row " + std::to_string(key.row) +
                        " whose value is not a finite number";
                return false;
            }
            char value[32];
            // Without a precision to_chars writes the shortest text that reads back as the same
            // float, so 0.1f becomes "0.1". It adds no terminator, so one byte of the buffer is
            // held back for it.
            const auto r = std::to_chars(value, value + sizeof value - 1, key.value);
            *r.ptr = '\0';
            pugi::xml_node k = t.append_child("key");
            k.append_attribute("row") = std::to_string(key.row).c_str();
            k.append_attribute("value") = value;
            k.append_attribute("interpolation") = std::to_string(int(key.interpolation)).c_str();
        }
    }
    // With no bookmarks the element is left out, which the reader takes as an empty list.
    if (!project.bookmarks.empty()) {
        pugi::xml_node bookmarks = sync.append_child("bookmarks");
        for (uint32_t row : project.bookmarks)
            bookmarks.append_child("bookmark").append_attribute("row") = std::to_string(row).c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    text = out.str();
    return true;
}
