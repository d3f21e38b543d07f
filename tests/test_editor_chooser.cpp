// Which file chooser the editor uses, how zenity and kdialog are asked, and
// the background run of such a program: a fake zenity on PATH answers as
// the real one does (a path, a cancel, a display it cannot open, no answer
// at all).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "ChooserRules.h"
#include "DesktopChooser.h"
#include "support/TestFiles.h"

namespace {

using K = ChooserKind;

ChooserEnvironment Desktop(const std::string& setting, bool display, bool bus, bool zenity, bool kdialog,
                           const std::string& desktop = "GNOME")
{
    // Everything the choice depends on is passed in this struct, so the order can be tested on a
    // machine that has neither a desktop nor the programs.
    ChooserEnvironment e;
    e.setting = setting;
    e.display = display;
    e.sessionBus = bus;
    // Taken as built in each environment made here; the one test that needs it missing switches it
    // off afterwards.
    e.portalBuilt = true;
    // An empty path means that the program was not found, the same answer FindProgram gives. These
    // paths are only carried along and never run.
    e.zenity = zenity ? "/usr/bin/zenity" : "";
    e.kdialog = kdialog ? "/usr/bin/kdialog" : "";
    e.desktop = desktop;
    return e;
}

ChooserRequest SaveRequest(const std::string& folder)
{
    ChooserRequest request;
    request.save = true;
    request.title = "Save the document as";
    request.folder = folder;
    request.name = "demo.xml";
    // Endings carry their dot. The commands turn each into a lower and an upper case pattern,
    // ".xml" into "*.xml *.XML".
    request.endings = {".xml"};
    return request;
}

// A zenity that writes its arguments, one a line, beside itself and then
// does what FAKE_CHOOSER says.
std::string FakeChooserFolder()
{
    const std::string bin = omztest::ScratchPath("bin");
    // The result is not looked at because the folder may be there from an earlier call; the script
    // is simply written again.
    mkdir(bin.c_str(), 0755);
    const std::string program = bin + "/zenity";
    // One argument a line shows where each argument ends, so a title with spaces can be told from
    // several arguments. In the hang case exec puts sleep in the shell's place under the same
    // process number, so ending that process ends the wait and leaves no child behind.
    omztest::WriteText(program, "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                                "case \"$FAKE_CHOOSER\" in\n"
                                "choose) echo '/home/maker/new demo.xml' ;;\n"
                                "cancel) exit 1 ;;\n"
                                "nodisplay) echo '(zenity:12): Gtk-WARNING **: cannot open display: :9' >&2; exit 1 ;;\n"
                                "hang) exec sleep 30 ;;\n"
                                "esac\n");
    // FindProgram takes only runnable files, so without this the fake would be passed over.
    chmod(program.c_str(), 0755);
    return bin;
}

ChooserOutcome RunFake(const char* behaviour, const ChooserRequest& request, bool stopEarly = false)
{
    // The script reads this variable from the environment it inherits, so it has to be set before
    // Start.
    setenv("FAKE_CHOOSER", behaviour, 1);
    // The fake's folder comes first, so it wins over a real zenity in /usr/bin.
    const std::string program = FindProgram("zenity", FakeChooserFolder() + ":/usr/bin");
    DesktopChooser chooser;
    // Atomic, so that the callback may come from another thread than the one that polls.
    std::atomic<bool> woken{false};
    chooser.SetWake([&woken]() { woken = true; });
    std::string error;
    EXPECT_TRUE(chooser.Start(K::Zenity, program, request, error)) << error;
    // The fake may already have ended when this second call comes, so the refusal has to last
    // until Poll has handed over the outcome and not just as long as the program runs.
    EXPECT_FALSE(chooser.Start(K::Zenity, program, request, error)) << "one at a time";
    ChooserOutcome outcome;
    const auto started = std::chrono::steady_clock::now();
    // Poll does not wait; it returns false until there is an outcome, so the loop sleeps between
    // calls.
    while (!chooser.Poll(outcome)) {
        if (stopEarly) {
            // The pause gives the program time to start, so that Stop meets one that is really
            // running.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            chooser.Stop();
            EXPECT_FALSE(chooser.IsRunning());
            // The hanging fake sleeps for 30 seconds. Coming back within 5 shows that Stop ended
            // it and did not wait for it.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
            // This state is filled in by the helper, not reported by the chooser, so a caller that
            // stops early learns nothing from it.
            outcome.state = ChooserOutcome::State::Cancelled;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A limit, so that a chooser that never answers fails this test and does not hang the
        // whole run.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) {
            ADD_FAILURE() << "the chooser never came back";
            chooser.Stop();
            break;
        }
    }
    // The wake has to have happened by the time Poll returns true; an interface that sleeps until
    // it is woken would otherwise not come to ask.
    EXPECT_TRUE(woken) << "the interface's loop is woken when the chooser comes back";
    EXPECT_FALSE(chooser.IsRunning());
    return outcome;
}

} // namespace

