/*
 * Acts as the user's hand on a real X server through the XTest extension: moving, clicking,
 * wheeling and pressing keys. After each step it flushes the requests and runs the framework's
 * message loop on the calling thread for a pause, so the fake input is taken in before the next
 * step. It inspects the screen two ways: X windows that are viewable and owned by this process,
 * and the framework's desktop components for menus and file dialogs. `connectToDisplay` must
 * succeed before any other call, since every function uses the one shared `display`.
 */
#include "ScreenDriver.h"

#include <thread>
#include <unistd.h>

// After the framework's headers: Xlib's macros (None, KeyPress, Bool, ...) would clash with them.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace juce
{
// The framework's own step of its message loop (defined in the events module on Linux): runs one
// pending message or X event, or returns false at once when there is none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ScreenTest
{

namespace
{

// Null until `connectToDisplay` opens it; every other function here assumes it is open.
Display* display = nullptr;

// Every atom the framework's X11 windowing asks for with "only if it exists": the window-manager
// protocol, state, type, action and decoration atoms.
constexpr const char* windowManagerAtoms[]{
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",
    "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_MOTIF_WM_HINTS",
    "_WIN_HINTS",
    "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

// Each step of the hand is followed by this pause, in which the framework takes the X events in.
constexpr int handPauseMilliseconds = 30;

void flush()
{
    // Passing False keeps queued events for the framework, while waiting until the server has
    // handled every request sent so far.
    XSync (display, False);
}

bool runOneMessage()
{
    // The argument true makes the call return false at once when nothing is pending, which lets
    // the settle loops sleep instead of block.
    return juce::dispatchNextMessageOnSystemQueue (true);
}

unsigned int buttonOf (int button)
{
    // X button numbers are used as they are: 1 is left, 3 is right, and 4 and 5 are wheel up and
    // down.
    return static_cast<unsigned int> (button);
}

void sendKey (KeySym symbol, bool down)
{
    // A symbol with no key on the current keymap is skipped without sending anything.
    const auto code = XKeysymToKeycode (display, symbol);
    if (code != 0)
        XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
}

long processIdOf (Window window)
{
    // The atom is interned once, on the first call, so this may only run after the display is
    // open.
    static const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    long pid = -1;
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                            &data) == Success &&
        data != nullptr)
    {
        // The pid counts only when the property is exactly one 32-bit item, which Xlib hands back
        // as a long; otherwise the result stays -1.
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }
    return pid;
}

juce::String titleOf (Window window)
{
    XTextProperty property{};
    juce::String title;
    // A window without WM_NAME yields an empty title.
    if (XGetWMName (display, window, &property) == 0)
        return title;

    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList (display, &property, &list, &count) == Success && list != nullptr)
    {
        if (count > 0)
            title = juce::String::fromUTF8 (list[0]);
        XFreeStringList (list);
    }
    XFree (property.value);
    return title;
}

juce::Component* findItemIn (juce::Component& parent, const juce::String& text)
{
    // Depth-first search in child order that returns the first component whose accessibility role
    // is a menu item with exactly this title.
    for (auto* child : parent.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
                return child;

        if (auto* found = findItemIn (*child, text))
            return found;
    }
    return nullptr;
}

bool isMenuWindow (const juce::Component& c)
{
    // Menu windows are recognised by the component name "menu", and only while they are visible.
    return c.getName() == "menu" && c.isVisible();
}

} // namespace

bool connectToDisplay()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    // Each atom is created up front, so the framework's lookups that accept only existing atoms
    // find all of them.
    for (const auto* name : windowManagerAtoms)
        XInternAtom (display, name, False);

    flush();
    return true;
}

