// Closes a program's main window the way a user closing it does: a WM_CLOSE to that window alone.
// (taskkill without /F sends WM_CLOSE to every top-level window of the process, hidden ones
// included, among them the framework's message window, which then goes away and leaves the
// program unable to finish quitting.)
//   vorn_close_window <window title>    exit status 0 when a visible window of that title was told
#include <windows.h>

#include <cwchar>

namespace
{

struct Search
{
    const wchar_t* title;
    int found = 0;
};

BOOL CALLBACK closeIfTitled (HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<Search*> (context);
    wchar_t title[256]{};
    GetWindowTextW (window, title, 255);
    if (IsWindowVisible (window) && std::wcscmp (title, search.title) == 0
        && PostMessageW (window, WM_CLOSE, 0, 0))
        ++search.found;
    return TRUE;
}

} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;

    Search search{argv[1]};
    EnumWindows (closeIfTitled, reinterpret_cast<LPARAM> (&search));
    return search.found > 0 ? 0 : 1;
}