TEST(EditorChooser, TheDesktopsChooserFirstTheEditorsOwnLastAndWhenAskedFor)
{
    // The editor's own dialog closes the list in every row, so there is always something left to
    // try. KDE puts kdialog ahead of zenity. A setting that names zenity skips the display check
    // made by the automatic order, but the program still has to be there.
    struct Case {
        ChooserEnvironment environment;
        std::vector<K> order;
    } cases[] = {
        {Desktop("", true, true, true, true), {K::Portal, K::Zenity, K::Kdialog, K::Own}},
        {Desktop("auto", true, true, true, true, "KDE"), {K::Portal, K::Kdialog, K::Zenity, K::Own}},
        {Desktop("", true, false, true, false), {K::Zenity, K::Own}},
        {Desktop("", true, false, false, true), {K::Kdialog, K::Own}},
        {Desktop("", true, false, false, false), {K::Own}},
        // Without a display variable nothing of the desktop's can show.
        {Desktop("", false, true, true, true), {K::Own}},
        // The setting names one: that one, and the editor's own if it fails.
        {Desktop("own", true, true, true, true), {K::Own}},
        {Desktop("zenity", false, true, true, true), {K::Zenity, K::Own}},
        {Desktop("kdialog", true, true, true, true), {K::Kdialog, K::Own}},
        {Desktop("portal", true, true, true, true), {K::Portal, K::Own}},
        {Desktop("portal", true, false, true, true), {K::Own}},
        {Desktop("zenity", true, true, false, true), {K::Own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("setting \"" + c.environment.setting + "\"");
        EXPECT_EQ(ChooserOrder(c.environment), c.order);
    }
    // The portal needs a display, a session bus and support built in. The table covers the first
    // two; here only the third is taken away, and the rest of the order stays as it was.
    ChooserEnvironment noDbus = Desktop("", true, true, true, false);
    noDbus.portalBuilt = false;
    EXPECT_EQ(ChooserOrder(noDbus), (std::vector<K>{K::Zenity, K::Own}));

    std::string warning;
    // An unknown setting does not fall back to the automatic order: only the editor's own dialog
    // is left, and the warning says why. The warning argument may be left out, as in the calls
    // above.
    EXPECT_EQ(ChooserOrder(Desktop("gtk", true, true, true, true), &warning), std::vector<K>{K::Own});
    EXPECT_EQ(warning, "OMZEDIT_FILE_CHOOSER=gtk: expected own, portal, zenity, kdialog or auto; using the "
                       "editor's own dialog");
    // Emptied so that the text of the call before cannot pass for this one's.
    warning.clear();
    ChooserOrder(Desktop("zenity", true, true, false, false), &warning);
    EXPECT_EQ(warning, "OMZEDIT_FILE_CHOOSER=zenity: not available here; using the editor's own dialog");

    // This goes through the real environment. "own" gives the same order whatever is installed on
    // the machine, so the result does not depend on where the test runs.
    setenv("OMZEDIT_FILE_CHOOSER", "own", 1);
    EXPECT_EQ(ChooserOrder(ReadChooserEnvironment()), std::vector<K>{K::Own});
    // Taken away again, since the variable belongs to the whole process and would steer later
    // reads of the environment.
    unsetenv("OMZEDIT_FILE_CHOOSER");
}

TEST(EditorChooser, ProgramsAreFoundOnPathOnlyInAbsoluteFoldersAndWhenRunnable)
{
    const std::string bin = FakeChooserFolder();
    // A folder that does not exist is passed over and the search goes on with the next.
    EXPECT_EQ(FindProgram("zenity", "/nonexistent:" + bin), bin + "/zenity");
    EXPECT_EQ(FindProgram("zenity", "/nonexistent"), "");
    EXPECT_EQ(FindProgram("args.txt", bin), "") << "not runnable";
    // A folder made with mode 0755 has its execute bits set, so a check of permissions alone would
    // accept it; it must also be a regular file.
    EXPECT_EQ(FindProgram("bin", omztest::ScratchDir()), "") << "a folder";
    // A name that contains a slash is taken as a path and needs no search path.
    EXPECT_EQ(FindProgram(bin + "/zenity", ""), bin + "/zenity");
}

TEST(EditorChooser, ZenityAndKdialogAreAskedForTheRequest)
{
    const ChooserRequest save = SaveRequest("/home/maker/demos");
    // The command is a list of arguments, not a shell line, so the title needs no quotes around
    // its spaces. Folder and name are joined with one slash, and the filter gives the patterns
    // once as its label and once as the patterns themselves.
    EXPECT_EQ(ChooserCommand(K::Zenity, "/usr/bin/zenity", save),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--title=Save the document as", "--save",
                                        "--confirm-overwrite", "--filename=/home/maker/demos/demo.xml",
                                        "--file-filter=*.xml *.XML | *.xml *.XML", "--file-filter=All files | *"}));
    // kdialog takes the title and the start path as separate arguments, where zenity has them
    // after an equals sign. It is given neither an overwrite option nor a filter for all files.
    EXPECT_EQ(ChooserCommand(K::Kdialog, "/usr/bin/kdialog", save),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Save the document as", "--getsavefilename",
                                        "/home/maker/demos/demo.xml", "*.xml *.XML|*.xml *.XML"}));

    ChooserRequest open;
    open.title = "Choose a file";
    // This folder already ends in a slash, which must not be doubled. With no name to add, the
    // start path is the folder itself, its slash kept.
    open.folder = "/home/maker/demos/";
    open.endings = {".jpg", ".bmp", ".png"};
    EXPECT_EQ(ChooserCommand(K::Zenity, "zenity", open),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose a file",
                                        "--filename=/home/maker/demos/",
                                        "--file-filter=*.jpg *.JPG *.bmp *.BMP *.png *.PNG | *.jpg *.JPG *.bmp "
                                        "*.BMP *.png *.PNG",
                                        "--file-filter=All files | *"}));
    // Without endings the filter argument is left out entirely; an empty one is not passed.
    open.endings.clear();
    EXPECT_EQ(ChooserCommand(K::Kdialog, "kdialog", open),
              (std::vector<std::string>{"kdialog", "--title", "Choose a file", "--getopenfilename",
                                        "/home/maker/demos/"}));
}

