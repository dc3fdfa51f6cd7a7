/*
 * Builds and shows the pop-up menus for list controls and oscillator wave knobs. Every menu goes
 * through menuShower, a replaceable function whose default shows the menu asynchronously.
 * choiceMenu and waveMenu number items from 1, so 0 can mean dismissed, and tick the current
 * choice. waveMenuValue turns a picked wave back into a Wave parameter value.
 */
#include "ControlMenus.h"

#include "ArtControl.h"
#include "params/Params.h"
#include "PluginEditor.h"
#include "tables/Wavetables.h"

namespace Vorn
{

namespace
{

constexpr float waveStepWidth = 0.90909094f; // 10/11 in single precision: one wave's step
constexpr float extendedWavesStart = 10.0f;  // Wave values above this select waves 11..46

} // namespace

MenuShower& menuShower()
{
    // Returned by reference, so it can be replaced or cleared. The menu is copied because showing
    // it needs a non-const menu.
    static MenuShower shower =
        [] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done)
    { juce::PopupMenu (menu).showMenuAsync (options, std::move (done)); };
    return shower;
}

void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done)
{
    // An empty function is false, so a cleared shower shows nothing and never calls done.
    if (auto& shower = menuShower())
        shower (menu, options, std::move (done));
}

juce::PopupMenu choiceMenu (const juce::StringArray& choices, int currentChoice)
{
    juce::PopupMenu menu;

    // Example: choices A, B, C with currentChoice 1 give ids 1, 2, 3 with B ticked; an
    // out-of-range current choice ticks none.
    for (int i = 0; i < choices.size(); ++i)
        menu.addItem (i + 1, choices[i], true, i == currentChoice);

    return menu;
}

juce::String waveMenuCategory (int wave)
{
    // All waves below numClassicWaves share one category.
    return wave < numClassicWaves ? juce::String ("Original") : oscWaveCategory (wave);
}

juce::PopupMenu waveMenu (int currentWave)
{
    juce::PopupMenu menu;
    juce::PopupMenu submenu;
    juce::String category;
    const auto currentCategory = waveMenuCategory (currentWave);

    const auto addSubmenu = [&]
    {
        menu.addSubMenu (category, submenu, true, nullptr, category == currentCategory);
        submenu = {};
    };

    // Consecutive waves of one category share a submenu, whose ticked entry marks the current
    // wave's category; each item's id is its wave index plus 1.
    for (int k = 0; k < numWaveTables; ++k)
    {
        const auto waveCategory = waveMenuCategory (k);

        if (waveCategory != category)
        {
            // Nothing is added on the first pass, while the category is still empty.
            if (category.isNotEmpty())
                addSubmenu();
            category = waveCategory;
        }

        submenu.addItem (k + 1, oscWaveName (k), true, k == currentWave);
    }

    // Adds the last category's submenu, which the loop never reaches.
    addSubmenu();
    return menu;
}

float waveMenuValue (int wave)
{
    // Returns the middle of the wave's step. Example: wave 2 gives 2.5 × 10/11, about 2.27; the
    // first extended wave gives 0.5 × 10/11 + 10.
    if (wave < numClassicWaves)
        return (static_cast<float> (wave) + 0.5f) * waveStepWidth;

    return (static_cast<float> (wave - numClassicWaves) + 0.5f) * waveStepWidth + extendedWavesStart;
}

} // namespace Vorn

//==============================================================================
// The menus of ArtControl. Both are shown through the panel without blocking, and close with it;
// the pick arrives later through a callback that holds a safe pointer, so a control destroyed
// meanwhile is left alone.

juce::PopupMenu ArtControl::listMenu() const
{
    const auto choices = Vorn::choicesOf (paramIndex);
    return Vorn::choiceMenu (choices, Vorn::choiceIndex (realValue(), choices.size()));
}

juce::PopupMenu ArtControl::waveMenu() const
{
    return Vorn::waveMenu (Vorn::waveIndex (realValue()));
}

void ArtControl::showList()
{
    panel.showMenu (listMenu(), juce::PopupMenu::Options().withTargetComponent (this),
                    [safe = juce::Component::SafePointer<ArtControl> (this)] (int itemId)
                    {
                        // The pointer is null if the control was deleted before the pick, so the
                        // pick is dropped.
                        if (safe != nullptr)
                            safe->listPicked (itemId);
                    });
}

void ArtControl::showWaves()
{
    panel.showMenu (waveMenu(), juce::PopupMenu::Options().withTargetComponent (this),
                    [safe = juce::Component::SafePointer<ArtControl> (this)] (int itemId)
                    {
                        if (safe != nullptr)
                            safe->wavePicked (itemId);
                    });
}

void ArtControl::listPicked (int itemId)
{
    // Id 0 is a dismissed menu; any other id is sent as the choice index, id minus 1, in real
    // units.
    if (itemId > 0 && attachment != nullptr)
        sendValue (static_cast<float> (itemId - 1), false);
}

void ArtControl::wavePicked (int itemId)
{
    // Ids outside 1..numWaveTables are ignored.
    if (itemId > 0 && itemId <= Vorn::numWaveTables && attachment != nullptr)
        sendValue (Vorn::waveMenuValue (itemId - 1), false);
}
