// The desktop portal's file chooser, end to end: a bus of the test's own
// (dbus-daemon) with a stand-in portal that records what it is asked and
// answers as a real one does, with the Response signal on the request's
// path. Skipped where the editor is built without D-Bus or dbus-daemon is
// missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DesktopChooser.h"

#ifdef OMZ_HAVE_DBUS
#include <dbus/dbus.h>

namespace {

// What the stand-in portal was asked.
struct Asked {
    // Each string holds the text Describe made of the value. An option the call does not carry
    // leaves its field empty, so the OpenFile test expects an empty currentName.
    std::string method, title, token, currentName, currentFolder, filters;
    bool modal = false;
};

// Reads a variant's value as text: strings, booleans, byte strings and the
// filters' (sa(us)) list, enough for the options the editor sends.
std::string Describe(DBusMessageIter* it)
{
    // Containers are described by recursion. The iterator passed in is never advanced, so the
    // caller steps to the next value itself. A type with no branch here gives empty text.
    std::string out;
    const int type = dbus_message_iter_get_arg_type(it);
    if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(it, &text);
        return text;
    }
    if (type == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic(it, &value);
        return value ? "true" : "false";
    }
    if (type == DBUS_TYPE_UINT32) {
        dbus_uint32_t value = 0;
        dbus_message_iter_get_basic(it, &value);
        return std::to_string(value);
    }
    if (type == DBUS_TYPE_BYTE) {
        unsigned char value = 0;
        dbus_message_iter_get_basic(it, &value);
        // A zero byte becomes the two characters backslash and 0, which keeps a byte string's
        // terminator visible: the folder is expected as /home/maker/demos\0.
        return value ? std::string(1, static_cast<char>(value)) : std::string("\\0");
    }
    if (type == DBUS_TYPE_ARRAY || type == DBUS_TYPE_STRUCT || type == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        // The first element decides whether an array is a byte string, whose characters run
        // together without brackets or commas. Other arrays and structs get both, and a variant
        // adds nothing around its value. So a filter struct holding a name and one pattern struct
        // reads (All files,((0,*))).
        const bool bytes = type == DBUS_TYPE_ARRAY && dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_BYTE;
        out += bytes || type == DBUS_TYPE_VARIANT ? "" : "(";
        bool first = true;
        while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
            if (!first && !bytes)
                out += ",";
            out += Describe(&inner);
            first = false;
            dbus_message_iter_next(&inner);
        }
        out += bytes || type == DBUS_TYPE_VARIANT ? "" : ")";
    }
    return out;
}

