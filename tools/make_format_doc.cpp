// Writes docs/format.md, the description of the demo document format, from
// its template docs/format.md.in, the example docs/example.xml and the
// kernel's own classes and properties (see tools/FormatDoc.h).
//
//   make_format_doc [repository folder]   (default: the current folder)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "FormatDoc.h"

static bool ReadAll(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : ".";
    std::string templateText, example, out, error;
    for (const auto& input : {std::make_pair(root + "/docs/format.md.in", &templateText),
                              std::make_pair(root + "/docs/example.xml", &example)}) {
        if (!ReadAll(input.first, *input.second)) {
            std::fprintf(stderr, "make_format_doc: cannot read %s; run it from the repository's folder\n",
                         input.first.c_str());
            return 1;
        }
    }
    if (!formatdoc::Build(templateText, example, out, error)) {
        std::fprintf(stderr, "make_format_doc: %s/docs/format.md.in: %s\n", root.c_str(), error.c_str());
        return 1;
    }
    const std::string path = root + "/docs/format.md";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    file.flush();
    if (!file) {
        std::fprintf(stderr, "make_format_doc: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), out.size());
    return 0;
}