TEST(EditorChooser, AProgramsExitSaysChosenCancelledOrFailed)
{
    using S = ChooserOutcome::State;
    // The status is in the form wait gives: an exit code sits in the second byte, so 1 << 8 is
    // exit code 1, and a plain 9 means ended by signal 9. Exit code 1 alone means cancelled; with
    // an error about the display it is a failure, while a mere Gtk-Message changes nothing. Only
    // the first line of the errors goes into the reason.
    struct Case {
        int status;
        const char* output;
        const char* errors;
        S state;
        const char* text; // the path, or the reason
    } cases[] = {
        {0, "/home/maker/a b.xml\n", "", S::Chosen, "/home/maker/a b.xml"},
        {0, "/x.xml", "Gtk-Message: mapped without a transient parent", S::Chosen, "/x.xml"},
        {0, "relative.xml\n", "", S::Failed, "it gave no absolute path: \"relative.xml\""},
        {1 << 8, "", "", S::Cancelled, ""},
        {1 << 8, "", "Gtk-Message: mapped without a transient parent\n", S::Cancelled, ""},
        {1 << 8, "", "cannot open display: :9\nmore", S::Failed, "it ended with status 1: cannot open display: :9"},
        {255 << 8, "", "", S::Failed, "it ended with status 255"},
        {9, "", "", S::Failed, "it was ended by signal 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " / " + c.errors);
        const ChooserOutcome outcome = ChooserProgramOutcome(c.status, c.output, c.errors);
        EXPECT_EQ(outcome.state, c.state);
        // An outcome is read by its state: the path counts when a file was chosen, the reason
        // otherwise, and for a cancel that reason is empty.
        EXPECT_EQ(c.state == S::Chosen ? outcome.path : outcome.reason, c.text);
    }
}

TEST(EditorChooser, FileUrisBecomePaths)
{
    // Escapes are decoded byte by byte and once: "%C3%A4" gives the two bytes of one UTF-8 letter,
    // and "%25" gives a plain "%". A cut-off "%2" is kept as written. An escaped zero byte empties
    // the result, since a C path would end there, and so does any host but localhost.
    const char* cases[][2] = {
        {"file:///home/maker/a%20b.xml", "/home/maker/a b.xml"},
        {"file:///t%C3%A4st/%25.xml", "/t\xC3\xA4st/%.xml"},
        {"file://localhost/x.xml", "/x.xml"},
        {"file:///bad%2", "/bad%2"},
        {"file:///nul%00.xml", ""},
        {"file://other-host/x.xml", ""},
        {"http://example.org/x.xml", ""},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(FileUriToPath(c[0]), c[1]) << c[0];
}

// The real program path, end to end, through a fake zenity on PATH.
TEST(EditorChooser, ZenityRunsInTheBackgroundAndItsAnswerComesBack)
{
    const ChooserRequest request = SaveRequest("/home/maker");
    // The path has a space and echo adds a line break; the space must stay and the line break must
    // go.
    ChooserOutcome outcome = RunFake("choose", request);
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Chosen);
    EXPECT_EQ(outcome.path, "/home/maker/new demo.xml");
    // The script wrote this file during the run just finished, so it has to be read before the
    // next run overwrites it. It shows what really reached the program, beyond what ChooserCommand
    // returns.
    EXPECT_EQ(omztest::ReadText(omztest::ScratchPath("bin/args.txt")),
              "--file-selection\n--title=Save the document as\n--save\n--confirm-overwrite\n"
              "--filename=/home/maker/demo.xml\n--file-filter=*.xml *.XML | *.xml *.XML\n"
              "--file-filter=All files | *\n");

    EXPECT_EQ(RunFake("cancel", request).state, ChooserOutcome::State::Cancelled);

    // The exit status is 1, just as for a cancel; only the text on the error stream tells them
    // apart. A failure lets the next chooser be tried, while a cancel is the user's answer.
    outcome = RunFake("nodisplay", request);
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Failed);
    EXPECT_EQ(outcome.reason, "it ended with status 1: (zenity:12): Gtk-WARNING **: cannot open display: :9");

    // Abandoned while open: the program is ended at once.
    RunFake("hang", request, true);
}

