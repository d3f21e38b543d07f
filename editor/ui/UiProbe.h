#pragma once
// Where named controls are on screen, for scripted tests that drive the
// window with synthetic mouse input: panels record rectangles ("layer:logo",
// "preview") while drawing, and the file is rewritten after a frame whose
// rectangles differ from the last ones written. One line per control:
// "name x y width height" in window pixels. Nothing is kept without a file.
#include <map>
#include <string>

class UiProbe {
public:
    static void SetFile(const std::string& path);
    static bool Enabled();
    // Records the rectangle of the last Dear ImGui item under name.
    static void Item(const std::string& name);
    static void Rect(const std::string& name, float x, float y, float w, float h);
    // Writes the file when the recorded rectangles changed.
    static void EndFrame();
};
