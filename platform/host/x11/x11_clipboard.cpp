// The desktop's CLIPBOARD selection: what the platform offers is rendered only when some
// program asks (delayed rendering), in the platform's own forms for other programs of this
// platform and in the standard image and text forms for everyone else; what others offer
// is fetched with a bounded wait and checked before the platform sees it.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/core/code_page.h"
#include "platform/host/x11/clipboard_images.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {

namespace {

constexpr std::uint32_t kCfText = 1;
constexpr std::uint32_t kCfBitmap = 2;  // travels as a packed DIB of its pixels
constexpr std::uint32_t kCfDib = 8;
constexpr std::uint32_t kCfPalette = 9;  // travels as its LOGPALETTE
constexpr std::size_t kMaxTransfer = 512u * 1024 * 1024;
constexpr std::uint32_t kTransferGiveUpMs = 30000;
constexpr const char* kPrivatePrefix = "_GLINTMARK_OMBREL_CF_";

Atom PrivateTarget(Display* d, std::uint32_t format) {
  return XInternAtom(d, (kPrivatePrefix + std::to_string(format)).c_str(), False);
}

std::size_t ChunkSize(Display* d) {
  long max = XExtendedMaxRequestSize(d);
  if (max <= 0) max = XMaxRequestSize(d);
  return std::clamp<std::size_t>(static_cast<std::size_t>(max) * 4 / 2, 4096, 256 * 1024);
}

std::string TextOf(const Bytes& b) {  // up to the terminating zero
  const auto end = std::find(b.begin(), b.end(), 0);
  return std::string(b.begin(), end);
}

}  // namespace

// --- Owning the clipboard ---

namespace {

// The platform's bytes of one format, rendered once per ownership.
bool Rendered(State& s, std::uint32_t format, Bytes& out) {
  if (!s.offer) return false;
  if (std::find(s.offer->formats.begin(), s.offer->formats.end(), format) == s.offer->formats.end())
    return false;
  auto it = s.rendered.find(format);
  if (it == s.rendered.end()) {
    Bytes data;
    if (!s.offer->render || !s.offer->render(format, data)) return false;
    if (!s.offer) return false;  // the render call gave the clipboard away
    it = s.rendered.emplace(format, std::move(data)).first;
  }
  out = it->second;
  return true;
}

bool Offers(const State& s, std::uint32_t format) {
  return s.offer && std::find(s.offer->formats.begin(), s.offer->formats.end(), format) !=
                        s.offer->formats.end();
}

std::vector<Atom> OfferedTargets(State& s) {
  std::vector<Atom> targets = {s.atoms.targets, s.atoms.timestamp};
  for (std::uint32_t f : s.offer->formats) targets.push_back(PrivateTarget(s.display, f));
  if (Offers(s, kCfDib)) {
    targets.push_back(s.atoms.image_png);
    targets.push_back(s.atoms.image_bmp);
  }
  if (Offers(s, kCfText)) {
    targets.push_back(s.atoms.utf8_string);
    targets.push_back(XA_STRING);
    targets.push_back(s.atoms.text);
  }
  return targets;
}

bool RenderTarget(State& s, Atom target, Bytes& data, Atom& type) {
  type = target;
  if (target == s.atoms.image_png || target == s.atoms.image_bmp) {
    Bytes dib;
    if (!Rendered(s, kCfDib, dib)) return false;
    return target == s.atoms.image_png ? PngFromDib(dib, data) : BmpFileFromDib(dib, data);
  }
  if (target == s.atoms.utf8_string || target == XA_STRING || target == s.atoms.text) {
    Bytes text;
    if (!Rendered(s, kCfText, text)) return false;
    const std::string t = TextOf(text);
    if (target == s.atoms.utf8_string) {
      const std::string u = core::CodePageToUtf8(t);
      data.assign(u.begin(), u.end());
    } else {
      const std::string latin1 = core::CodePageToLatin1(t);
      data.assign(latin1.begin(), latin1.end());
      type = XA_STRING;
    }
    return true;
  }
  for (std::uint32_t f : s.offer->formats)
    if (PrivateTarget(s.display, f) == target) return Rendered(s, f, data);
  return false;
}

}  // namespace

