/*
 * Plays the shell's program manager: a frame window that takes DDE execute strings and turns them
 * into menu entries. InstallProgramManager hooks window lookup, so the frame is built when a
 * program first looks for its class. Commands arrive through FrameProc and OnExecute or directly
 * through ExecuteShellCommands, and both end in RunCommands, which parses the text and lets Carry
 * pick a handler. Groups exist twice, as child windows of the holder and as files in a MenuStore;
 * handlers look them up among the windows and change the files. ShellState ties the windows, the
 * current group and the DDE clients together.
 */
#include "platform/shell/program_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/kernel/name_space.h"
#include "platform/shell/command_mapping.h"
#include "platform/shell/desktop_entry.h"
#include "platform/shell/execute_commands.h"
#include "platform/shell/menu_store.h"
#include "platform/user/foreign_windows.h"
#include "platform/user/test_session.h"

namespace platform::shell {

namespace {

// Longer names than this are no group or item name a person typed.
constexpr std::size_t kMaxName = 120;
constexpr char kServiceName[] = "PROGMAN";

// Zero means no window. The handles can outlive their windows, so the code tests them again before
// relying on them.
struct ShellState {
  HWND frame = 0;
  HWND holder = 0;
  HWND current_group = 0;
  std::set<HWND> conversations;  // clients that opened an exchange with WM_DDE_INITIATE
};

ShellState& State() {
  static ShellState state;
  return state;
}

bool SameText(const std::string& a, const std::string& b) {
  // The sizes must be compared first, because this form of std::equal reads as many characters
  // from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasClass(HWND hwnd, const char* name) {
  char buffer[64] = {};
  // The class is checked as well as the handle, since a handle can be reused for another window
  // after the first is destroyed.
  if (!IsWindow(hwnd) || GetClassName(hwnd, buffer, sizeof buffer) <= 0) return false;
  return SameText(buffer, name);
}

std::string WindowText(HWND hwnd) {
  char buffer[256] = {};
  int n = GetWindowText(hwnd, buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(std::max(0, n)));
}

// Where the entries go. A headless session is no desktop: it writes only into folders the
// environment names, so that tests never touch the real user's menu.
std::optional<MenuStore> Store() {
  const bool headless =
      host::HasHost() && dynamic_cast<host::HeadlessHost*>(&host::CurrentHost()) != nullptr;
  auto folders = MenuFoldersFromEnvironment(headless);
  if (!folders) return std::nullopt;
  return MenuStore(std::move(*folders));
}

HWND FindGroup(const std::string& name) {
  // The windows serve as the list of groups: their text is the name, and the walk goes from front
  // to back. Files added to the folders later are not seen until the frame is built again.
  for (HWND g = GetWindow(State().holder, GW_CHILD); g; g = GetWindow(g, GW_HWNDNEXT))
    if (SameText(WindowText(g), name)) return g;
  return 0;
}

HWND MakeGroupWindow(const std::string& name) {
  return CreateWindow(kGroupClass, name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 200, 120,
                      State().holder, 0, user::ProgramInstance(), nullptr);
}

void BringToFront(HWND group) {
  SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::optional<std::string> CleanName(const std::vector<std::string>& args, std::size_t i) {
  if (i >= args.size()) return std::nullopt;
  std::string name = CleanDisplayText(args[i]);
  // The length is measured after cleaning: 120 characters pass, 121 do not.
  if (name.empty() || name.size() > kMaxName) return std::nullopt;
  return name;
}

bool CreateGroup(const std::vector<std::string>& args) {
  auto name = CleanName(args, 0);
  auto store = Store();
  if (!name || !store) return false;
  HWND group = FindGroup(*name);
  // An existing group keeps the spelling it was made with.
  if (!store->WriteGroup(group ? WindowText(group) : *name)) return false;
  if (group)
    BringToFront(group);
  else
    group = MakeGroupWindow(*name);
  State().current_group = group;
  return group != 0;
}

bool ShowGroup(const std::vector<std::string>& args) {
  // Only the name is used; further arguments are ignored.
  auto name = CleanName(args, 0);
  HWND group = name ? FindGroup(*name) : 0;
  if (!group) return false;
  BringToFront(group);
  State().current_group = group;
  return true;
}

bool DeleteGroup(const std::vector<std::string>& args) {
  auto name = CleanName(args, 0);
  auto store = Store();
  HWND group = name ? FindGroup(*name) : 0;
  // The stored spelling is taken from the window, not from the command. If the store reports
  // failure the window stays, so the command can be repeated.
  if (!group || !store || !store->DeleteGroup(WindowText(group))) return false;
  if (State().current_group == group) State().current_group = 0;
  DestroyWindow(group);
  return true;
}

// The group items go to: the one named last, else the one in front.
HWND CurrentGroup() {
  HWND g = State().current_group;
  // The parent is checked too, so a reused handle is not taken for a group.
  if (IsWindow(g) && GetParent(g) == State().holder) return g;
  // Gives 0 when there are no groups, which makes AddItem and DeleteItem refuse.
  return GetWindow(State().holder, GW_CHILD);
}

int IconIndex(const std::vector<std::string>& args) {
  if (args.size() < 4) return 0;
  int index = 0;
  const std::string& text = args[3];
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole argument must be a number: "2" gives 2, while "2x", "-1" and an empty text fall back
  // to 0.
  return ec == std::errc() && end == text.data() + text.size() && index >= 0 ? index : 0;
}

// The third argument is the icon's DOS path and the fourth its index. An icon that is missing or
// cannot be read gives nullopt, and AddItem goes on without a picture.
std::optional<MenuIcon> ItemIcon(const std::vector<std::string>& args) {
  if (args.size() < 3 || CleanDisplayText(args[2]).empty()) return std::nullopt;
  kernel::Resolution r = kernel::ResolveDosPath(CleanDisplayText(args[2]));
  if (!r.name || !r.name->exists || r.name->is_directory) return std::nullopt;
  return LoadMenuIcon(r.name->host_path, IconIndex(args));
}

// Only the command is required. An empty or missing name is replaced by one derived from the
// command, and the item goes to the current group, so an earlier CreateGroup or ShowGroup in the
// same string decides where it lands.
bool AddItem(const std::vector<std::string>& args) {
  auto store = Store();
  HWND group = CurrentGroup();
  if (!store || !group || args.empty()) return false;
  const std::string command = CleanDisplayText(args[0]);
  if (command.empty()) return false;
  std::string name = args.size() > 1 ? CleanDisplayText(args[1]) : "";
  if (name.empty()) name = CleanDisplayText(DefaultItemName(command));
  if (name.empty() || name.size() > kMaxName) return false;
  MenuItem item;
  item.group = WindowText(group);
  item.description = name;
  item.exec_argv = MapDosCommandLine(command);
  item.icon = ItemIcon(args);
  return store->WriteItem(item);
}

bool DeleteItem(const std::vector<std::string>& args) {
  auto name = CleanName(args, 0);
  auto store = Store();
  HWND group = CurrentGroup();
  return name && store && group && store->DeleteItem(WindowText(group), *name);
}

bool Carry(const ExecuteCommand& command) {
  struct Entry {
    const char* name;
    bool (*run)(const std::vector<std::string>&);
  };
  static constexpr Entry kCommands[] = {
      {"CreateGroup", CreateGroup}, {"ShowGroup", ShowGroup},   {"DeleteGroup", DeleteGroup},
      {"AddItem", AddItem},         {"DeleteItem", DeleteItem},
  };
  for (const Entry& e : kCommands)
    if (SameText(command.name, e.name)) return e.run(command.args);
  // An unknown command counts as a failure, which stops the rest of the string.
  return false;
}

// The whole text is parsed before the first command runs, so malformed text changes nothing. A
// command that fails while running ends the string there, and the ones before it stay done.
bool RunCommands(std::string_view text) {
  auto commands = ParseExecuteCommands(text);
  if (!commands) return false;
  for (const ExecuteCommand& c : *commands)
    if (!Carry(c)) return false;
  return true;
}

// The command text of a block: up to its first zero, never past its end.
std::optional<std::string> BlockText(HGLOBAL block) {
  const DWORD size = GlobalSize(block);
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return std::nullopt;
  // The bytes are copied while the block is locked; the pointer must not be used after
  // GlobalUnlock.
  std::string text(bytes, std::find(bytes, bytes + size, '\0'));
  GlobalUnlock(block);
  return text;
}

bool AtomIsService(ATOM atom) {
  // In a DDE initiate, a zero atom means any application or any topic.
  if (atom == 0) return true;
  char name[64] = {};
  return GetAtomName(atom, name, sizeof name) > 0 && SameText(name, kServiceName);
}

LRESULT OnExecute(HWND hwnd, HWND client, HGLOBAL block) {
  auto text = BlockText(block);
  const bool ok = text && RunCommands(*text);
  // DDE_FACK tells the client that every command succeeded; a status of 0 is the refusal. The
  // block handle travels back in the high word.
  const WORD status = ok ? DDE_FACK : 0;
  const bool posted =
      IsWindow(client) && PostMessage(client, WM_DDE_ACK, hwnd, MAKELONG(status, block));
  // A client in an exchange frees its block when the answer comes; one that just posted the
  // command (as a program adding an item does) handed the block over.
  if (!posted || !State().conversations.count(client)) GlobalFree(block);
  return 0;
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DDE_INITIATE: {
      const HWND client = static_cast<HWND>(wparam);
      if (!IsWindow(client) || client == hwnd) return 0;
      if (!AtomIsService(LOWORD(static_cast<DWORD>(lparam))) ||
          !AtomIsService(HIWORD(static_cast<DWORD>(lparam))))
        return 0;
      // A client that went away without WM_DDE_TERMINATE leaves its handle behind. If that handle
      // were reused, OnExecute would take the new window for a partner in an exchange and leave
      // its block unfreed.
      std::erase_if(State().conversations, [](HWND h) { return !IsWindow(h); });
      State().conversations.insert(client);
      // Sent rather than posted, so the client has the answer before its own initiate call
      // returns. Each AddAtom takes a reference of its own, one for the application word and one
      // for the topic word.
      SendMessage(client, WM_DDE_ACK, hwnd, MAKELONG(AddAtom(kServiceName), AddAtom(kServiceName)));
      return 0;
    }
    case WM_DDE_EXECUTE:
      return OnExecute(hwnd, static_cast<HWND>(wparam), HIWORD(static_cast<DWORD>(lparam)));
    case WM_DDE_TERMINATE: {
      const HWND client = static_cast<HWND>(wparam);
      // erase returns 1 only for a known client, so a terminate is answered once; answering each
      // one could keep two windows replying to each other without end.
      if (State().conversations.erase(client) && IsWindow(client))
        PostMessage(client, WM_DDE_TERMINATE, hwnd, 0);
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the shell stays for the program's life
    case WM_DESTROY:
      // A frame destroyed before EnsureProgramManager has recorded it must not clear the state.
      // Clearing also forgets the conversations, and the next call builds everything anew.
      if (State().frame == hwnd) State() = ShellState{};
      return 0;
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

LRESULT ChildProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// Registers a class of ours when it is missing; false when the program has one of that
// name with another procedure.
bool EnsureClass(const char* name, WNDPROC proc) {
  WNDCLASS existing{};
  if (GetClassInfo(0, name, &existing)) return existing.lpfnWndProc == proc;
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = user::ProgramInstance();
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

HWND EnsureProgramManager() {
  // Repeated calls return the existing frame as long as both windows are still there with their
  // classes; otherwise the state is emptied and both are made again.
  ShellState& state = State();
  if (HasClass(state.frame, kProgramManagerClass) && HasClass(state.holder, kGroupHolderClass))
    return state.frame;
  state = ShellState{};
  if (!host::HasHost()) return 0;
  if (!EnsureClass(kProgramManagerClass, FrameProc) || !EnsureClass(kGroupHolderClass, ChildProc) ||
      !EnsureClass(kGroupClass, ChildProc))
    return 0;
  const HINSTANCE instance = user::ProgramInstance();
  HWND frame = CreateWindow(kProgramManagerClass, "Program Manager", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, 0, 0, instance, nullptr);
  if (!frame) return 0;
  // Behind every window of the program, so that it never comes first in their order.
  SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(frame, &client);
  HWND holder = CreateWindow(kGroupHolderClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             client.right, client.bottom, frame, 0, instance, nullptr);
  if (!holder) {
    DestroyWindow(frame);
    return 0;
  }
  // Must be set before the groups are made, because MakeGroupWindow takes its parent from the
  // state.
  state.frame = frame;
  state.holder = holder;
  if (auto store = Store()) {
    std::vector<std::string> groups = store->Groups();
    // A new child comes in front of the others: the last made is the first in order.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) MakeGroupWindow(*it);
  }
  return frame;
}

void InstallProgramManager() {
  user::SetWindowFinderHook([](LPCSTR class_name, LPCSTR title) -> HWND {
    // The class name may be an atom instead of a pointer, so that is ruled out before the text is
    // read.
    if (!class_name || IS_INTRESOURCE(class_name) || !SameText(class_name, kProgramManagerClass))
      return 0;
    // Building the frame may look for windows and come back into this hook; the flag answers such
    // calls with 0 instead of building a second frame.
    static bool making = false;  // FindWindow calls made while the window is being made
    if (making) return 0;
    making = true;
    HWND frame = EnsureProgramManager();
    making = false;
    // A title that does not match hides the frame from this search, but the frame has been built
    // all the same.
    if (frame && title && !SameText(WindowText(frame), title)) return 0;
    return frame;
  });
}

bool ExecuteShellCommands(std::string_view text) {
  // The windows must exist first, since the commands find their groups among them.
  if (!EnsureProgramManager()) return false;
  return RunCommands(text);
}

}  // namespace platform::shell
