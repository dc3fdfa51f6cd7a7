#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The test's own line to the X server the editor is shown on: it prepares the server for the
// framework's windows, plays the user's mouse and keyboard through the server's test extension (so
// every event reaches the windows exactly as a real one does) and lists the windows the process
// shows.

namespace ScreenTest
{

// Opens the connection to the display named by DISPLAY and creates the window-manager atoms the
// framework only looks up (a bare virtual server without a window manager has none of them, and a
// window property set with a missing atom is a fatal X error in a program that is not a
// standalone application). Call before the first window. False when there is no display or it
// lacks the test extension.
bool connectToDisplay();

// Runs the framework's messages (X events, timers, async updates) for `milliseconds`.
void settle (int milliseconds);

// Runs messages until `done` answers true or `milliseconds` have passed; answers `done`.
bool settleUntil (const std::function<bool()>& done, int milliseconds = 3000);

// The user's hand: the pointer, its buttons (1 left, 3 right, 4 and 5 the wheel) and the keys.
void moveTo (juce::Point<int> screenPosition);
void press (int button);
void release (int button);
void clickAt (juce::Point<int> screenPosition, int button = 1);
void wheelAt (juce::Point<int> screenPosition, bool up);
void pressKey (const char* keyName, bool shift = false, bool control = false); // an X key name: "Return"
void typeText (const juce::String& text);                                      // letters, digits, spaces

// The screen position of point `local` of `component` (its centre when omitted).
juce::Point<int> screenPointOf (const juce::Component& component);
juce::Point<int> screenPointOf (const juce::Component& component, juce::Point<int> local);

// The pixels the X server shows in `screenArea` now.
juce::Image grabScreen (juce::Rectangle<int> screenArea);

// The mapped top-level windows that this process shows on the X server, by title.
juce::StringArray windowsOnScreen();

// A pop-up menu window's item with this text, on whichever menu shows it; null when none does.
juce::Component* findMenuItem (const juce::String& text);

// The pop-up menu windows the framework shows now.
int menusOnScreen();

// The framework's own file dialogs shown now.
std::vector<juce::FileChooserDialogBox*> fileDialogsOnScreen();

} // namespace ScreenTest