namespace {

// Puts one target's data in the requestor's property; false when it cannot be had.
bool ConvertInto(State& s, Window requestor, Atom target, Atom property) {
  if (target == s.atoms.targets) {
    const std::vector<Atom> targets = OfferedTargets(s);
    XChangeProperty(s.display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
    return true;
  }
  if (target == s.atoms.timestamp) {
    const long t = static_cast<long>(s.owned_since);
    XChangeProperty(s.display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&t), 1);
    return true;
  }
  if (target == s.atoms.multiple) return false;
  Bytes data;
  Atom type = 0;
  if (!RenderTarget(s, target, data, type)) return false;
  const std::size_t chunk = ChunkSize(s.display);
  if (data.size() > chunk) {
    // Too large for one property: the requestor reads it piece by piece, deleting the
    // property each time to ask for the next.
    const std::uint32_t now = s.Now();
    s.transfers.erase(std::remove_if(s.transfers.begin(), s.transfers.end(),
                                     [&](const OutgoingTransfer& t) {
                                       return now - t.started_ms > kTransferGiveUpMs ||
                                              (t.requestor == requestor && t.property == property);
                                     }),
                      s.transfers.end());
    XSelectInput(s.display, requestor, PropertyChangeMask);
    const long size = static_cast<long>(data.size());
    XChangeProperty(s.display, requestor, property, s.atoms.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    s.transfers.push_back(OutgoingTransfer{requestor, property, type, std::move(data), 0, now});
  } else {
    XChangeProperty(s.display, requestor, property, type, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
  }
  return true;
}

// MULTIPLE: the requestor's property lists pairs of target and property; each is converted,
// and a pair that cannot be has its property replaced by None.
bool ConvertMultiple(State& s, Window requestor, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(s.display, requestor, property, 0, 1024, False, AnyPropertyType, &type,
                         &format, &items, &after, &raw) != Success ||
      !raw)
    return false;
  std::vector<Atom> pairs;
  if (format == 32)
    for (unsigned long i = 0; i < items; ++i)
      pairs.push_back(static_cast<Atom>(reinterpret_cast<unsigned long*>(raw)[i]));
  XFree(raw);
  if (pairs.size() % 2 != 0 || pairs.empty()) return false;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i + 1] == 0L || !ConvertInto(s, requestor, pairs[i], pairs[i + 1])) pairs[i + 1] = 0L;
  }
  XChangeProperty(s.display, requestor, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()),
                  static_cast<int>(pairs.size()));
  return true;
}

}  // namespace

void State::HandleSelectionRequest(const XSelectionRequestEvent& req) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = req.requestor;
  reply.xselection.selection = req.selection;
  reply.xselection.target = req.target;
  reply.xselection.time = req.time;
  reply.xselection.property = 0L;
  const Atom property = req.property ? req.property : req.target;  // the old convention
  ErrorTrap trap(display);  // the requestor may be gone already
  if (offer && req.selection == atoms.clipboard && req.owner == helper &&
      (req.time == CurrentTime || req.time >= owned_since)) {
    const bool done = req.target == atoms.multiple
                          ? req.property != 0L && ConvertMultiple(*this, req.requestor, property)
                          : ConvertInto(*this, req.requestor, req.target, property);
    if (done) reply.xselection.property = property;
  }
  XSendEvent(display, req.requestor, False, 0, &reply);
  trap.Failed();
}

