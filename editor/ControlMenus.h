#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The two pop-up menus a control opens: the choices of a list parameter, and the 47 oscillator
// waves in submenus by category. Item ids are the choice or wave number plus 1, so that 0 stays
// the framework's "dismissed".

namespace Vorn
{

// Shows a menu without blocking; the picked item id (0 when the menu was dismissed) arrives later
// on the message thread through `done`.
using MenuShower = std::function<void (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                       std::function<void (int itemId)> done)>;

// How the panel shows its menus: the framework's asynchronous pop-up menu, unless replaced (a test
// without a screen catches the menu and answers it itself).
MenuShower& menuShower();

// Shows `menu` through the current menu shower.
void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done);

// One item per choice, id i + 1, the current choice ticked.
juce::PopupMenu choiceMenu (const juce::StringArray& choices, int currentChoice);

// Submenus "Original", "Shaped sines", "Harmonic series" and "Formants" (a new one each time the
// category changes along the wave table), items id k + 1 named after wave k; the current wave and
// the submenu that holds it are ticked.
juce::PopupMenu waveMenu (int currentWave);

// The menu category of wave k: "Original" for the classic waves, else the wave table's category.
juce::String waveMenuCategory (int wave);

// The "Osc k Wave" value a pick of wave k writes: the centre of the wave's step.
float waveMenuValue (int wave);

} // namespace Vorn
