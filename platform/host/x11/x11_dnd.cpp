// Files dropped on our windows from other programs, by the XDND protocol (versions 3 to 5):
// a window that takes files says so with XdndAware; the source's XdndEnter and XdndPosition
// are answered with XdndStatus, and at XdndDrop the text/uri-list is asked for, its file
// names are handed to the platform as a FilesDropped event, and XdndFinished goes back.
#include <algorithm>

#include "platform/host/x11/uri_list.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

constexpr long kXdndVersion = 5;

// Sends one XDND answer. Xlib takes data of format 32 as longs, even where a long has 64 bits.
void SendToSource(State& s, Window source, Atom type, const long (&data)[5]) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = source;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = data[i];
  ErrorTrap trap(s.display);  // the source may be gone
  XSendEvent(s.display, source, False, NoEventMask, &ev);
  XFlush(s.display);
  // The result is dropped: if the source has gone there is nobody left to answer, and the drag's
  // state is dealt with by the caller.
  trap.Failed();
}

bool SourceOffersUriList(State& s, const XClientMessageEvent& enter) {
  const Atom want = s.atoms.text_uri_list;
  // Bit 0 of the second value says whether there are more than three types. If it is clear, the
  // types stand in the message itself, in values 2 to 4, with unused ones zero.
  if (!(enter.data.l[1] & 1)) {
    for (int i = 2; i < 5; ++i)
      if (static_cast<Atom>(enter.data.l[i]) == want) return true;
    return false;
  }
  // More than three types: the list is a property of the source window.
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  ErrorTrap trap(s.display);
  // The length counts 32-bit units, so up to 256 types are read. A source that has vanished makes
  // the call fail, and found stays false.
  if (XGetWindowProperty(s.display, static_cast<Window>(enter.data.l[0]), s.atoms.xdnd_type_list, 0,
                         256, False, XA_ATOM, &type, &format, &items, &after, &data) == Success &&
      data) {
    const auto* list = reinterpret_cast<const Atom*>(data);
    found = format == 32 && std::find(list, list + items, want) != list + items;
    XFree(data);
  }
  trap.Failed();
  return found;
}

}  // namespace

// Returns true when the event belonged to a drag and Translate must stop there. The state in dnd
// starts at XdndEnter, follows each XdndPosition, and lasts after an accepted XdndDrop until the
// SelectionNotify with the data; a leave or a refused drop ends it earlier.
bool State::TranslateDropEvent(XEvent& ev) {
  if (ev.type == SelectionNotify && ev.xselection.selection == atoms.xdnd_selection) {
    WindowRecord* w = FindX(ev.xselection.requestor);
    // An answer that matches no drop in progress is swallowed without effect.
    if (!dnd || !dnd->dropped || !w || w->id != dnd->target) return true;
    std::vector<std::string> files;
    // A zero property means the source could not deliver the list; files stays empty and the
    // source is told the drop failed.
    if (ev.xselection.property != 0L) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      // Reads up to 1 << 20 units of four bytes, that is 4 MiB, and deletes the property once it
      // has been read to its end.
      if (XGetWindowProperty(display, w->xid, atoms.xdnd_property, 0, 1 << 20, True,
                             AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
          data) {
        if (format == 8)
          files = FilesOfUriList(std::string_view(reinterpret_cast<const char*>(data), items));
        XFree(data);
      }
    }
    const long finished[5] = {static_cast<long>(w->xid), files.empty() ? 0 : 1,
                              files.empty() ? 0L : static_cast<long>(atoms.xdnd_action_copy), 0, 0};
    SendToSource(*this, dnd->source, atoms.xdnd_finished, finished);
    if (!files.empty()) {
      Event e;
      e.type = EventType::FilesDropped;
      e.window = w->id;
      e.x = ToPlatform(dnd->x);
      e.y = ToPlatform(dnd->y);
      e.files = std::move(files);
      e.time_ms = EventTime(dnd->drop_time);
      Queue(e);
    }
    dnd.reset();
    return true;
  }
  if (ev.type != ClientMessage) return false;
  const XClientMessageEvent& m = ev.xclient;
  const Atom t = m.message_type;
  if (t != atoms.xdnd_enter && t != atoms.xdnd_position && t != atoms.xdnd_leave &&
      t != atoms.xdnd_drop)
    return false;
  WindowRecord* w = FindX(m.window);
  const Window source = static_cast<Window>(m.data.l[0]);
  if (t == atoms.xdnd_enter) {
    // A new drag replaces one whose leave or drop never came.
    dnd.reset();
    if (!w) return true;
    XdndDrag d;
    d.source = source;
    d.target = w->id;
    // The top byte carries the source's protocol version: 0x05000001 means version 5 with the
    // types in a property. Sources below version 3 are treated as offering nothing.
    d.offers_uri_list = (m.data.l[1] >> 24) >= 3 && SourceOffersUriList(*this, m);
    dnd = d;
    return true;
  }
  if (!dnd || dnd->source != source) return true;  // a drag we did not hear begin
  const bool accept = w && w->id == dnd->target && w->accepts_files && dnd->offers_uri_list;
  if (t == atoms.xdnd_position) {
    // Root coordinates packed into one value, x in the upper 16 bits: 0x012C00C8 is x = 300, y =
    // 200.
    dnd->x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
    dnd->y = static_cast<int>(m.data.l[2] & 0xFFFF);
    // Bit 0 accepts the drop and bit 1 asks for further positions, so 3 accepts and 2 refuses
    // while still following the pointer. The rectangle is left empty.
    const long status[5] = {w ? static_cast<long>(w->xid) : 0L, accept ? 3 : 2, 0, 0,
                            accept ? static_cast<long>(atoms.xdnd_action_copy) : 0L};
    SendToSource(*this, source, atoms.xdnd_status, status);
  } else if (t == atoms.xdnd_leave) {
    dnd.reset();
  } else if (t == atoms.xdnd_drop) {
    if (!accept) {
      // A refused drop is answered too, or the source could go on waiting for the end.
      const long finished[5] = {w ? static_cast<long>(w->xid) : 0L, 0, 0, 0, 0};
      SendToSource(*this, source, atoms.xdnd_finished, finished);
      dnd.reset();
      return true;
    }
    // Lets the SelectionNotify branch accept the data. The request below is answered
    // asynchronously, so dnd must outlive this call.
    dnd->dropped = true;
    dnd->drop_time = static_cast<Time>(m.data.l[2]);
    XConvertSelection(display, atoms.xdnd_selection, atoms.text_uri_list, atoms.xdnd_property,
                      w->xid, dnd->drop_time ? dnd->drop_time : CurrentTime);
    XFlush(display);
  }
  return true;
}

void X11Host::SetAcceptsFiles(HostWindowId window, bool accepts) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  // An unchanged setting sends nothing. The flag is also checked for every position and drop, so a
  // source that read XdndAware before it was removed is still refused.
  if (!w || s.lost || w->accepts_files == accepts) return;
  w->accepts_files = accepts;
  if (accepts) {
    const long version = kXdndVersion;
    XChangeProperty(s.display, w->xid, s.atoms.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(s.display, w->xid, s.atoms.xdnd_aware);
  }
  XFlush(s.display);
}

}  // namespace platform::host::x11
