#pragma once
// The input handled in one frame. Dear ImGui (1.86) reads keys and mouse
// buttons as states when a frame starts, so a press and its release handled
// before the same frame are never seen: a quick tap of Enter in a dialog, or
// a click while frames are slow, would be lost. A release whose press came
// in the same batch therefore ends the batch; it and what follows wait for
// the next frame.
#include <cstdint>
#include <deque>
#include <vector>

#include <SDL.h>

class EventBatch {
public:
    // Starts the batch of a new frame.
    void Begin();
    // The next event of this frame's batch; false when the batch is over.
    bool Next(SDL_Event& event);
    // Puts an event (taken from SDL elsewhere) first in line.
    void PutBack(const SDL_Event& event) { m_waiting.push_front(event); }
    // True while events wait for the next frame.
    bool HasWaiting() const { return !m_waiting.empty(); }

private:
    std::deque<SDL_Event> m_waiting;
    std::vector<SDL_Scancode> m_keysDown; // pressed in this batch
    uint32_t m_buttonsDown = 0;           // pressed in this batch, one bit a button
    bool m_over = false;
};
