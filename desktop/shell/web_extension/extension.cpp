// Runs inside WebKit's web process and hands the page the files the shell has
// read for it. The shell sends each file as an open, sealed descriptor under a
// one-time ticket; the bridge script asks for the ticket with the run's key,
// and the file reaches the page as a Uint8Array read straight from the
// descriptor (bytes) or as a string decoded from its pages (text), with no
// copy through the shell's messages. Only the top frame of the application's
// own origin gets the function, and it answers only to the run's key.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "file_handoffs.hpp"

namespace quorvane::web_extension {
namespace {

// The bridge's one way in; defined neither writable nor configurable, so a
// page script cannot put a function of its own in its place.
constexpr const char* kFunctionName = "__QUORVANE_TAKE_FILE__";
constexpr const char* kMessageName = "quorvane-file";
// The answer to the invocation and the file travel separately; the file is
// normally there first, and a request waits this long for it.
constexpr guint kArrivalTimeoutSeconds = 10;

struct Settings {
    std::string key;
    std::string origin;
};
Settings* settings = nullptr;

FileHandoffs& handoffs_of(WebKitWebPage* page) {
    auto* handoffs = static_cast<FileHandoffs*>(g_object_get_data(G_OBJECT(page), "quorvane"));
    if (handoffs == nullptr) {
        handoffs = new FileHandoffs();
        g_object_set_data_full(G_OBJECT(page), "quorvane", handoffs,
                               [](gpointer data) { delete static_cast<FileHandoffs*>(data); });
    }
    return *handoffs;
}

bool on_own_origin(const char* uri) {
    return uri != nullptr && settings != nullptr &&
           std::string_view(uri).starts_with(settings->origin + "/");
}

// Asks the kernel for the pages under [data, data + size) in one call rather
// than one fault at a time as the read fills them (in a virtual machine each
// fault costs several microseconds); nothing is lost when it cannot.
void make_pages(char* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

// Our own script world: the text is made there, where no page script runs and
// the engine's built-ins are as the engine made them.
WebKitScriptWorld* own_world = nullptr;

// UTF-16 text is shown to the engine, for as long as it takes to copy it into
// a string of its own, in this window of our address space: reserved once,
// readable, and never given back. When the copy is made the file's pages leave
// the window again, so the two strings that showed them to the engine, which
// only the engine can still reach until it collects them, read zeros (or a
// later file) rather than memory that is gone.
constexpr std::size_t kWindowBytes = std::size_t{256} << 20;
// Shorter text is simply copied twice, as the engine's public calls do.
constexpr std::size_t kBorrowFromUnits = 4096;

char* text_window() {
    static void* window =
        mmap(nullptr, kWindowBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return window == MAP_FAILED ? nullptr : static_cast<char*>(window);
}

void empty_window(char* window, std::size_t size) {
    mmap(window, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
}

// The engine's call for a string over characters it does not own. WebKitGTK
// exports it but leaves it out of its headers, so it is looked up; without it
// text is copied.
using NoCopyString = JSStringRef (*)(const JSChar*, std::size_t);
NoCopyString no_copy_string() {
    static const auto call =
        reinterpret_cast<NoCopyString>(dlsym(RTLD_DEFAULT, "JSStringCreateWithCharactersNoCopy"));
    return call;
}

// The text of `size` bytes of UTF-16 in `fd` as a string the engine owns, made
// with one copy: the file's pages are shown to the engine as two strings, and
// joining them makes the string. Null when it cannot be made this way; the
// caller then copies.
JSValueRef borrowed_text(JSGlobalContextRef own, int fd, std::size_t size) {
    const std::size_t units = size / 2;
    const NoCopyString create = no_copy_string();
    char* window = text_window();
    if (create == nullptr || window == nullptr || units < kBorrowFromUnits || size > kWindowBytes)
        return nullptr;
    if (mmap(window, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        // A failed mapping may have left a hole where earlier files were shown.
        empty_window(window, size);
        return nullptr;
    }
    const auto* chars = reinterpret_cast<const JSChar*>(window);
    const std::size_t half = units / 2;
    JSStringRef first = create(chars, half);
    JSStringRef second = create(chars + half, units - half);
    const JSValueRef parts[2] = {JSValueMakeString(own, first), JSValueMakeString(own, second)};
    JSStringRelease(first);
    JSStringRelease(second);
    JSObjectRef pair = JSObjectMakeArray(own, 2, parts, nullptr);
    JSStringRef join_name = JSStringCreateWithUTF8CString("join");
    JSStringRef nothing = JSStringCreateWithUTF8CString("");
    const JSValueRef separator = JSValueMakeString(own, nothing);
    const JSValueRef join =
        pair != nullptr ? JSObjectGetProperty(own, pair, join_name, nullptr) : nullptr;
    JSValueRef exception = nullptr;
    JSValueRef joined = join != nullptr && JSValueIsObject(own, join)
                            ? JSObjectCallAsFunction(own, JSValueToObject(own, join, nullptr), pair,
                                                     1, &separator, &exception)
                            : nullptr;
    JSStringRelease(join_name);
    JSStringRelease(nothing);
    // Only a whole string with none of its characters in the window will do;
    // asking for its characters also makes it whole if the engine had put off
    // the joining.
    bool own_characters = false;
    if (joined != nullptr && exception == nullptr && JSValueIsString(own, joined)) {
        JSStringRef made = JSValueToStringCopy(own, joined, nullptr);
        if (made != nullptr) {
            const auto at = reinterpret_cast<std::uintptr_t>(JSStringGetCharactersPtr(made));
            const auto start = reinterpret_cast<std::uintptr_t>(window);
            own_characters =
                JSStringGetLength(made) == units && (at < start || at >= start + kWindowBytes);
            JSStringRelease(made);
        }
    }
    empty_window(window, size);
    return own_characters ? joined : nullptr;
}

JSValueRef copied_text(JSGlobalContextRef own, int fd, std::size_t size) {
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    JSStringRef text = JSStringCreateWithCharacters(static_cast<const JSChar*>(data), size / 2);
    const JSValueRef value = JSValueMakeString(own, text);
    JSStringRelease(text);
    munmap(data, size);
    return value;
}

// UTF-16 text as the page's value. Made in our own world and handed across
// through that world's global object, which no page script can reach.
JSCValue* utf16_text(WebKitFrame* frame, int fd, std::size_t size) {
    if (frame == nullptr || size % 2 != 0)
        return nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef own = webkit_frame_get_javascript_context_for_script_world(frame, own_world);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSValueRef text = borrowed_text(own, fd, size);
    if (text == nullptr)
        text = copied_text(own, fd, size);
    if (text == nullptr)
        return nullptr;
    JSStringRef name = JSStringCreateWithUTF8CString("text");
    JSObjectRef global = JSContextGetGlobalObject(own);
    JSObjectSetProperty(own, global, name, text, kJSPropertyAttributeNone, nullptr);
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, own_world);
    JSCValue* holder = jsc_context_get_global_object(context);
    JSCValue* value = jsc_value_object_get_property(holder, "text");
    JSObjectDeleteProperty(own, global, name, nullptr);
    JSStringRelease(name);
    g_object_unref(holder);
    g_object_unref(context);
    if (!jsc_value_is_string(value)) {
        g_object_unref(value);
        return nullptr;
    }
    return value;
}

// The file as the page's value: a Uint8Array read straight from the
// descriptor, or the text decoded from its pages. Null with `error` set when
// it cannot be. (An ArrayBuffer over memory of our own would be simpler, but
// JSC refuses such buffers outside its own cage and ends the process.)
JSCValue* value_of(JSCContext* context, WebKitFrame* frame, HandedFile& file, std::string& error) {
    struct stat info {};
    if (fstat(file.fd.get(), &info) != 0 || info.st_size < 0) {
        error = "the file could not be read";
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (file.kind == FileKind::Bytes) {
        JSCValue* bytes = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
        auto* data = static_cast<char*>(jsc_value_typed_array_get_data(bytes, nullptr));
        make_pages(data, size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                pread(file.fd.get(), data + done, size - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                g_object_unref(bytes);
                error = "the file could not be read";
                return nullptr;
            }
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }
    if (size == 0)
        return jsc_value_new_string(context, "");
    if (file.kind == FileKind::Utf16Text) {
        JSCValue* text = utf16_text(frame, file.fd.get(), size);
        if (text == nullptr)
            error = "the file could not be read";
        return text;
    }
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd.get(), 0);
    if (data == MAP_FAILED) {
        error = "the file could not be read";
        return nullptr;
    }
    GBytes* bytes = g_bytes_new_static(data, size);
    JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    munmap(data, size);
    return text;
}

// Calls the bridge's callback as callback(error) or callback(null, value).
void answer(JSCValue* callback, WebKitFrame* frame, HandedFile file, const std::string& error) {
    JSCContext* context = jsc_value_get_context(callback);
    std::string failure = error;
    JSCValue* value = failure.empty() ? value_of(context, frame, file, failure) : nullptr;
    JSCValue* result = nullptr;
    if (value != nullptr) {
        JSCValue* none = jsc_value_new_null(context);
        result = jsc_value_function_call(callback, JSC_TYPE_VALUE, none, JSC_TYPE_VALUE, value,
                                         G_TYPE_NONE);
        g_object_unref(none);
        g_object_unref(value);
    } else {
        result = jsc_value_function_call(callback, G_TYPE_STRING, failure.c_str(), G_TYPE_NONE);
    }
    if (result != nullptr)
        g_object_unref(result);
}

WebKitWebExtension* the_extension = nullptr;

struct Wait {
    guint64 page_id;
    std::string ticket;
};

gboolean on_arrival_timeout(gpointer data) {
    const auto* wait = static_cast<const Wait*>(data);
    if (WebKitWebPage* page = webkit_web_extension_get_page(the_extension, wait->page_id))
        handoffs_of(page).give_up(wait->ticket, "the file did not arrive from the shell");
    return G_SOURCE_REMOVE;
}

// __QUORVANE_TAKE_FILE__(key, ticket, callback)
void take_file(const char* key, const char* ticket, JSCValue* callback, gpointer data) {
    const auto page_id = static_cast<guint64>(GPOINTER_TO_SIZE(data));
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, page_id);
    if (!jsc_value_is_function(callback))
        return;
    if (page == nullptr || key == nullptr || ticket == nullptr || settings == nullptr ||
        settings->key != key) {
        answer(callback, nullptr, {}, "file refused");
        return;
    }
    // Held until answered, or until the page goes with the request unanswered.
    std::shared_ptr<JSCValue> held(JSC_VALUE(g_object_ref(callback)), g_object_unref);
    FileHandoffs& handoffs = handoffs_of(page);
    handoffs.take(ticket, [held, page_id](HandedFile file, const std::string& error) {
        WebKitWebPage* asking = webkit_web_extension_get_page(the_extension, page_id);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        WebKitFrame* frame = asking != nullptr ? webkit_web_page_get_main_frame(asking) : nullptr;
        G_GNUC_END_IGNORE_DEPRECATIONS
        answer(held.get(), frame, std::move(file), error);
    });
    if (handoffs.waits_for(ticket)) {
        g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kArrivalTimeoutSeconds, on_arrival_timeout,
                                   new Wait{page_id, ticket},
                                   [](gpointer wait) { delete static_cast<Wait*>(wait); });
    }
}

// A new document in a frame. The top frame's old document takes its files
// with it; the application's own document gets the function.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    if (!webkit_frame_is_main_frame(frame))
        return;
    handoffs_of(page).drop_all();
    if (world != webkit_script_world_get_default() || !on_own_origin(webkit_frame_get_uri(frame)))
        return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* function = jsc_value_new_function(
        context, kFunctionName, G_CALLBACK(take_file),
        GSIZE_TO_POINTER(static_cast<gsize>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE, 3,
        G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE);
    JSCValue* window = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(window, kFunctionName,
                                          static_cast<JSCValuePropertyFlags>(0), function);
    g_object_unref(window);
    g_object_unref(function);
    g_object_unref(context);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kMessageName) != 0)
        return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)")) ||
        fds == nullptr || g_unix_fd_list_get_length(fds) != 1)
        return TRUE;
    const char* ticket = nullptr;
    const char* kind = nullptr;
    g_variant_get(parameters, "(&s&s)", &ticket, &kind);
    // The list keeps its own descriptor; this one is a duplicate.
    OwnedFd fd(g_unix_fd_list_get(fds, 0, nullptr));
    if (fd.get() < 0)
        return TRUE;
    handoffs_of(page).arrive(
        ticket, HandedFile{std::move(fd), g_strcmp0(kind, "utf16") == 0  ? FileKind::Utf16Text
                                          : g_strcmp0(kind, "text") == 0 ? FileKind::Text
                                                                         : FileKind::Bytes});
    return TRUE;
}

#if defined(QUORVANE_TEST_SWITCHES)
// Development and test builds only: a web process made to crash, when it
// starts or soon after its page has loaded, as the shell must survive.
std::string_view crash_switch() {
    const char* value = std::getenv("QUORVANE_TEST_WEB_PROCESS_CRASH");
    return value != nullptr ? value : "";
}

void on_document_loaded_crash(WebKitWebPage*, gpointer) {
    g_timeout_add(
        500, [](gpointer) -> gboolean { std::abort(); }, nullptr);
}
#endif

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
#if defined(QUORVANE_TEST_SWITCHES)
    if (crash_switch() == "after-start")
        g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded_crash), nullptr);
#endif
    handoffs_of(page);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace
}  // namespace quorvane::web_extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
    using namespace quorvane::web_extension;
#if defined(QUORVANE_TEST_SWITCHES)
    if (crash_switch() == "at-start")
        std::abort();
#endif
    auto* data = const_cast<GVariant*>(user_data);
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)")))
        return;
    const char* key = nullptr;
    const char* origin = nullptr;
    g_variant_get(data, "(&s&s)", &key, &origin);
    settings = new Settings{key, origin};
    the_extension = extension;
    own_world = webkit_script_world_new_with_name("quorvane-files");
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