void settle (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    // Messages run until the deadline; an empty queue costs a 1 ms sleep rather than a busy spin.
    while (juce::Time::getMillisecondCounter() < end)
        if (!runOneMessage())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

bool settleUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    // `done` is checked before each message, so the result is true at once if it already holds,
    // and false only once the deadline passes with it still false.
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (!runOneMessage())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

void moveTo (juce::Point<int> screenPosition)
{
    // Screen -1 tells XTest to use the current screen; the coordinates are absolute screen pixels.
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    flush();
    settle (handPauseMilliseconds);
}

void press (int button)
{
    XTestFakeButtonEvent (display, buttonOf (button), True, CurrentTime);
    flush();
    settle (handPauseMilliseconds);
}

void release (int button)
{
    XTestFakeButtonEvent (display, buttonOf (button), False, CurrentTime);
    flush();
    settle (handPauseMilliseconds);
}

void clickAt (juce::Point<int> screenPosition, int button)
{
    moveTo (screenPosition);
    press (button);
    settle (70); // held longer than one poll of an open pop-up menu
    release (button);
}

void wheelAt (juce::Point<int> screenPosition, bool up)
{
    moveTo (screenPosition);
    // Each wheel step is a press and release of button 4 (up) or 5 (down), each followed by the
    // hand pause.
    const int button = up ? 4 : 5;
    press (button);
    release (button);
}

namespace
{

void pressSymbol (KeySym symbol, bool shift, bool control)
{
    // Modifiers go down before the key and come up in reverse order afterwards; the whole chord
    // shares one flush and pause.
    if (shift)
        sendKey (XK_Shift_L, true);
    if (control)
        sendKey (XK_Control_L, true);

    sendKey (symbol, true);
    sendKey (symbol, false);

    if (control)
        sendKey (XK_Control_L, false);
    if (shift)
        sendKey (XK_Shift_L, false);

    flush();
    settle (handPauseMilliseconds);
}

} // namespace

void pressKey (const char* keyName, bool shift, bool control)
{
    pressSymbol (XStringToKeysym (keyName), shift, control);
}

void typeText (const juce::String& text)
{
    for (auto c : text)
    {
        // The printable ASCII characters' key symbols are their codes; shift is held for those
        // that the key gives only shifted.
        const auto symbol = static_cast<KeySym> (c);
        const auto code = XKeysymToKeycode (display, symbol);
        // Shift is held when the key's unshifted symbol differs from the one wanted; for example,
        // 'L' maps to the key whose level-0 symbol is 'l', so shift is pressed.
        pressSymbol (symbol, code != 0 && XkbKeycodeToKeysym (display, code, 0, 0) != symbol, false);
    }
}

juce::Point<int> screenPointOf (const juce::Component& component)
{
    return screenPointOf (component, component.getLocalBounds().getCentre());
}

juce::Point<int> screenPointOf (const juce::Component& component, juce::Point<int> local)
{
    return component.localPointToGlobal (local);
}

juce::Image grabScreen (juce::Rectangle<int> screenArea)
{
    flush();
    // The image starts cleared, so if the grab fails the caller gets a black picture of the
    // requested size.
    juce::Image picture (juce::Image::RGB, screenArea.getWidth(), screenArea.getHeight(), true);
    // Coordinates on the root window are screen coordinates, so the area is used as it is.
    XImage* grabbed = XGetImage (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(),
                                 static_cast<unsigned int> (screenArea.getWidth()),
                                 static_cast<unsigned int> (screenArea.getHeight()), AllPlanes, ZPixmap);
    if (grabbed == nullptr)
        return picture;

    // The virtual server's screen is 24-bit true colour: 0xRRGGBB per pixel.
    for (int y = 0; y < screenArea.getHeight(); ++y)
        for (int x = 0; x < screenArea.getWidth(); ++x)
            picture.setPixelAt (x, y,
                                juce::Colour (static_cast<juce::uint32> (0xFF000000 | XGetPixel (grabbed, x, y))));

    XDestroyImage (grabbed);
    return picture;
}

juce::StringArray windowsOnScreen()
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    juce::StringArray titles;

    flush();
    // Only the root's direct children are examined; those viewable and carrying this process's pid
    // are kept, in the order XQueryTree returns them.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return titles;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            processIdOf (children[i]) == static_cast<long> (getpid()))
            titles.add (titleOf (children[i]));
    }

    if (children != nullptr)
        XFree (children);
    return titles;
}

juce::Component* findMenuItem (const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();

    // Returns the first matching item in the first visible menu window that has one, in desktop
    // component order.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && isMenuWindow (*window))
            if (auto* item = findItemIn (*window, text))
                return item;

    return nullptr;
}

int menusOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    int menus = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && isMenuWindow (*window))
            ++menus;

    return menus;
}

std::vector<juce::FileChooserDialogBox*> fileDialogsOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    std::vector<juce::FileChooserDialogBox*> dialogs;

    // Only visible top-level `FileChooserDialogBox` components count; a dialog nested inside
    // another component is not found.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            if (box->isVisible())
                dialogs.push_back (box);

    return dialogs;
}

} // namespace ScreenTest
