/*
 * Tiles the window into seven panels and lets their borders be dragged. m_fraction holds the
 * borders as shares; Tile turns them into whole-pixel m_rects within the minimum sizes, and
 * SplitterLine reads the borders back from those rects. A drag runs from DrawSplitters to
 * MoveSplit, which sets a share, tiles again and keeps the share that resulted. Tile has to run
 * before DrawSplitters, and again after a Load, for the rects to match the shares.
 */
#include "PanelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>

namespace {
// Below these a panel's title and first line would not show.
const float kMinWidth = 120.0f;
const float kMinHeight = 60.0f;
// How far either side of a border the mouse takes the splitter.
const float kGrip = 3.0f;

// Indexed by Split, like kDefaults. These are also the keys in the saved file: after a renaming,
// Load passes over the old key and that share stays as it was.
const char* const kSplitNames[] = {"timeline-top", "middle-left", "middle-right",
                                   "left-column",  "middle-column", "right-column"};
// The column shares are of the part above the timeline, hence the division by 0.6: in a window
// 1000 high that part is 600, and the left column is cut at 0.37 / 0.6 * 600 = 370.
const float kDefaults[] = {0.6f, 0.2f, 0.66f, 0.37f / 0.6f, 0.44f / 0.6f, 0.46f / 0.6f};

// A whole pixel between low and high; when they cross (a window too small
// for every minimum) the wanted place, held inside the length.
float Place(float wanted, float low, float high, float length)
{
    float p = std::round(wanted);
    // std::clamp needs low <= high, so the crossed case is kept apart: in a width of 200, low 120
    // and high -40 leave a wanted 40 at 40.
    if (low <= high)
        return std::clamp(p, low, high);
    return std::clamp(p, 0.0f, length);
}
} // namespace

void PanelLayout::Reset()
{
    std::copy(std::begin(kDefaults), std::end(kDefaults), m_fraction);
    if (m_w > 0.0f)
        Tile(m_x, m_y, m_w, m_h);
}

const char* PanelLayout::Name(Panel panel)
{
    static const char* const names[] = {"Layers", "Resources", "Preview", "Transport", "Inspector", "Problems",
                                        "Timeline"};
    return names[panel];
}

bool PanelLayout::Load(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    float read[kSplitCount];
    // Reads into a copy: a refused file changes nothing, and a name missing from the file keeps
    // its present share.
    std::copy(m_fraction, m_fraction + kSplitCount, read);
    char name[64];
    float value = 0.0f;
    bool good = true;
    while (good && std::fscanf(f, "%63s %f", name, &value) == 2) {
        int i = 0;
        while (i < kSplitCount && std::strcmp(name, kSplitNames[i]) != 0)
            ++i;
        // Names from a later version are passed over; values must be shares.
        if (i < kSplitCount)
            good = std::isfinite(value) && value > 0.0f && value < 1.0f;
        if (good && i < kSplitCount)
            read[i] = value;
    }
    // A value that does not parse also stops the loop, but short of the end of the file.
    good = good && std::feof(f);
    std::fclose(f);
    if (!good || read[kLeftRight] >= read[kMiddleRight])
        return false;
    std::copy(read, read + kSplitCount, m_fraction);
    return true;
}

bool PanelLayout::Save(const std::string& path) const
{
    // Written beside the target and renamed over it after a good close, so a file that cannot be
    // closed properly does not replace the last layout.
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f)
        return false;
    for (int i = 0; i < kSplitCount; ++i)
        std::fprintf(f, "%s %.5f\n", kSplitNames[i], m_fraction[i]);
    bool ok = std::fclose(f) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

// With the default shares, 1280 by 800 gives a timeline from y 480 and columns parted at x 256 and
// 845. The limits keep 120 above the timeline, for two panels, and 60 for the timeline. Neighbours
// share one rounded border, so no gap opens between them.
void PanelLayout::Tile(float x, float y, float w, float h)
{
    m_x = std::round(x), m_y = std::round(y), m_w = std::round(w), m_h = std::round(h);
    float top = Place(m_fraction[kTimelineTop] * m_h, 2.0f * kMinHeight, m_h - kMinHeight, m_h);
    float a = Place(m_fraction[kLeftRight] * m_w, kMinWidth, m_w - 2.0f * kMinWidth, m_w);
    float b = Place(m_fraction[kMiddleRight] * m_w, a + kMinWidth, m_w - kMinWidth, m_w);
    // In a window too narrow for the minimums, a border dragged past the next would give a
    // negative width: at 300 wide, a = 250 and b = 198 become 250 and 250.
    b = std::max(a, b);
    auto column = [&](Split split, Panel upper, Panel lower, float left, float right) {
        float cut = Place(m_fraction[split] * top, kMinHeight, top - kMinHeight, top);
        m_rects[upper] = PanelRect{m_x + left, m_y, right - left, cut};
        m_rects[lower] = PanelRect{m_x + left, m_y + cut, right - left, top - cut};
    };
    column(kLeftColumn, kLayers, kResources, 0.0f, a);
    column(kMiddleColumn, kPreview, kTransport, a, b);
    column(kRightColumn, kInspector, kProblems, b, m_w);
    m_rects[kTimeline] = PanelRect{m_x, m_y + top, m_w, m_h - top};
}

