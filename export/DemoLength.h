#pragma once
// How long a demo plays, as people read it: the release's README.txt and
// `omzplay --check` say it alike.
#include <string>

class DemoSession;

// "2:41": minutes and seconds, rounded to the nearest second.
std::string LengthText(double seconds);
// "0:33, to beat 76 (its own end)", or "" when nothing tells where the
// demo ends.
std::string DescribeLength(DemoSession& session);
