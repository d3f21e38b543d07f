#pragma once
// The Problems panel: the last error (a file that did not load or save, an
// export that failed), what is wrong in the document as it stands, and what
// loading it warned about. Long lines wrap; a right-click copies a line, and
// "Copy all" every line, to the clipboard.
#include <string>
#include <vector>

class ProblemsPanel {
public:
    static void Draw(const std::string& error, const std::vector<std::string>& problems,
                     const std::vector<std::string>& warnings);
};
