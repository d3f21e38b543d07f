#pragma once
// Runs another program with an argument list (no shell, so names with
// spaces or quotes pass as they are) and collects what it prints.
#include <string>
#include <vector>

struct ChildResult {
    bool started = false; // false: the program could not be run at all
    int status = -1;      // exit status; 128 + signal when killed
    std::string output;   // standard output and standard error together
};

// extraEnvironment: "NAME=value" entries added; unset: names removed.
ChildResult RunChildProgram(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnvironment = {},
                            const std::vector<std::string>& unset = {});
