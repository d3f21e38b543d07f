#pragma once
// The editor's window: SDL video, an OpenGL 2.1 context (served by software
// rendering where there is no graphics card) and Dear ImGui on top of them.
// The window owns nothing of the document; the application draws its panels
// between BeginFrame and EndFrame.
#include <string>

#include <SDL.h>

class EditorWindow {
public:
    EditorWindow() = default;
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Opens the window; false with a one-line reason. Dear ImGui keeps no
    // settings file: the application places its panels itself.
    bool Open(int width, int height, std::string& error);
    // Hands an event to Dear ImGui.
    void ProcessEvent(const SDL_Event& event);
    void BeginFrame();
    // Shows the frame; with a path, first saves it as a BMP picture.
    void EndFrame(const std::string& screenshot = std::string());
    bool ScreenshotSaved() const { return m_bScreenshotSaved; }
    void SetTitle(const std::string& title);
    SDL_Window* Sdl() { return m_pWindow; }

private:
    bool SaveScreenshot(const std::string& path);

    bool m_bScreenshotSaved = false;
    SDL_Window* m_pWindow = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_bImGui = false;
    bool m_bMouseKnown = false;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
};