void State::ContinueTransfers(const XPropertyEvent& ev) {
  for (auto it = transfers.begin(); it != transfers.end(); ++it) {
    if (it->requestor != ev.window || it->property != ev.atom) continue;
    ErrorTrap trap(display);
    const std::size_t chunk = std::min(ChunkSize(display), it->data.size() - it->sent);
    XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    it->data.data() + it->sent, static_cast<int>(chunk));
    it->sent += chunk;
    const bool done = chunk == 0;  // the empty piece that ends the transfer was just sent
    const bool failed = trap.Failed();
    if (done || failed) {
      if (!failed) XSelectInput(display, it->requestor, 0);
      transfers.erase(it);
    }
    return;
  }
}

void State::HandleSelectionClear(const XSelectionClearEvent& ev) {
  if (ev.selection != atoms.clipboard || !offer) return;
  auto lost_callback = std::move(offer->lost);
  offer.reset();
  rendered.clear();
  if (lost_callback) lost_callback();
}

bool X11Host::OfferClipboard(ClipboardOffer offer) {
  State& s = *s_;
  if (s.lost) return false;
  const Time t = s.last_time ? s.last_time : ServerTime(s);
  XSetSelectionOwner(s.display, s.atoms.clipboard, s.helper, t);
  if (XGetSelectionOwner(s.display, s.atoms.clipboard) != s.helper) return false;
  s.owned_since = t;
  s.offer = std::move(offer);
  s.rendered.clear();
  XFlush(s.display);
  return true;
}

void X11Host::WithdrawClipboard() {
  State& s = *s_;
  if (!s.offer) return;
  s.offer.reset();
  s.rendered.clear();
  if (s.lost) return;
  if (XGetSelectionOwner(s.display, s.atoms.clipboard) == s.helper)
    XSetSelectionOwner(s.display, s.atoms.clipboard, 0L, s.last_time ? s.last_time : CurrentTime);
  XFlush(s.display);
}