TEST(EditorChooser, AProgramThatCannotRunFailsAndTheEditorsOwnCannotRunInTheBackground)
{
    DesktopChooser chooser;
    std::string error;
    // Start succeeds although there is nothing to run. That the program could not be started comes
    // back later through Poll, like any other outcome.
    ASSERT_TRUE(chooser.Start(K::Zenity, omztest::ScratchPath("no-such-program"), ChooserRequest(), error));
    ChooserOutcome outcome;
    while (!chooser.Poll(outcome))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Failed);
    // The system's own error text is part of the reason, so the error from the attempt to run the
    // program has to find its way back to the chooser.
    EXPECT_EQ(outcome.reason, "cannot run " + omztest::ScratchPath("no-such-program") + ": No such file or directory");
    // The earlier run has been collected by Poll, so this refusal is about the kind and not about
    // a chooser still running. It comes from Start itself, with its reason in error and nothing to
    // poll for.
    EXPECT_FALSE(chooser.Start(K::Own, "", ChooserRequest(), error));
    EXPECT_EQ(error, "the editor's own dialog does not run in the background");
}

// Without a portal on the bus (here: no bus at all) the portal fails at
// once, so the next chooser is tried.
TEST(EditorChooser, ThePortalFailsAtOnceWhereNoneRuns)
{
    // The address names a socket that does not exist, so the connection fails whether or not the
    // machine has a session bus of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + omztest::ScratchPath("no-bus-here")).c_str(), 1);
    // It stays false, so the early return can only come from the failed connection and not from a
    // request to stop.
    std::atomic<bool> stop{false};
    const auto started = std::chrono::steady_clock::now();
    const ChooserOutcome outcome = RunPortalChooser(ChooserRequest(), stop);
    // The call is made directly and blocks this thread, so its duration is what the editor would
    // wait before it goes on to the next chooser.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Failed);
    EXPECT_FALSE(outcome.reason.empty());
}
