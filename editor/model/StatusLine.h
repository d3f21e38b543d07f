#pragma once
// The one-line message under the menu: a message is shown for a while and
// then goes, so that an old one is not read as news. The panels set the text
// freely; the line notes when it changed and says when it is stale.
#include <functional>
#include <string>

class StatusLine {
public:
    static constexpr double kShowSeconds = 8.0;

    // The text shown at now (any steady clock, in seconds).
    void Shown(const std::string& text, double now);
    // True when text has been shown unchanged for kShowSeconds by now: the
    // caller clears it (an empty line is never stale).
    bool Stale(const std::string& text, double now) const;
    // The text cut to at most maxBytes, at a character's start (UTF-8), with
    // "..." where it was cut.
    static std::string Shortened(const std::string& text, size_t maxBytes);
    // The text as it fits in width (widthOf measures a text as drawn): the
    // whole text, or its longest start, cut at a character's start, followed
    // by ellipsis ("\u2026", or "..." for a font without it); the ellipsis
    // alone when nothing more fits.
    static std::string Fitted(const std::string& text, float width,
                              const std::function<float(const std::string&)>& widthOf, const std::string& ellipsis);

private:
    std::string m_text;
    double m_since = 0.0;
};
