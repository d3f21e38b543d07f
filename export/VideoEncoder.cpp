/*
 * Runs ffmpeg as a child process and sends it raw frames through a pipe to its standard input.
 * Start builds the arguments, makes the pipe and forks; Write then sends one frame per call.
 * Finish closes the pipe, which tells ffmpeg that the input has ended, and collects its exit
 * status. m_pipe and m_child are -1 when there is nothing to close or wait for, so the destructor
 * can call Finish after an explicit one.
 */
#include "VideoEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FrameFit.h"
#include "surface/OmzSurface.h"

bool ProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon count as one last empty entry: "/bin:" gives "/bin" and then
    // ".", as an empty PATH entry means the current folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info;
        // Folders usually carry the execute bit too, so access alone would accept one named like
        // the program.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

VideoEncoder::~VideoEncoder()
{
    std::string ignored;
    Finish(ignored);
}

bool VideoEncoder::Start(const std::string& file, int width, int height, double fps, const std::string& audioWav,
                         std::string& error)
{
    if (!ProgramOnPath("ffmpeg")) {
        error = "--video needs the ffmpeg program, which is not installed (on Debian: apt-get install ffmpeg); "
                "--render DIR writes PNG frames without it";
        return false;
    }
    m_width = width;
    m_height = height;
    char size[32], rate[32];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%.6g", fps);
    // bgr0 is how 0x00RRGGBB words lie in little-endian memory. -nostdin keeps ffmpeg from reading
    // the frames on its standard input as key commands.
    std::vector<std::string> args{"ffmpeg", "-y", "-loglevel", "error", "-nostdin",
                                  "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-r", rate, "-i", "pipe:0"};
    if (!audioWav.empty()) {
        for (const char* a : {"-i"})
            args.push_back(a);
        args.push_back(audioWav);
        // Picture from input 0, sound from input 1; -shortest ends the file with the shorter of
        // them.
        for (const char* a : {"-map", "0:v", "-map", "1:a", "-shortest"})
            args.push_back(a);
    }
    if (m_videoWidth > 0 && m_videoHeight > 0) {
        // Nearest pixel, as the player's window scales.
        const SDL_Rect fit = FitFrame(width, height, m_videoWidth, m_videoHeight);
        char filter[160];
        std::snprintf(filter, sizeof filter, "scale=%d:%d:flags=neighbor,pad=%d:%d:%d:%d:black", fit.w, fit.h,
                      m_videoWidth, m_videoHeight, fit.x, fit.y);
        for (const char* a :
             {"-vf", static_cast<const char*>(filter), "-c:v", "libx264", "-c:a", "aac", "-ac", "2", "-b:a", "192k"})
            args.push_back(a);
    }
    // Many players decode only 4:2:0 video, and RGB input could otherwise lead to a fuller format.
    for (const char* a : {"-pix_fmt", "yuv420p"})
        args.push_back(a);
    args.push_back(file);

    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // The child must close its copy of the write end, or ffmpeg would hold its own input open and
    // never see it end.
    if (child == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
        // from the parent; Finish then reports status 127.
        _exit(127);
    }
    close(fds[0]);
    m_pipe = fds[1];
    m_child = child;
    // A dying encoder must show as a write error, not end this process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool VideoEncoder::Write(const OMZ_Surface& frame, std::string& error)
{
    // Raw video has no frame headers, so a frame of another size would shift all the frames after
    // it.
    if (m_pipe < 0 || frame.width != m_width || frame.height != m_height || !frame.pixels) {
        error = "the encoder is not running";
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(frame.pixels);
    size_t left = size_t(m_width) * size_t(m_height) * 4;
    // A pipe may take only part of a frame at a time.
    while (left > 0) {
        const ssize_t written = write(m_pipe, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = "ffmpeg stopped taking frames";
            return false;
        }
        bytes += written;
        left -= size_t(written);
    }
    return true;
}

bool VideoEncoder::Finish(std::string& error)
{
    // Closing comes before waiting: ffmpeg runs until its input ends, so the other order would
    // wait forever.
    if (m_pipe >= 0) {
        close(m_pipe);
        m_pipe = -1;
    }
    if (m_child < 0)
        return true;
    int status = 0;
    while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
    m_child = -1;
    // A child ended by a signal has no exit status and is reported as -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "ffmpeg failed (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    return true;
}
