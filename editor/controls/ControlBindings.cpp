#include "ControlBindings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char kHeader[] = "omzedit controls 1";

std::string Escaped(const std::string& field)
{
    std::string out;
    for (char c : field) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

bool Unescaped(const std::string& field, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

std::string NumberText(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

template <class T> bool ReadNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos || fields.size() > 5)
            return fields;
        start = tab + 1;
    }
}

} // namespace

double ControlBinding::ValueAt(double position) const
{
    const double t = std::clamp(position, 0.0, 1.0);
    return minimum + (maximum - minimum) * t;
}

std::string ControlBindingsPath(const std::string& documentPath)
{
    return documentPath.empty() ? std::string() : documentPath + ".controls";
}

std::string WriteControlBindings(const std::vector<ControlBinding>& bindings)
{
    std::string text = std::string(kHeader) + "\n";
    for (const ControlBinding& b : bindings)
        text += Escaped(b.control) + "\t" + Escaped(b.object) + "\t" + std::to_string(b.propId) + "\t" +
                NumberText(b.minimum) + "\t" + NumberText(b.maximum) + "\n";
    return text;
}

bool ReadControlBindings(const std::string& text, const std::string& name, std::vector<ControlBinding>& bindings,
                         std::string& error)
{
    bindings.clear();
    auto fail = [&](size_t line, const std::string& reason) {
        bindings.clear();
        error = name + ": line " + std::to_string(line) + ": " + reason;
        return false;
    };
    if (text.size() > kMaxBindingsFileBytes)
        return fail(1, "the file is larger than " + std::to_string(kMaxBindingsFileBytes) +
                           " bytes: no bindings file");
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxBindingLineBytes)
            return fail(lineNumber, "line longer than " + std::to_string(kMaxBindingLineBytes) + " bytes");
        if (lineNumber == 1) {
            if (line != kHeader)
                return fail(1, std::string("no bindings file: the first line should be \"") + kHeader + "\"");
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() != 5)
            return fail(lineNumber, "expected 5 fields separated by tabs (control, object, property, "
                                    "minimum, maximum), found " + std::to_string(fields.size()));
        ControlBinding b;
        if (!Unescaped(fields[0], b.control) || b.control.empty())
            return fail(lineNumber, "the control is empty or has a backslash that is not \\t, \\n, \\r or \\\\");
        if (!Unescaped(fields[1], b.object))
            return fail(lineNumber, "the object's name has a backslash that is not \\t, \\n, \\r or \\\\");
        if (!ReadNumber(fields[2], b.propId) || b.propId < 0)
            return fail(lineNumber, "the property \"" + fields[2] + "\" is no identifier (a whole number, 0 or more)");
        if (!ReadNumber(fields[3], b.minimum) || !std::isfinite(b.minimum) || !ReadNumber(fields[4], b.maximum) ||
            !std::isfinite(b.maximum))
            return fail(lineNumber, "the range \"" + fields[3] + "\" to \"" + fields[4] + "\" is not two numbers");
        if (bindings.size() == kMaxBindings)
            return fail(lineNumber, "more than " + std::to_string(kMaxBindings) + " bindings");
        bindings.push_back(std::move(b));
    }
    if (lineNumber == 0)
        return fail(1, std::string("empty: the first line should be \"") + kHeader + "\"");
    return true;
}

bool LoadControlBindings(const std::string& path, std::vector<ControlBinding>& bindings, std::string& error)
{
    bindings.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > kMaxBindingsFileBytes)
            break;
    }
    return ReadControlBindings(text, path, bindings, error);
}

bool SaveControlBindings(const std::string& path, const std::vector<ControlBinding>& bindings, std::string& error)
{
    if (path.empty()) {
        error = "no file name for the controls: save the document first";
        return false;
    }
    if (bindings.empty()) {
        std::remove(path.c_str());
        return true;
    }
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << WriteControlBindings(bindings);
        out.flush();
        if (!out) {
            error = temporary + ": cannot be written; the controls were not saved";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = path + ": cannot be replaced; the controls were not saved";
        return false;
    }
    return true;
}
