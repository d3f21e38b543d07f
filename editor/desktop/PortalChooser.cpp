// The desktop portal's file chooser (org.freedesktop.portal.FileChooser):
// a method call that opens the chooser and returns a request's object path
// at once, then the request's Response signal with the chosen file's URI.
// Runs on a private connection of the chooser's background thread.
#include "DesktopChooser.h"

#ifdef OMZ_HAVE_DBUS

#include <atomic>
#include <dbus/dbus.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kPortal = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";

// The connection and the error, released on every way out.
struct Bus {
    // A private connection, owned here: it must be closed before its last reference is dropped,
    // which the destructor does in that order.
    DBusConnection* connection = nullptr;
    DBusError error;
    Bus() { dbus_error_init(&error); }
    ~Bus()
    {
        dbus_error_free(&error);
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
    // Adds the D-Bus error's message, or its name when it has no message, to what was being tried;
    // with no error set the text stays as given.
    std::string Reason(const std::string& what)
    {
        std::string reason = what;
        if (dbus_error_is_set(&error))
            reason += std::string(": ") + (error.message ? error.message : error.name);
        return reason;
    }
};

// One option of the a{sv} dictionary: opened with its key and the value's
// signature, the value appended to variant, then closed.
void OpenOption(DBusMessageIter* dict, const char* key, const char* signature, DBusMessageIter* entry,
                DBusMessageIter* variant)
{
    // A dictionary entry takes no signature of its own, as the enclosing array already fixes it;
    // the variant must be told what it will hold.
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
}

void CloseOption(DBusMessageIter* dict, DBusMessageIter* entry, DBusMessageIter* variant)
{
    // Containers close from the inside out: the variant first, then the entry that holds it.
    dbus_message_iter_close_container(entry, variant);
    dbus_message_iter_close_container(dict, entry);
}

// Adds an option with a single basic value. value is the address of the value, so for a string it
// is the address of a const char pointer and not the text itself.
void AddEntry(DBusMessageIter* dict, const char* key, int type, const char* signature, const void* value)
{
    DBusMessageIter entry, variant;
    OpenOption(dict, key, signature, &entry, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    CloseOption(dict, &entry, &variant);
}

// A folder as the portal takes it: its bytes with a closing zero.
void AddFolder(DBusMessageIter* dict, const std::string& folder)
{
    DBusMessageIter entry, variant, bytes;
    OpenOption(dict, "current_folder", "ay", &entry, &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(folder.c_str());
    // The size counts the closing zero that c_str() provides: "/tmp" goes out as 5 bytes. The call
    // takes the address of the data pointer.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(folder.size() + 1));
    dbus_message_iter_close_container(&variant, &bytes);
    CloseOption(dict, &entry, &variant);
}

// filters: a(sa(us)), each a name and its glob patterns (kind 0).
void AddFilters(DBusMessageIter* dict, const std::vector<std::string>& endings)
{
    // Without endings no filters option is sent at all, not even the "All files" one.
    if (endings.empty())
        return;
    std::vector<std::string> patterns;
    std::string name;
    for (const std::string& e : endings) {
        // An ending keeps its dot: ".xml" becomes the pattern "*.xml", and its upper-case form
        // adds "*.XML". The endings ".xml" and ".omz" give the name "*.xml *.omz".
        patterns.push_back("*" + e);
        std::string upper = e;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // An ending without lower-case letters, such as ".7", would give the same pattern twice.
        if (upper != e)
            patterns.push_back("*" + upper);
        name += (name.empty() ? "*" : " *") + e;
    }
    DBusMessageIter entry, variant, list;
    OpenOption(dict, "filters", "a(sa(us))", &entry, &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    // Appends one (sa(us)) structure to the open list: the label, then an array of kind and
    // pattern pairs. Each inner container is closed before the next value is added to the one
    // around it.
    auto filter = [&](const std::string& label, const std::vector<std::string>& globs) {
        DBusMessageIter item, rules, rule;
        const char* text = label.c_str();
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &item);
        dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &text);
        dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "(us)", &rules);
        for (const std::string& g : globs) {
            const dbus_uint32_t glob = 0;
            const char* pattern = g.c_str();
            dbus_message_iter_open_container(&rules, DBUS_TYPE_STRUCT, nullptr, &rule);
            dbus_message_iter_append_basic(&rule, DBUS_TYPE_UINT32, &glob);
            dbus_message_iter_append_basic(&rule, DBUS_TYPE_STRING, &pattern);
            dbus_message_iter_close_container(&rules, &rule);
        }
        dbus_message_iter_close_container(&item, &rules);
        dbus_message_iter_close_container(&list, &item);
    };
    // The wanted endings come first in the list, the filter that shows everything second.
    filter(name, patterns);
    filter("All files", {"*"});
    dbus_message_iter_close_container(&variant, &list);
    CloseOption(dict, &entry, &variant);
}

// The first URI of the Response's results ("uris": as), as a path.
std::string FirstChosenPath(DBusMessageIter* results)
{
    // The results may be absent or of another type, and reading an iterator as the wrong type is
    // an error in libdbus; hence a type check before each step down. An empty string means no path
    // was found.
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
        return "";
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(results, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // Moving the iterator on, from the key to its value, is part of the condition, so it
        // happens only for the "uris" key.
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            continue;
        dbus_message_iter_recurse(&variant, &uris);
        // An empty array of URIs has no string at its start, so it is passed over like a missing
        // one.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING)
            continue;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // Only the first URI is used; further ones in the array are ignored. The text belongs to
        // the message, so it is converted while the message is still held.
        return FileUriToPath(uri ? uri : "");
    }
    return "";
}

// Tells the portal to close the chooser behind this request, used when the editor gives up
// waiting.
void CloseRequest(DBusConnection* connection, const std::string& handle)
{
    DBusMessage* close = dbus_message_new_method_call(kPortal, handle.c_str(), "org.freedesktop.portal.Request",
                                                      "Close");
    if (!close)
        return;
    // No answer is wanted, as the connection is about to be closed.
    dbus_message_set_no_reply(close, TRUE);
    dbus_connection_send(connection, close, nullptr);
    // Sending only queues the message; without the flush it could still be unsent when Bus closes
    // the connection.
    dbus_connection_flush(connection);
    dbus_message_unref(close);
}

} // namespace

