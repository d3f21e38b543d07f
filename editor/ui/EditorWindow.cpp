#include "EditorWindow.h"

#include <vector>

#include <SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include "EditorFonts.h"

EditorWindow::~EditorWindow()
{
    if (m_bImGui) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_pWindow)
        SDL_DestroyWindow(m_pWindow);
}

bool EditorWindow::Open(int width, int height, std::string& error)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    m_pWindow = SDL_CreateWindow("omzedit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_pWindow) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_pWindow);
    if (!m_context) {
        error = std::string("cannot get OpenGL 2.1 for the window: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(m_pWindow, m_context);
    // Frames are paced by the editor itself; waiting for the display's
    // refresh would add latency while painting only on input.
    SDL_GL_SetSwapInterval(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    EditorFonts::Load();
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0.0f;
    ImGui_ImplSDL2_InitForOpenGL(m_pWindow, m_context);
    ImGui_ImplOpenGL2_Init();
    m_bImGui = true;
    return true;
}

void EditorWindow::ProcessEvent(const SDL_Event& event)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The back end takes the modifiers from SDL's current state, which is
    // already past keys released later in the queue (a quick Ctrl+A reads
    // as a plain A); the event's own modifiers are the ones that held.
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        ImGuiIO& io = ImGui::GetIO();
        const Uint16 mod = event.key.keysym.mod;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
    }
    // The back end reads the mouse from SDL's global state, which without a
    // window manager (a virtual display) stops following the pointer while
    // a button is held; motion events always carry window coordinates.
    if (event.type == SDL_MOUSEMOTION) {
        m_mouseX = static_cast<float>(event.motion.x);
        m_mouseY = static_cast<float>(event.motion.y);
        m_bMouseKnown = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        m_mouseX = static_cast<float>(event.button.x);
        m_mouseY = static_cast<float>(event.button.y);
        m_bMouseKnown = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        m_bMouseKnown = false;
    }
}

void EditorWindow::BeginFrame()
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (m_bMouseKnown)
        ImGui::GetIO().MousePos = ImVec2(m_mouseX, m_mouseY);
    ImGui::NewFrame();
    EditorFonts::Probe();
}

void EditorWindow::EndFrame(const std::string& screenshot)
{
    ImGui::Render();
    ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    if (!screenshot.empty())
        m_bScreenshotSaved = SaveScreenshot(screenshot);
    SDL_GL_SwapWindow(m_pWindow);
}

void EditorWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_pWindow, title.c_str());
}

bool EditorWindow::SaveScreenshot(const std::string& path)
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    // Read from the frame just drawn, before it is shown.
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture)
        return false;
    // OpenGL rows go bottom to top.
    for (int y = 0; y < h; ++y)
        SDL_memcpy(static_cast<unsigned char*>(picture->pixels) + static_cast<size_t>(y) * picture->pitch,
                   rows.data() + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4);
    bool ok = SDL_SaveBMP(picture, path.c_str()) == 0;
    SDL_FreeSurface(picture);
    return ok;
}