// Owns a private bus connection and the thread that serves it. Once the constructor has started
// that thread, only the thread reads or sends on the connection until the destructor has joined
// it.
class StandInPortal {
public:
    // answer: the response code; uri: what it chose.
    StandInPortal(const std::string& address, dbus_uint32_t answer, std::string uri)
        : m_answer(answer), m_uri(std::move(uri))
    {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        // A connection opened by address must register with the bus before it can ask for a name.
        // DO_NOT_QUEUE makes the request fail at once when the name is taken, instead of waiting
        // behind the present owner.
        if (m_connection && dbus_bus_register(m_connection, &error) &&
            dbus_bus_request_name(m_connection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            m_thread = std::thread([this]() { Serve(); });
        else
            ADD_FAILURE() << "the stand-in portal could not take its name: "
                          << (error.message ? error.message : "no connection");
        dbus_error_free(&error);
    }
    ~StandInPortal()
    {
        // The order matters: the thread must have ended before the connection it uses is closed,
        // and destroying a std::thread that is still joinable ends the program. The thread is not
        // joinable if the constructor failed. A private connection must also be closed before its
        // last reference is dropped.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection) {
            // Given up before leaving, so the next stand-in may take it.
            dbus_bus_release_name(m_connection, "org.freedesktop.portal.Desktop", nullptr);
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
    }
    // Written by the serving thread before it sends any reply, so a test reads it only once the
    // chooser has given an outcome.
    Asked asked;
    std::atomic<bool> closed{false};

private:
    void Serve()
    {
        // Waits at most 20 ms for traffic, so m_stop is noticed soon after it is set. The loop
        // also ends when the connection is lost.
        while (!m_stop && dbus_connection_read_write(m_connection, 20)) {
            // One read can bring in several messages, so the queue is emptied before waiting
            // again. A popped message belongs to this code and must be unreferenced.
            while (DBusMessage* call = dbus_connection_pop_message(m_connection)) {
                if (dbus_message_is_method_call(call, "org.freedesktop.portal.Request", "Close"))
                    closed = true;
                if (dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser", "SaveFile") ||
                    dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser", "OpenFile"))
                    Answer(call);
                dbus_message_unref(call);
            }
        }
    }

    void Answer(DBusMessage* call)
    {
        // The arguments are read in order: parent window, title, then the dictionary of options.
        // The token among the options is needed for the request's path, so the whole dictionary is
        // read before anything is sent.
        asked.method = dbus_message_get_member(call);
        DBusMessageIter args, dict;
        dbus_message_iter_init(call, &args);
        dbus_message_iter_next(&args); // the parent window
        asked.title = Describe(&args);
        dbus_message_iter_next(&args);
        for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
             dbus_message_iter_next(&dict)) {
            DBusMessageIter entry;
            dbus_message_iter_recurse(&dict, &entry);
            const std::string key = Describe(&entry);
            dbus_message_iter_next(&entry);
            const std::string value = Describe(&entry);
            if (key == "handle_token")
                asked.token = value;
            else if (key == "current_name")
                asked.currentName = value;
            else if (key == "current_folder")
                asked.currentFolder = value;
            else if (key == "filters")
                asked.filters = value;
            else if (key == "modal")
                asked.modal = value == "true";
        }
        // The request's path contains the caller's unique bus name without its colon and with dots
        // turned into underscores: ":1.5" becomes "1_5". The caller can thus work out the path
        // from its own name and token.
        std::string sender = dbus_message_get_sender(call) + 1;
        for (char& c : sender)
            c = c == '.' ? '_' : c;
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + asked.token;
        DBusMessage* reply = dbus_message_new_method_return(call);
        const char* path = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
        // The method reply goes out before the signal, and also when no answer will follow, so the
        // caller has a request path that it can close.
        dbus_connection_send(m_connection, reply, nullptr);
        dbus_message_unref(reply);
        if (m_answer == 99)
            return; // never answers: the maker walks away
        DBusMessage* signal = dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out, results, entry, variant, uris;
        // The signal carries the response code and a dictionary whose one entry is "uris", a
        // variant holding a list of strings. A cancel sends the same shape with one empty string.
        // Containers must be closed in the reverse order of their opening.
        dbus_message_iter_init_append(signal, &out);
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &m_answer);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        const char* uri = m_uri.c_str();
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&out, &results);
        dbus_connection_send(m_connection, signal, nullptr);
        dbus_connection_flush(m_connection);
        dbus_message_unref(signal);
    }

    DBusConnection* m_connection = nullptr;
    dbus_uint32_t m_answer;
    std::string m_uri;
    // Started in the constructor's body, when m_stop below already has its value. Starting it in
    // the initialiser list would let Serve read m_stop too early.
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// One bus for the whole program: the D-Bus library reads the session bus's
// address once a process.
class EditorPortal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0)
            return;
        // With --fork the command returns while the bus lives on in the background. The address
        // and the process id both go to standard output and are read below in that order. If
        // either line is missing, s_address stays empty or s_pid stays -1, and SetUp fails the
        // test.
        FILE* daemon = popen("/usr/bin/dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!daemon)
            return;
        char line[512] = "";
        if (fgets(line, sizeof line, daemon))
            s_address = std::string(line).substr(0, std::string(line).find('\n'));
        if (fgets(line, sizeof line, daemon))
            s_pid = std::atoi(line);
        pclose(daemon);
        setenv("DBUS_SESSION_BUS_ADDRESS", s_address.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // The check keeps the initial -1 away from kill, which would take it as every process this
        // user may signal.
        if (s_pid > 0)
            kill(s_pid, SIGTERM);
    }
    void SetUp() override
    {
        // A missing dbus-daemon skips the test, while one that is there but did not start properly
        // fails it in the assertions below.
        if (access("/usr/bin/dbus-daemon", X_OK) != 0)
            GTEST_SKIP() << "dbus-daemon is missing";
        ASSERT_FALSE(s_address.empty()) << "dbus-daemon gave no address";
        ASSERT_GT(s_pid, 0);
        m_address = s_address;
    }
    static std::string s_address;
    static pid_t s_pid;
    std::string m_address;
};
std::string EditorPortal::s_address;
pid_t EditorPortal::s_pid = -1;

