#pragma once
// Which control moves which property: kept per document in a text file
// beside it ("<document>.controls"), not in the demo, so that documents
// stay as they are and play anywhere without the maker's controllers.
//
// The file: a first line "omzedit controls 1", then one binding a line,
// five fields separated by tabs: the control ("midi cc 1 7"), the object's
// name, the property's identifier, and the values the control's 0 and 1
// give. Tabs, line ends and backslashes inside a field are written \t, \n
// and \\. Lines starting with '#' and empty lines are skipped.
#include <string>
#include <vector>

struct ControlBinding {
    std::string control;
    std::string object;
    int propId = -1;
    double minimum = 0.0;
    double maximum = 1.0;

    // The property's value for a control position (clamped to 0..1).
    double ValueAt(double position) const;
    bool operator==(const ControlBinding& o) const
    {
        return control == o.control && object == o.object && propId == o.propId && minimum == o.minimum &&
               maximum == o.maximum;
    }
};

// Limits of what is read: a file past them is refused.
constexpr size_t kMaxBindings = 1000;
constexpr size_t kMaxBindingLineBytes = 2048;
constexpr size_t kMaxBindingsFileBytes = 1 << 20;

// "<document>.controls"; empty for an untitled document.
std::string ControlBindingsPath(const std::string& documentPath);

std::string WriteControlBindings(const std::vector<ControlBinding>& bindings);
// False with "name: line L: reason" (name is what the message calls the
// text) for text that is no bindings file; bindings then hold nothing.
bool ReadControlBindings(const std::string& text, const std::string& name, std::vector<ControlBinding>& bindings,
                         std::string& error);

// The file beside the document. A missing file is no error: no bindings.
bool LoadControlBindings(const std::string& path, std::vector<ControlBinding>& bindings, std::string& error);
// Writes the file (removes it when there are no bindings).
bool SaveControlBindings(const std::string& path, const std::vector<ControlBinding>& bindings, std::string& error);
