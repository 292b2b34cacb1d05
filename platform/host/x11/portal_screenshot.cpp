#include "platform/host/x11/portal_screenshot.h"

#include <gio/gio.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/host/x11/uri_list.h"

namespace platform::host::x11 {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// The portal's answer: the Response signal of the request object.
struct Answer {
  bool arrived = false;
  guint32 code = 2;
  std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  Answer& answer = *static_cast<Answer*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
  const gchar* uri = nullptr;
  if (g_variant_lookup(results, "uri", "&s", &uri) && uri) answer.uri = uri;
  g_variant_unref(results);
  answer.arrived = true;
}

// The request object the portal will answer on: its path is made from our unique name on
// the bus and a token of ours, so the signal can be watched before the call is made.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

bool ReadPng(const std::string& path, ScreenPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // in memory: 0xAARRGGBB on a little-endian machine
  if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
    png_image_free(&image);
    return false;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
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

struct Unref {
  void operator()(GDBusConnection* c) const { g_object_unref(c); }
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
};

}  // namespace

bool OnWaylandSession() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland;
}

bool PortalAnswers(int timeout_ms) {
  GError* error = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.portal.Screenshot", "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  g_clear_error(&error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

bool PortalScreenshot(ScreenPicture& picture, std::string& why, int timeout_ms) {
  // The signal is delivered to the context that was the thread's default when it was
  // subscribed; a context of our own keeps the program's other work out of this wait.
  std::unique_ptr<GMainContext, Unref> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  struct PopContext {
    GMainContext* c;
    ~PopContext() { g_main_context_pop_thread_default(c); }
  } pop{context.get()};

  GError* error = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    why = std::string("no session bus: ") + (error ? error->message : "unknown");
    g_clear_error(&error);
    return false;
  }
  static std::atomic<int> serial{0};
  const std::string token = "screen" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  Answer answer;
  std::string path = RequestPath(bus.get(), token);
  // The signal comes from the portal's unique name, not its well-known one, so the rule
  // names no sender; the path is ours alone.
  guint watch = g_dbus_connection_signal_subscribe(
      bus.get(), nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(FALSE));
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, "org.freedesktop.portal.Screenshot", "Screenshot",
      g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      timeout_ms, nullptr, &error);
  if (!reply) {
    why = std::string("no screenshot portal: ") + (error ? error->message : "unknown");
    g_clear_error(&error);
    g_dbus_connection_signal_unsubscribe(bus.get(), watch);
    return false;
  }
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  if (handle && path != handle) {
    // An older portal chose its own request path; watch that one instead.
    g_dbus_connection_signal_unsubscribe(bus.get(), watch);
    path = handle;
    watch = g_dbus_connection_signal_subscribe(
        bus.get(), nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);
  }
  g_variant_unref(reply);

  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!answer.arrived && g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(context.get(), FALSE)) g_usleep(2000);
  }
  g_dbus_connection_signal_unsubscribe(bus.get(), watch);
  while (g_main_context_iteration(context.get(), FALSE)) {
  }
  if (!answer.arrived) {
    why = "the screenshot portal did not answer";
    return false;
  }
  if (answer.code != 0) {
    why = answer.code == 1 ? "the screenshot was cancelled" : "the screenshot portal failed";
    return false;
  }
  const std::vector<std::string> files = FilesOfUriList(answer.uri);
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