void PanelLayout::SplitterLine(Split split, bool& vertical, float& x, float& y, float& length) const
{
    vertical = split == kLeftRight || split == kMiddleRight;
    if (split == kTimelineTop) {
        x = m_x, y = m_rects[kTimeline].y, length = m_w;
    } else if (vertical) {
        x = m_rects[split == kLeftRight ? kPreview : kInspector].x;
        y = m_y, length = m_rects[kTimeline].y - m_y;
    } else {
        const PanelRect& upper = m_rects[split == kLeftColumn ? kLayers : split == kMiddleColumn ? kPreview : kInspector];
        x = upper.x, y = upper.y + upper.h, length = upper.w;
    }
}

void PanelLayout::MoveSplit(Split split, float mouseX, float mouseY)
{
    if (m_w <= 0.0f || m_h <= 0.0f)
        return;
    float top = m_rects[kTimeline].y - m_y;
    switch (split) {
    case kTimelineTop:
        m_fraction[split] = (mouseY - m_y) / m_h;
        break;
    case kLeftRight:
    case kMiddleRight:
        m_fraction[split] = (mouseX - m_x) / m_w;
        break;
    default:
        // Column cuts are shares of the height above the timeline, not of the window; with no such
        // height there is nothing to divide by.
        m_fraction[split] = top > 0.0f ? (mouseY - m_y) / top : 0.5f;
        break;
    }
    Tile(m_x, m_y, m_w, m_h);
    // Keep what the minimum sizes allowed, so that a larger window later
    // shows the panels as they were left.
    top = m_rects[kTimeline].y - m_y;
    bool vertical = false;
    float x = 0.0f, y = 0.0f, length = 0.0f;
    SplitterLine(split, vertical, x, y, length);
    // Dragged to x 40 in a width of 1280, the left border is held at 120, and its share becomes
    // 120 / 1280 = 0.094 instead of 0.031.
    if (split == kTimelineTop)
        m_fraction[split] = top / m_h;
    else if (vertical)
        m_fraction[split] = (x - m_x) / m_w;
    else if (top > 0.0f)
        m_fraction[split] = (y - m_y) / top;
    // Load accepts shares strictly between 0 and 1.
    m_fraction[split] = std::clamp(m_fraction[split], 0.01f, 0.99f);
    // Load refuses a left border that is not left of the middle one: left at 0.70 with middle at
    // 0.66 moves the middle to 0.71.
    if (m_fraction[kMiddleRight] <= m_fraction[kLeftRight])
        m_fraction[kMiddleRight] = std::min(0.99f, m_fraction[kLeftRight] + 0.01f);
}

// Returns true in the frame a grip is let go, not while it moves. Each border gets a small window
// of its own, laid over the panels' edges. MoveSplit tiles at once, so borders later in the loop
// already use the new rects.
bool PanelLayout::DrawSplitters()
{
    bool ended = false;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // Dear ImGui's default minimum window size is larger than the 6 pixels of a grip.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    for (int i = 0; i < kSplitCount; ++i) {
        Split split = static_cast<Split>(i);
        bool vertical = false;
        float x = 0.0f, y = 0.0f, length = 0.0f;
        SplitterLine(split, vertical, x, y, length);
        ImVec2 size = vertical ? ImVec2(2.0f * kGrip, length) : ImVec2(length, 2.0f * kGrip);
        if (size.x < 1.0f || size.y < 1.0f)
            continue;
        ImGui::SetNextWindowPos(vertical ? ImVec2(x - kGrip, y) : ImVec2(x, y - kGrip), ImGuiCond_Always);
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        char id[32];
        std::snprintf(id, sizeof id, "##splitter-%s", kSplitNames[i]);
        if (ImGui::Begin(id, nullptr, flags)) {
            ImGui::SetCursorScreenPos(ImGui::GetWindowPos());
            ImGui::InvisibleButton("grip", size);
            bool active = ImGui::IsItemActive();
            if (active || ImGui::IsItemHovered()) {
                ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
                ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                ImGui::GetWindowDrawList()->AddRectFilled(
                    a, b, ImGui::GetColorU32(active ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
            }
            if (active) {
                ImVec2 mouse = ImGui::GetIO().MousePos;
                MoveSplit(split, mouse.x, mouse.y);
            }
            ended = ended || ImGui::IsItemDeactivated();
        }
        ImGui::End();
    }
    ImGui::PopStyleVar(3);
    return ended;
}
