/*
 * Takes a picture of the screen through the desktop portal on the session bus and decodes the PNG
 * file it names. The GIO functions are looked up at run time into one table, and the bus work goes
 * through that table. A screenshot is asynchronous: a method call starts it, and a later Response
 * signal, caught by OnResponse in a private main context, carries the result. The signal is
 * subscribed to before the call so that a quick answer isn't missed. Only after the file is
 * decoded is the caller's picture filled in.
 */
#include "platform/host/x11/portal_screenshot.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "platform/host/x11/uri_list.h"

namespace platform::host::x11 {
namespace {

// The session bus and the portal are reached through GIO, which is loaded when first asked
// for: a start of the program does not pay for a library that only a Wayland session's
// screenshots use.
struct GioCalls {
  // True only when every pointer below was found; the public functions test it before they use any
  // of them.
  bool loaded = false;
  decltype(&::g_clear_error) g_clear_error = nullptr;
  decltype(&::g_variant_unref) g_variant_unref = nullptr;
  decltype(&::g_variant_builder_add) g_variant_builder_add = nullptr;
  decltype(&::g_dbus_connection_signal_unsubscribe) g_dbus_connection_signal_unsubscribe = nullptr;
  decltype(&::g_variant_new_boolean) g_variant_new_boolean = nullptr;
  decltype(&::g_variant_new) g_variant_new = nullptr;
  decltype(&::g_variant_get) g_variant_get = nullptr;
  decltype(&::g_main_context_iteration) g_main_context_iteration = nullptr;
  decltype(&::g_get_monotonic_time) g_get_monotonic_time = nullptr;
  decltype(&::g_dbus_connection_signal_subscribe) g_dbus_connection_signal_subscribe = nullptr;
  decltype(&::g_dbus_connection_call_sync) g_dbus_connection_call_sync = nullptr;
  decltype(&::g_bus_get_sync) g_bus_get_sync = nullptr;
  decltype(&::g_variant_new_string) g_variant_new_string = nullptr;
  decltype(&::g_variant_lookup) g_variant_lookup = nullptr;
  decltype(&::g_variant_is_of_type) g_variant_is_of_type = nullptr;
  decltype(&::g_variant_builder_init) g_variant_builder_init = nullptr;
  decltype(&::g_usleep) g_usleep = nullptr;
  decltype(&::g_object_unref) g_object_unref = nullptr;
  decltype(&::g_main_context_unref) g_main_context_unref = nullptr;
  decltype(&::g_main_context_push_thread_default) g_main_context_push_thread_default = nullptr;
  decltype(&::g_main_context_pop_thread_default) g_main_context_pop_thread_default = nullptr;
  decltype(&::g_main_context_new) g_main_context_new = nullptr;
  decltype(&::g_dbus_connection_get_unique_name) g_dbus_connection_get_unique_name = nullptr;
};

// The static is filled once, on first use, even with several threads calling. A failed load is
// remembered too and not tried again. The library is never closed, so the pointers stay valid
// until the program ends.
const GioCalls& Gio() {
  static const GioCalls gio = [] {
    GioCalls calls;
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return calls;
    // Casts the symbol to the type of the member it fills, so the name must match that member: the
    // compiler can't check the pair. The result feeds the chain below, which stops at the first
    // missing function.
    auto Load = [library](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
      return call != nullptr;
    };
    calls.loaded =
        Load(calls.g_clear_error, "g_clear_error") &&
        Load(calls.g_variant_unref, "g_variant_unref") &&
        Load(calls.g_variant_builder_add, "g_variant_builder_add") &&
        Load(calls.g_dbus_connection_signal_unsubscribe, "g_dbus_connection_signal_unsubscribe") &&
        Load(calls.g_variant_new_boolean, "g_variant_new_boolean") &&
        Load(calls.g_variant_new, "g_variant_new") && Load(calls.g_variant_get, "g_variant_get") &&
        Load(calls.g_main_context_iteration, "g_main_context_iteration") &&
        Load(calls.g_get_monotonic_time, "g_get_monotonic_time") &&
        Load(calls.g_dbus_connection_signal_subscribe, "g_dbus_connection_signal_subscribe") &&
        Load(calls.g_dbus_connection_call_sync, "g_dbus_connection_call_sync") &&
        Load(calls.g_bus_get_sync, "g_bus_get_sync") &&
        Load(calls.g_variant_new_string, "g_variant_new_string") &&
        Load(calls.g_variant_lookup, "g_variant_lookup") &&
        Load(calls.g_variant_is_of_type, "g_variant_is_of_type") &&
        Load(calls.g_variant_builder_init, "g_variant_builder_init") &&
        Load(calls.g_usleep, "g_usleep") && Load(calls.g_object_unref, "g_object_unref") &&
        Load(calls.g_main_context_unref, "g_main_context_unref") &&
        Load(calls.g_main_context_push_thread_default, "g_main_context_push_thread_default") &&
        Load(calls.g_main_context_pop_thread_default, "g_main_context_pop_thread_default") &&
        Load(calls.g_main_context_new, "g_main_context_new") &&
        Load(calls.g_dbus_connection_get_unique_name, "g_dbus_connection_get_unique_name") && true;
    return calls;
  }();
  return gio;
}

// A GVariant type from its text, as the unchecked form of G_VARIANT_TYPE makes it.
const GVariantType* VariantType(const char* text) {
  return reinterpret_cast<const GVariantType*>(text);
}

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// The portal's answer: the Response signal of the request object.
struct Answer {
  // Set last by OnResponse, and ends the wait in PortalScreenshot.
  bool arrived = false;
  // Starts as a failure; 0 means success and 1 that the user cancelled.
  guint32 code = 2;
  std::string uri;
};

// Called from g_main_context_iteration on the thread that waits, so the Answer needs no lock.
void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  Answer& answer = *static_cast<Answer*>(data);
  // g_variant_get demands a matching type. A signal of another shape is ignored and the wait goes
  // on.
  if (!Gio().g_variant_is_of_type(parameters, VariantType("(ua{sv})"))) return;
  GVariant* results = nullptr;
  Gio().g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
  const gchar* uri = nullptr;
  // The "&s" format lends a pointer into results, so the text is copied before results is
  // released.
  if (Gio().g_variant_lookup(results, "uri", "&s", &uri) && uri) answer.uri = uri;
  Gio().g_variant_unref(results);
  answer.arrived = true;
}

// The request object the portal will answer on: its path is made from our unique name on
// the bus and a token of ours, so the signal can be watched before the call is made.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  // For example, the unique name ":1.42" becomes "1_42", and the path ends in "/request/1_42/" and
  // the token. The portal builds the same path by this rule, so the steps must not change.
  std::string sender = Gio().g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Uses libpng's simplified interface: begin reads the header, the format is then chosen, and
// finish decodes into the buffer. The picture is changed only on success.
bool ReadPng(const std::string& path, ScreenPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // in memory: 0xAARRGGBB on a little-endian machine
  // The size comes from the file, so it is bounded before memory is reserved for the pixels.
  if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
    png_image_free(&image);
    return false;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  // A row stride of 0 means rows packed without gaps, which is how the vector is sized.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // Builds each value from its bytes in B, G, R, A order, so pixels are 0xAARRGGBB whatever the
  // machine's byte order. On a little-endian machine the values don't change.
  for (std::uint32_t& p : pixels) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
    p = static_cast<std::uint32_t>(b[3]) << 24 | static_cast<std::uint32_t>(b[2]) << 16 |
        static_cast<std::uint32_t>(b[1]) << 8 | b[0];
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels = std::move(pixels);
  return true;
}

// Deleter for the unique_ptrs below, with one overload for each kind of object. It calls through
// the table, so it may be used only once the library is loaded.
struct Unref {
  void operator()(GDBusConnection* c) const { Gio().g_object_unref(c); }
  void operator()(GMainContext* c) const { Gio().g_main_context_unref(c); }
};

}  // namespace