// The clipboard manager convention: the ending owner asks the manager (the owner of the
// CLIPBOARD_MANAGER selection) to convert SAVE_TARGETS, naming the targets to keep in a
// property of its own; the manager fetches them like any requestor, takes the clipboard
// over, and answers the SAVE_TARGETS request when it is done.
void X11Host::HandOverClipboard() {
  State& s = *s_;
  if (s.lost || !s.offer) return;
  if (XGetSelectionOwner(s.display, s.atoms.clipboard) != s.helper) return;
  const Atom manager_selection = XInternAtom(s.display, "CLIPBOARD_MANAGER", False);
  const Atom save_targets = XInternAtom(s.display, "SAVE_TARGETS", False);
  if (XGetSelectionOwner(s.display, manager_selection) == 0L) return;
  // Everything is made now, while the program still holds its data.
  for (std::uint32_t f : std::vector<std::uint32_t>(s.offer->formats)) {
    Bytes ignored;
    Rendered(s, f, ignored);
    if (!s.offer) return;
  }
  std::vector<Atom> keep;
  for (Atom a : OfferedTargets(s))
    if (a != s.atoms.targets && a != s.atoms.timestamp) keep.push_back(a);
  const Atom list = XInternAtom(s.display, "_GLINTMARK_OMBREL_SAVE_TARGETS", False);
  XChangeProperty(s.display, s.helper, list, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(keep.data()),
                  static_cast<int>(keep.size()));
  XConvertSelection(s.display, manager_selection, save_targets, list, s.helper, ServerTime(s));
  XFlush(s.display);
  // The manager's requests are answered until it says it is done; a manager that never
  // answers is given a few seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool answered = false;
  for (;;) {
    while (XPending(s.display) > 0) {
      XEvent ev;
      XNextEvent(s.display, &ev);
      switch (ev.type) {
        case SelectionRequest:
          s.HandleSelectionRequest(ev.xselectionrequest);
          break;
        case PropertyNotify:
          if (ev.xproperty.state == PropertyDelete) s.ContinueTransfers(ev.xproperty);
          break;
        case SelectionNotify:
          if (ev.xselection.selection == manager_selection && ev.xselection.target == save_targets)
            answered = true;
          break;
        default:
          break;  // the program is ending: nothing else matters now
      }
    }
    if (answered && s.transfers.empty()) return;  // pieces still asked for are sent first
    if (DisplayIsLost(s.display)) {
      s.lost = true;
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
}

// --- Reading what another program offers ---

namespace {

// Waits up to the deadline for an event of `type` on our helper window; other events stay
// queued for the event loop.
bool WaitHelperEvent(State& s, int type, XEvent& ev,
                     std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (XCheckTypedWindowEvent(s.display, s.helper, type, &ev)) return true;
    if (DisplayIsLost(s.display)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    XFlush(s.display);
    pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
    XEventsQueued(s.display, QueuedAfterReading);
  }
}

// Reads and deletes our property. Items of format 32 come as longs. The size is asked
// first, so the read asks for no more than is there.
bool TakeProperty(State& s, Bytes& data, Atom& type, int& format) {
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(s.display, s.helper, s.atoms.clipboard_property, 0, 0, False,
                         AnyPropertyType, &type, &format, &items, &after, &raw) != Success)
    return false;
  if (raw) XFree(raw);
  raw = nullptr;
  if (type == 0L) return false;  // no such property
  if (after > kMaxTransfer) return false;
  if (XGetWindowProperty(s.display, s.helper, s.atoms.clipboard_property, 0,
                         static_cast<long>((after + 3) / 4), True, AnyPropertyType, &type, &format,
                         &items, &after, &raw) != Success)
    return false;
  const std::size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  data.clear();
  if (raw) {
    data.assign(raw, raw + items * item);
    XFree(raw);
  }
  return after == 0;
}

bool Fetch(State& s, Atom target, Bytes& data, Atom& type) {
  if (s.lost) return false;
  const Window owner = XGetSelectionOwner(s.display, s.atoms.clipboard);
  if (owner == 0L || owner == s.helper) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(s.clipboard_timeout_ms);
  XDeleteProperty(s.display, s.helper, s.atoms.clipboard_property);
  // A fresh time stamp: an owner refuses requests dated before it took the clipboard.
  XConvertSelection(s.display, s.atoms.clipboard, target, s.atoms.clipboard_property, s.helper,
                    ServerTime(s));
  XEvent ev;
  for (;;) {
    if (!WaitHelperEvent(s, SelectionNotify, ev, deadline)) return false;
    if (ev.xselection.selection == s.atoms.clipboard && ev.xselection.target == target) break;
  }
  if (ev.xselection.property == 0L) return false;
  int format = 0;
  data.clear();
  if (!TakeProperty(s, data, type, format)) return false;
  if (type != s.atoms.incr) return true;
  // Piece by piece: each piece arrives as a new value of the property, the last is empty.
  Bytes all;
  for (;;) {
    XEvent p;
    bool got = false;
    while (!got) {
      if (!WaitHelperEvent(s, PropertyNotify, p, deadline)) return false;
      got = p.xproperty.atom == s.atoms.clipboard_property && p.xproperty.state == PropertyNewValue;
    }
    Bytes piece;
    if (!TakeProperty(s, piece, type, format)) {
      if (type == 0L) continue;  // a notice from before the first piece: nothing there yet
      return false;
    }
    if (piece.empty()) break;
    if (all.size() + piece.size() > kMaxTransfer) return false;
    all.insert(all.end(), piece.begin(), piece.end());
  }
  data = std::move(all);
  return true;
}

std::vector<Atom> ForeignTargets(State& s) {
  Bytes raw;
  Atom type = 0;
  if (!Fetch(s, s.atoms.targets, raw, type) || type != XA_ATOM) return {};
  std::vector<Atom> atoms(raw.size() / sizeof(long));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    long v;
    std::memcpy(&v, raw.data() + i * sizeof(long), sizeof v);
    atoms[i] = static_cast<Atom>(static_cast<unsigned long>(v));
  }
  return atoms;
}

bool Has(const std::vector<Atom>& list, Atom a) {
  return std::find(list.begin(), list.end(), a) != list.end();
}

}  // namespace

