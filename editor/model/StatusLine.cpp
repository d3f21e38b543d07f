#include "StatusLine.h"

void StatusLine::Shown(const std::string& text, double now)
{
    if (text != m_text) {
        m_text = text;
        m_since = now;
    }
}

bool StatusLine::Stale(const std::string& text, double now) const
{
    // A text not shown yet has not been read.
    return !text.empty() && text == m_text && now - m_since >= kShowSeconds;
}

std::string StatusLine::Shortened(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes >= 3 ? maxBytes - 3 : 0;
    // Back over continuation bytes (10xxxxxx) to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}
