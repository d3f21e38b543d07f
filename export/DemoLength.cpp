/*
 * Puts a demo's length into words, turning its end beat into seconds by the session's tempo.
 */
#include "DemoLength.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DemoSession.h"

std::string LengthText(double seconds)
{
    char length[32];
    // Whatever is not a finite positive number reads 0:00; 161.4 rounds to 161 and reads 2:41. The
    // cap keeps the rounded value within a long.
    const long whole = std::isfinite(seconds) && seconds > 0.0 ? long(std::lround(std::min(seconds, 1e9))) : 0;
    std::snprintf(length, sizeof length, "%ld:%02ld", whole / 60, whole % 60);
    return length;
}

std::string DescribeLength(DemoSession& session)
{
    const float end = session.EndBeat();
    // Written as a negation so that NaN also counts as no end.
    if (!(end > 0.0f))
        return std::string();
    const char* by = "its last key";
    switch (DemoSession::EndByOf(session.Demo())) {
    case DemoSession::EndBy::Own:
        by = "its own end";
        break;
    case DemoSession::EndBy::Music:
        by = "the end of its music";
        break;
    case DemoSession::EndBy::LastKey:
        break;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s, to beat %g (%s)", LengthText(end * 60.0 / session.Bpm()).c_str(),
                  double(end), by);
    return text;
}