std::vector<std::uint32_t> X11Host::ForeignClipboardFormats() {
  State& s = *s_;
  std::vector<std::uint32_t> formats;
  auto add = [&](std::uint32_t f) {
    if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
  };
  for (Atom a : ForeignTargets(s)) {
    if (a == s.atoms.image_png || a == s.atoms.image_bmp || a == s.atoms.image_x_bmp ||
        a == s.atoms.image_x_ms_bmp) {
      add(kCfDib);
    } else if (a == s.atoms.utf8_string || a == XA_STRING || a == s.atoms.text) {
      add(kCfText);
    } else if (char* name = XGetAtomName(s.display, a)) {
      const std::size_t n = std::strlen(kPrivatePrefix);
      if (std::strncmp(name, kPrivatePrefix, n) == 0) {
        char* end = nullptr;
        const unsigned long f = std::strtoul(name + n, &end, 10);
        if (end && *end == '\0' && f > 0 && f <= 0xFFFF) add(static_cast<std::uint32_t>(f));
      }
      XFree(name);
    }
  }
  return formats;
}

bool X11Host::ReadForeignClipboard(std::uint32_t format, std::vector<std::uint8_t>& data) {
  State& s = *s_;
  const std::vector<Atom> targets = ForeignTargets(s);
  if (targets.empty()) return false;
  Bytes raw;
  Atom type = 0;
  const Atom own = PrivateTarget(s.display, format);
  // An image that does not read, or would not fit the platform's pictures, gives no data.
  if (format == kCfDib) {
    if (Has(targets, own) && Fetch(s, own, raw, type)) return Accepted(NormalizeDib(raw, data));
    if (Has(targets, s.atoms.image_png) && Fetch(s, s.atoms.image_png, raw, type))
      return Accepted(DibFromPng(raw, data));
    for (Atom bmp : {s.atoms.image_bmp, s.atoms.image_x_bmp, s.atoms.image_x_ms_bmp})
      if (Has(targets, bmp) && Fetch(s, bmp, raw, type)) return Accepted(DibFromBmpFile(raw, data));
    return false;
  }
  if (format == kCfText) {
    bool ok = false;
    if (Has(targets, own) && Fetch(s, own, raw, type)) {
      data = raw;
      ok = true;
    } else if (Has(targets, s.atoms.utf8_string) && Fetch(s, s.atoms.utf8_string, raw, type) &&
               type == s.atoms.utf8_string) {
      const std::string text = core::Utf8ToCodePage(std::string(raw.begin(), raw.end()), '?');
      data.assign(text.begin(), text.end());
      ok = true;
    } else if (Has(targets, XA_STRING) && Fetch(s, XA_STRING, raw, type) && type == XA_STRING) {
      data = raw;
      ok = true;
    }
    if (!ok) return false;
    data.erase(std::find(data.begin(), data.end(), 0), data.end());
    data.push_back(0);  // the platform's text ends with a zero
    return true;
  }
  if (!Has(targets, own) || !Fetch(s, own, raw, type)) return false;
  if (format == kCfBitmap) return Accepted(NormalizeDib(raw, data));
  if (format == kCfPalette) {
    // Version 0x300, a count of 1 to 1024, then that many four-byte entries.
    const std::size_t count = raw.size() >= 4 ? (raw[2] | raw[3] << 8) : 0;
    if (raw.size() < 4 || raw[0] != 0x00 || raw[1] != 0x03 || count == 0 || count > 1024 ||
        raw.size() < 4 + 4 * count)
      return false;
    raw.resize(4 + 4 * count);
  }
  data = std::move(raw);
  return true;
}

}  // namespace platform::host::x11
