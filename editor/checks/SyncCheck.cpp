// The editor's sync server in a real window on a virtual X display, driven
// by a demo of our own (tests/support/SyncTestClient) and by xdotool: the
// demo connects and asks for three tracks (one the document holds, two new)
// and gets their keys; keys set and undone in the editor arrive as SET_KEY
// and DELETE_KEY; rows go both ways; play and pause arrive as PAUSE; Ctrl+S
// as SAVE_TRACKS; a demo connecting after a disconnection gets every key
// again, and a second demo at once is refused. Prints the time from a key
// press to the demo receiving the key, and the editor's frame times while
// the demo streams its rows at 60 a second.
//   omzedit_sync_check <omzedit> <work folder> <first port to try>
// Run under xvfb-run by sync_check.sh.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OmzKernel.h"
#include "support/SyncReplies.h"
#include "support/SyncTestClient.h"

using omztest::SyncReply;
using omztest::SyncTestClient;

namespace {

std::string g_work;
std::string g_probe;
pid_t g_editor = -1;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void Fail(const std::string& what)
{
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    if (g_editor > 0) {
        // (A terminated editor with unsaved edits would ask about them.)
        kill(g_editor, SIGKILL);
        waitpid(g_editor, nullptr, 0);
    }
    std::exit(1);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "x y w h" of a control the editor drew last, waiting up to 20 s for it.
bool Rect(const std::string& name, float r[4], int timeoutMs = 20000)
{
    const double end = Now() + timeoutMs / 1000.0;
    do {
        std::istringstream lines(ReadAll(g_probe));
        std::string line;
        bool found = false;
        while (std::getline(lines, line))
            if (line.compare(0, name.size() + 1, name + " ") == 0 &&
                std::sscanf(line.c_str() + name.size() + 1, "%f %f %f %f", &r[0], &r[1], &r[2], &r[3]) == 4)
                found = true;
        if (found)
            return true;
        Sleep(100);
    } while (Now() < end);
    return false;
}

void Xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        Fail("xdotool " + args);
}

// The next command from the editor, as text.
std::string Next(SyncTestClient& demo, const std::string& waitingFor, int timeoutMs = 5000)
{
    SyncReply reply;
    if (!omztest::ReadSyncReply(demo, reply, timeoutMs))
        Fail("no command from the editor while waiting for " + waitingFor);
    return reply.Text();
}

void Expect(SyncTestClient& demo, const std::string& wanted)
{
    const std::string got = Next(demo, wanted);
    if (got != wanted)
        Fail("expected " + wanted + ", the editor sent " + got);
    std::printf("  got %s\n", got.c_str());
}

// Commands until the one wanted; those before it must be SET_ROW.
void ExpectAfterRows(SyncTestClient& demo, const std::string& wanted)
{
    for (int i = 0; i < 50; ++i) {
        const std::string got = Next(demo, wanted);
        if (got == wanted) {
            std::printf("  got %s\n", got.c_str());
            return;
        }
        if (got.compare(0, 8, "SET_ROW ") != 0)
            Fail("expected " + wanted + ", the editor sent " + got);
    }
    Fail("no " + wanted);
}

void NothingMore(SyncTestClient& demo, const char* after)
{
    std::vector<uint8_t> extra;
    if (demo.Read(1, extra, 300))
        Fail(std::string("the editor sent more than expected after ") + after + " (command byte " +
             std::to_string(extra[0]) + ")");
}

void Connect(SyncTestClient& demo, uint16_t port)
{
    for (int i = 0; i < 100; ++i) {
        if (demo.Connect(SyncTestClient::Transport::Tcp, port) && demo.Greet())
            return;
        Sleep(100);
    }
    Fail("could not connect to the editor's sync server on port " + std::to_string(port));
}

// True when nothing listens on 127.0.0.1:port (a bind succeeds).
bool PortFree(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return free;
}

// The document: key grid of 4 rows a beat, a track "camera:x" with keys at
// rows 0 (1, smooth) and 8 (2.5, held).
void WriteDocument(const std::string& path)
{
    COmzDemo* demo = new COmzDemo;
    demo->AddRef();
    demo->SetRowsPerBeat(4);
    COmzSyncTrack* x = demo->AddSyncTrack("camera:x");
    x->GetValueProp()->AddKey(0.0, OMZ_FloatToWord(1.0f));
    x->GetValueProp()->AddKey(2.0, OMZ_FloatToWord(2.5f));
    x->GetValueProp()->SetKeyEase(0.0, OMZ_KeyEase::Smooth);
    std::string text;
    demo->Save(text);
    demo->Release();
    std::ofstream(path, std::ios::binary) << text;
}

// Starts the editor with its output in the work folder's file output.
pid_t Launch(const std::string& editor, const std::string& output, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((g_work + "/" + output).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv{const_cast<char*>(editor.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(editor.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// A connected demo that says nothing costs no frames: the editor, paused,
// draws when something happens only. It quits by itself after 6 s; its
// --stats say how many frames it painted paused.
void IdleWhileConnected(const std::string& editor, const std::string& document, const std::string& port)
{
    std::printf("a connected, idle demo: the paused editor draws no frames:\n");
    g_editor = Launch(editor, "idle.txt", {"--size", "1280x800", "--stats", "--quit-after", "6", "--sync-port", port,
                                           document});
    SyncTestClient demo;
    Connect(demo, static_cast<uint16_t>(std::atoi(port.c_str())));
    Expect(demo, "PAUSE 1");
    Expect(demo, "SET_ROW 0");
    demo.GetTrack("camera:x");
    Expect(demo, "SET_KEY 0 0 1 2");
    Expect(demo, "SET_KEY 0 8 2.5 0");
    const double idleFrom = Now();
    int status = 0;
    while (waitpid(g_editor, &status, WNOHANG) == 0) {
        if (Now() - idleFrom > 30)
            Fail("the editor did not quit after --quit-after 6");
        Sleep(100);
    }
    g_editor = -1;
    const std::string out = ReadAll(g_work + "/idle.txt");
    const size_t at = out.find("omzedit: paused: ");
    double seconds = 0.0;
    long frames = -1;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "omzedit: paused: %lf s, %ld frames painted", &seconds, &frames) != 2)
        Fail("no paused figures in the editor's --stats:\n" + out);
    std::printf("  %ld frames painted in %.1f s paused, %.1f s of it with the demo connected and idle\n", frames,
                seconds, Now() - idleFrom);
    // A few to start with, a few for the handshake and the tracks; not one
    // a frame time while the demo is idle.
    if (frames > 25)
        Fail("the editor painted " + std::to_string(frames) + " frames while paused with an idle demo connected");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: omzedit_sync_check <omzedit> <work folder> <port>\n");
        return 2;
    }
    const std::string editor = argv[1];
    g_work = argv[2];
    // The first pair of free ports from the one given (TCP, then WebSocket).
    uint16_t port = static_cast<uint16_t>(std::atoi(argv[3]));
    while (port < 65000 && !(PortFree(port) && PortFree(uint16_t(port + 1))))
        port = uint16_t(port + 2);
    g_probe = g_work + "/probe.txt";
    const std::string document = g_work + "/sync.xml";
    WriteDocument(document);

    const std::string portText = std::to_string(port);
    IdleWhileConnected(editor, document, portText);
    g_editor = Launch(editor, "editor.txt", {"--layout", "--size", "1280x800", "--stats", "--probe", g_probe,
                                             "--sync-port", portText, document});
    float r[4];
    if (!Rect("track:camera:x", r))
        Fail("the editor never showed the track camera:x in its timeline");
    // Without a window manager activating may fail: the focus is enough.
    if (std::system("xdotool search --sync --name omzedit windowactivate --sync >/dev/null 2>&1") != 0)
        Xdotool("search --sync --name omzedit windowfocus --sync");

    std::printf("connect, ask for camera:x (in the document), camera:y and fade (new):\n");
    SyncTestClient demo;
    Connect(demo, port);
    Expect(demo, "PAUSE 1");
    Expect(demo, "SET_ROW 0");
    demo.GetTrack("camera:x");
    demo.GetTrack("camera:y");
    demo.GetTrack("fade");
    Expect(demo, "SET_KEY 0 0 1 2");
    Expect(demo, "SET_KEY 0 8 2.5 0");
    NothingMore(demo, "the keys of camera:x");
    if (!Rect("track:fade", r) || !Rect("track:camera:y", r) || !Rect("group:camera", r) || !Rect("sync:connected", r))
        Fail("the editor does not show the new tracks under their group, or the connection");

    std::printf("select fade, step a row, set a key, undo it:\n");
    Rect("track:fade", r);
    Xdotool("mousemove " + std::to_string(int(r[0] + 40)) + " " + std::to_string(int(r[1] + r[3] / 2)) + " click 1");
    Sleep(300);
    Xdotool("key Right");
    Expect(demo, "SET_ROW 1");
    double pressed = Now();
    Xdotool("key k");
    Expect(demo, "SET_KEY 2 1 0 0");
    const double keyLatency = Now() - pressed;
    pressed = Now();
    Xdotool("key ctrl+z");
    Expect(demo, "DELETE_KEY 2 1");
    const double undoLatency = Now() - pressed;

    std::printf("the demo's row moves the editor's cursor: a key set there:\n");
    demo.SetRow(16);
    Sleep(400);
    Xdotool("key k");
    Expect(demo, "SET_KEY 2 16 0 0");
    NothingMore(demo, "the key at row 16");

    std::printf("play: the demo plays and streams its rows at 60 a second; pause:\n");
    Xdotool("key space");
    Expect(demo, "PAUSE 0");
    const double streamStart = Now();
    uint32_t row = 16;
    for (int i = 0; i < 240; ++i) {
        demo.SetRow(++row);
        const double due = streamStart + (i + 1) / 60.0;
        const double wait = due - Now();
        if (wait > 0)
            Sleep(int(wait * 1000));
    }
    Xdotool("key space");
    ExpectAfterRows(demo, "PAUSE 1");

    std::printf("Ctrl+S saves the document and the demo's tracks:\n");
    const std::string before = ReadAll(document);
    Xdotool("key ctrl+s");
    Expect(demo, "SAVE_TRACKS");
    const std::string saved = ReadAll(document);
    if (saved == before || saved.find("camera:y") == std::string::npos ||
        saved.find("<key frame=\"4\" value=\"0\" ease=\"step\"/>") == std::string::npos)
        Fail("the saved document lacks the new tracks or the key at beat 4");

    std::printf("disconnect; a demo connecting again gets every key:\n");
    demo.Close();
    Sleep(500);
    SyncTestClient again;
    Connect(again, port);
    Expect(again, "PAUSE 1");
    const std::string at = Next(again, "SET_ROW");
    if (at.compare(0, 8, "SET_ROW ") != 0)
        Fail("expected SET_ROW after PAUSE, got " + at);
    again.GetTrack("camera:x");
    again.GetTrack("camera:y");
    again.GetTrack("fade");
    Expect(again, "SET_KEY 0 0 1 2");
    Expect(again, "SET_KEY 0 8 2.5 0");
    Expect(again, "SET_KEY 2 16 0 0");
    NothingMore(again, "every key");

    std::printf("a second demo meanwhile is refused:\n");
    SyncTestClient second;
    if (!second.Connect(SyncTestClient::Transport::Tcp, port))
        Fail("the second demo could not even connect");
    second.Greet();
    if (!second.WaitClosed())
        Fail("the second demo was not refused");
    std::printf("  refused\n");

    std::printf("a new document: the first Ctrl+S saves it as, and the demo saves its tracks:\n");
    Xdotool("key ctrl+n");
    Sleep(500);
    Xdotool("key ctrl+s");
    if (!Rect("dialog:name", r))
        Fail("Ctrl+S on a new document opened no Save As");
    Xdotool("mousemove " + std::to_string(int(r[0] + r[2] / 2)) + " " + std::to_string(int(r[1] + r[3] / 2)) +
            " click 1");
    Sleep(200);
    // Held, not tapped: a tapped Ctrl+A does not select the field's text.
    Xdotool("keydown ctrl key a keyup ctrl");
    const std::string untitled = g_work + "/untitled.xml";
    Xdotool("type " + untitled);
    Xdotool("key Return");
    // Typing the name and saving take a while in the sanitizer build on a
    // loaded machine: 20 s. The new document has none of the tracks and its cursor at 0: the keys
    // deleted and the row go first.
    for (int i = 0;; ++i) {
        const std::string got = Next(again, "SAVE_TRACKS after Save As", 20000);
        if (got == "SAVE_TRACKS") {
            std::printf("  got SAVE_TRACKS\n");
            break;
        }
        if ((got.compare(0, 11, "DELETE_KEY ") != 0 && got != "SET_ROW 0") || i > 10)
            Fail("expected SAVE_TRACKS after Save As, the editor sent " + got);
    }
    if (ReadAll(untitled).empty())
        Fail("Save As did not write " + untitled);
    again.Close();

    Xdotool("key ctrl+q");
    int status = 0;
    for (int i = 0; i < 100 && waitpid(g_editor, &status, WNOHANG) == 0; ++i)
        Sleep(100);
    if (waitpid(g_editor, &status, WNOHANG) == 0) {
        Fail("the editor did not quit on Ctrl+Q");
    }
    g_editor = -1;
    std::printf("figures:\n  key press (xdotool) to the demo receiving SET_KEY: %.1f ms; undo to DELETE_KEY: %.1f ms\n",
                1e3 * keyLatency, 1e3 * undoLatency);
    std::printf("  the editor while the demo streamed 60 rows a second (its --stats):\n");
    std::istringstream stats(ReadAll(g_work + "/editor.txt"));
    std::string line;
    while (std::getline(stats, line))
        if (line.compare(0, 8, "omzedit:") == 0)
            std::printf("    %s\n", line.c_str());
    std::printf("PASS\n");
    return 0;
}