ChooserOutcome RunPortalChooser(const ChooserRequest& request, const std::atomic<bool>& stop)
{
    // On a failure only the reason is filled in and the state keeps its initial value; Chosen and
    // Cancelled are set explicitly below.
    ChooserOutcome outcome;
    Bus bus;
    // A private connection keeps this thread's messages apart from any shared session connection
    // in the process, and lets Bus close it.
    bus.connection = dbus_bus_get_private(DBUS_BUS_SESSION, &bus.error);
    if (!bus.connection) {
        outcome.reason = bus.Reason("no session bus");
        return outcome;
    }
    // A bus that goes away ends this request, not the editor.
    dbus_connection_set_exit_on_disconnect(bus.connection, FALSE);
    if (!dbus_bus_name_has_owner(bus.connection, kPortal, &bus.error)) {
        outcome.reason = bus.Reason("no desktop portal runs on the session bus");
        return outcome;
    }
    // The request's path follows from this connection's name and a token,
    // so the answer is listened for before the call that may give it.
    static std::atomic<int> counter{0};
    // The process number and a running counter make the token differ for each request, for example
    // "omzedit1234_1" and then "omzedit1234_2".
    const std::string token = "omzedit" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    std::string sender = dbus_bus_get_unique_name(bus.connection);
    // Drops the colon and turns dots into underscores: the name ":1.42" becomes "1_42", and with
    // the token above the handle is "/org/freedesktop/portal/desktop/request/1_42/omzedit1234_1".
    sender = sender.substr(sender.find(':') + 1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
    // Asks the bus to pass on Response signals of one request path. With no error argument the
    // call does not wait for the bus to confirm the rule.
    auto listenFor = [&](const std::string& path) {
        const std::string rule = "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
                                 path + "'";
        dbus_bus_add_match(bus.connection, rule.c_str(), nullptr);
    };
    listenFor(handle);

    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, "org.freedesktop.portal.FileChooser",
                                                     request.save ? "SaveFile" : "OpenFile");
    if (!call) {
        outcome.reason = "out of memory";
        return outcome;
    }
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call, &args);
    // An empty parent string names no parent window for the chooser.
    const char* parent = "";
    const char* title = request.title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // The append calls want the address of a pointer, so the token's text needs a variable of its
    // own.
    const char* tokenText = token.c_str();
    // This token must be the one used in handle above, or the signal would come from a path nobody
    // listens for.
    AddEntry(&dict, "handle_token", DBUS_TYPE_STRING, "s", &tokenText);
    const dbus_bool_t modal = TRUE;
    AddEntry(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &modal);
    // A suggested file name is sent only when saving.
    if (request.save) {
        const char* name = request.name.c_str();
        AddEntry(&dict, "current_name", DBUS_TYPE_STRING, "s", &name);
    }
    if (!request.folder.empty())
        AddFolder(&dict, request.folder);
    AddFilters(&dict, request.endings);
    dbus_message_iter_close_container(&args, &dict);
    // Waits at most 10 seconds for the request's path, not for the user's choice, which comes
    // later as a signal. m_stop is not looked at during this wait.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus.connection, call, 10000, &bus.error);
    dbus_message_unref(call);
    if (!reply) {
        outcome.reason = bus.Reason("the desktop portal refused the file chooser");
        return outcome;
    }
    const char* given = nullptr;
    // given points into the reply, so it is copied into handle before the reply is released.
    if (dbus_message_get_args(reply, &bus.error, DBUS_TYPE_OBJECT_PATH, &given, DBUS_TYPE_INVALID) && given &&
        handle != given) {
        // Older portals choose the path themselves.
        handle = given;
        listenFor(handle);
    }
    dbus_message_unref(reply);

    while (!stop) {
        // Waits up to 100 ms for traffic, then stop is looked at again. False means that the
        // connection is closed.
        if (!dbus_connection_read_write(bus.connection, 100)) {
            outcome.reason = "the session bus went away";
            return outcome;
        }
        // Empties the whole queue each round. A Response that came in while the method call was
        // waiting for its reply lies here too and is found on the first round.
        while (DBusMessage* message = dbus_connection_pop_message(bus.connection)) {
            const char* path = dbus_message_get_path(message);
            // The path is compared as well, since signals of other requests may arrive on this
            // connection.
            if (dbus_message_is_signal(message, "org.freedesktop.portal.Request", "Response") && path &&
                handle == path) {
                DBusMessageIter answer;
                // Starts as 2, so an answer without a readable number ends in the failure branch
                // and is not taken for a choice or a cancel.
                dbus_uint32_t response = 2;
                if (dbus_message_iter_init(message, &answer) &&
                    dbus_message_iter_get_arg_type(&answer) == DBUS_TYPE_UINT32) {
                    dbus_message_iter_get_basic(&answer, &response);
                    // Steps from the response number to the results, where FirstChosenPath begins.
                    dbus_message_iter_next(&answer);
                }
                if (response == 0) {
                    outcome.path = FirstChosenPath(&answer);
                    // A choice that cannot be turned into a path counts as a failure with a
                    // reason, not as chosen.
                    if (outcome.path.empty())
                        outcome.reason = "the desktop portal gave no local file";
                    else
                        outcome.state = ChooserOutcome::State::Chosen;
                } else if (response == 1) {
                    outcome.state = ChooserOutcome::State::Cancelled;
                } else {
                    outcome.reason = "the desktop portal ended the file chooser";
                }
                dbus_message_unref(message);
                return outcome;
            }
            dbus_message_unref(message);
        }
    }
    // Reached only through stop: the chooser may still be open on the desktop and is closed before
    // the connection goes.
    CloseRequest(bus.connection, handle);
    outcome.state = ChooserOutcome::State::Cancelled;
    return outcome;
}

#else

// Stands in when D-Bus is not built in, so that callers need no condition of their own.
ChooserOutcome RunPortalChooser(const ChooserRequest&, const std::atomic<bool>&)
{
    ChooserOutcome outcome;
    outcome.reason = "this editor was built without D-Bus";
    return outcome;
}

#endif
