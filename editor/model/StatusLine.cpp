#include "StatusLine.h"

#include <vector>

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

std::string StatusLine::Fitted(const std::string& text, float width,
                               const std::function<float(const std::string&)>& widthOf, const std::string& ellipsis)
{
    if (widthOf(text) <= width)
        return text;
    // Where each character starts (a cut there keeps UTF-8 whole); the
    // longest start that fits is searched by halves, widths growing with it.
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    auto cut = [&](size_t end) {
        std::string start = text.substr(0, end);
        while (!start.empty() && start.back() == ' ')
            start.pop_back();
        return start + ellipsis;
    };
    size_t fits = 0, over = starts.size(); // a cut at starts[fits] fits (or is at 0), at starts[over] not
    while (over - fits > 1) {
        const size_t mid = (fits + over) / 2;
        if (widthOf(cut(starts[mid])) <= width)
            fits = mid;
        else
            over = mid;
    }
    return cut(starts[fits]);
}
