/*
 * Hands out events in their order of arrival, those held back first and then SDL's queue. Begin
 * must come before each frame's calls of Next: it forgets the presses of the last batch, so a
 * release held back there now passes.
 */
#include "EventBatch.h"

#include <algorithm>

void EventBatch::Begin()
{
    m_keysDown.clear();
    m_buttonsDown = 0;
    m_over = false;
}

bool EventBatch::Next(SDL_Event& event)
{
    if (m_over)
        return false;
    if (!m_waiting.empty()) {
        event = m_waiting.front();
        m_waiting.pop_front();
    } else if (!SDL_PollEvent(&event)) {
        return false;
    }
    // SDL numbers buttons from 1, so the left one is bit value 2 and the right one (3) is 8.
    const uint32_t button = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP
                                ? 1u << (event.button.button & 31)
                                : 0u;
    switch (event.type) {
    case SDL_KEYDOWN:
        m_keysDown.push_back(event.key.keysym.scancode);
        break;
    case SDL_KEYUP:
        if (std::find(m_keysDown.begin(), m_keysDown.end(), event.key.keysym.scancode) != m_keysDown.end()) {
            m_waiting.push_front(event);
            m_over = true;
            return false;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        m_buttonsDown |= button;
        break;
    case SDL_MOUSEBUTTONUP:
        if (m_buttonsDown & button) {
            m_waiting.push_front(event);
            m_over = true;
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}