bool OnWaylandSession() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no Wayland session.
  return wayland && *wayland;
}

// Checks for the screenshot portal without taking a picture, by asking for the version property of
// its interface. The timeout covers this call, not the connection to the bus.
bool PortalAnswers(int timeout_ms) {
  if (!Gio().loaded) return false;
  GError* error = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(
      Gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    Gio().g_clear_error(&error);
    return false;
  }
  GVariant* reply = Gio().g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      Gio().g_variant_new("(ss)", "org.freedesktop.portal.Screenshot", "version"),
      VariantType("(v)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  // Does nothing when no error was set, so one call serves both outcomes.
  Gio().g_clear_error(&error);
  if (!reply) return false;
  // The version itself isn't looked at; a reply of the right type is enough.
  Gio().g_variant_unref(reply);
  return true;
}

// On failure `why` gets the reason and the picture is left alone. The timeout applies to the
// method call and then afresh to the wait for the signal, so the two together may take about twice
// as long.
bool PortalScreenshot(ScreenPicture& picture, std::string& why, int timeout_ms) {
  if (!Gio().loaded) {
    why = "no GIO library to reach the screenshot portal";
    return false;
  }
  // The signal is delivered to the context that was the thread's default when it was
  // subscribed; a context of our own keeps the program's other work out of this wait.
  std::unique_ptr<GMainContext, Unref> context(Gio().g_main_context_new());
  Gio().g_main_context_push_thread_default(context.get());
  // Restores the thread's default context on every return. Locals are destroyed in reverse order,
  // so the bus reference goes first, then the context is popped, and only then released; keep the
  // declarations in this order.
  struct PopContext {
    GMainContext* c;
    ~PopContext() { Gio().g_main_context_pop_thread_default(c); }
  } pop{context.get()};

  GError* error = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(
      Gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    why = std::string("no session bus: ") + (error ? error->message : "unknown");
    Gio().g_clear_error(&error);
    return false;
  }
  static std::atomic<int> serial{0};
  // The process number and a counter make each request's token distinct within the session, as in
  // "screen4242_1", so an answer to an earlier request isn't taken for this one.
  const std::string token = "screen" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  // The subscription holds this object's address, so each way out after subscribing must
  // unsubscribe first.
  Answer answer;
  std::string path = RequestPath(bus.get(), token);
  // The signal comes from the portal's unique name, not its well-known one, so the rule
  // names no sender; the path is ours alone.
  guint watch = Gio().g_dbus_connection_signal_subscribe(
      bus.get(), nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);

  GVariantBuilder options;
  Gio().g_variant_builder_init(&options, VariantType("a{sv}"));
  // Must be the token the watched path was made from, since the portal names its request object
  // after it.
  Gio().g_variant_builder_add(&options, "{sv}", "handle_token",
                              Gio().g_variant_new_string(token.c_str()));
  Gio().g_variant_builder_add(&options, "{sv}", "interactive", Gio().g_variant_new_boolean(FALSE));
  Gio().g_variant_builder_add(&options, "{sv}", "modal", Gio().g_variant_new_boolean(FALSE));
  // The reply only names the request object; the picture's address comes with the signal. The call
  // takes over the floating parameters, and g_variant_new uses up the builder, so neither is
  // released here.
  GVariant* reply = Gio().g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, "org.freedesktop.portal.Screenshot", "Screenshot",
      Gio().g_variant_new("(sa{sv})", "", &options), VariantType("(o)"), G_DBUS_CALL_FLAGS_NONE,
      timeout_ms, nullptr, &error);
  if (!reply) {
    why = std::string("no screenshot portal: ") + (error ? error->message : "unknown");
    Gio().g_clear_error(&error);
    Gio().g_dbus_connection_signal_unsubscribe(bus.get(), watch);
    return false;
  }
  const gchar* handle = nullptr;
  Gio().g_variant_get(reply, "(&o)", &handle);
  if (handle && path != handle) {
    // An older portal chose its own request path; watch that one instead.
    Gio().g_dbus_connection_signal_unsubscribe(bus.get(), watch);
    // handle points into reply, so it is copied before reply is released below.
    path = handle;
    watch = Gio().g_dbus_connection_signal_subscribe(
        bus.get(), nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);
  }
  Gio().g_variant_unref(reply);

  // The monotonic clock counts microseconds: 500 ms becomes 500000.
  const gint64 end = Gio().g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!answer.arrived && Gio().g_get_monotonic_time() < end) {
    // The iteration doesn't block, so the deadline is checked again after each pass; the 2 ms
    // sleep, taken only when nothing was dispatched, keeps the loop from using up the processor.
    if (!Gio().g_main_context_iteration(context.get(), FALSE)) Gio().g_usleep(2000);
  }
  Gio().g_dbus_connection_signal_unsubscribe(bus.get(), watch);
  // Runs whatever is still pending in the private context while `answer` and the context exist.
  while (Gio().g_main_context_iteration(context.get(), FALSE)) {
  }
  if (!answer.arrived) {
    why = "the screenshot portal did not answer";
    return false;
  }
  // An answer arrived, but the code decides whether it holds a picture; the uri counts only with
  // code 0.
  if (answer.code != 0) {
    why = answer.code == 1 ? "the screenshot was cancelled" : "the screenshot portal failed";
    return false;
  }
  const std::vector<std::string> files = FilesOfUriList(answer.uri);
  // An empty or non-local uri must end here, as must a list of several files: exactly one path is
  // expected.
  if (files.size() != 1) {
    why = "the screenshot portal named no local file: " + answer.uri;
    return false;
  }
  if (!ReadPng(files.front(), picture)) {
    why = "the screenshot portal's file is not a readable PNG: " + files.front();
    return false;
  }
  return true;
}

}  // namespace platform::host::x11