// The one ending here is expected to reach the portal as two patterns, *.xml and *.XML, followed
// by an "All files" filter.
ChooserRequest SaveRequest()
{
    ChooserRequest request;
    request.save = true;
    request.title = "Save the document as";
    request.folder = "/home/maker/demos";
    request.name = "demo.xml";
    request.endings = {".xml"};
    return request;
}

} // namespace

TEST_F(EditorPortal, NoPortalOnTheBusFailsAtOnce)
{
    std::atomic<bool> stop{false};
    const ChooserOutcome outcome = RunPortalChooser(SaveRequest(), stop);
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Failed);
    EXPECT_EQ(outcome.reason, "no desktop portal runs on the session bus");
}

TEST_F(EditorPortal, TheChosenFileComesBackAsAPath)
{
    StandInPortal portal(m_address, 0, "file:///home/maker/new%20takes/demo.xml");
    DesktopChooser chooser;
    std::string error;
    ASSERT_TRUE(chooser.Start(ChooserKind::Portal, "", SaveRequest(), error)) << error;
    ChooserOutcome outcome;
    // Polls up to 2000 times with 5 ms between, so a chooser that never finishes fails the test
    // after about ten seconds instead of hanging it.
    for (int i = 0; i < 2000 && !chooser.Poll(outcome); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(outcome.state, ChooserOutcome::State::Chosen) << outcome.reason;
    EXPECT_EQ(outcome.path, "/home/maker/new takes/demo.xml");
    EXPECT_EQ(portal.asked.method, "SaveFile");
    EXPECT_EQ(portal.asked.title, "Save the document as");
    EXPECT_EQ(portal.asked.currentName, "demo.xml");
    EXPECT_EQ(portal.asked.currentFolder, "/home/maker/demos\\0");
    EXPECT_EQ(portal.asked.filters, "((*.xml,((0,*.xml),(0,*.XML))),(All files,((0,*))))");
    EXPECT_TRUE(portal.asked.modal);
}

TEST_F(EditorPortal, ACancelIsACancelAndAnAbandonedRequestIsClosed)
{
    {
        StandInPortal portal(m_address, 1, "");
        std::atomic<bool> stop{false};
        ChooserRequest open = SaveRequest();
        open.save = false;
        EXPECT_EQ(RunPortalChooser(open, stop).state, ChooserOutcome::State::Cancelled);
        EXPECT_EQ(portal.asked.method, "OpenFile");
        EXPECT_EQ(portal.asked.currentName, "");
    }
    StandInPortal silent(m_address, 99, "");
    DesktopChooser chooser;
    std::string error;
    ASSERT_TRUE(chooser.Start(ChooserKind::Portal, "", SaveRequest(), error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ChooserOutcome outcome;
    EXPECT_FALSE(chooser.Poll(outcome));
    chooser.Stop();
    for (int i = 0; i < 400 && !silent.closed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(silent.closed) << "the portal is told to close its chooser";
}

#else

TEST(EditorPortal, BuiltWithoutDbus) { GTEST_SKIP() << "this editor is built without D-Bus"; }

#endif
