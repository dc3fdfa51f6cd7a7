/*
 * Builds the popup menus of the list controls and the oscillator Wave knobs and checks their
 * items, ticks and ids. Picks are then fed back through listPicked, wavePicked or a caught popup,
 * and HostView records what reaches the host. A host event string of "bve" is one whole gesture
 * around one value, and an empty string means the pick was ignored. Wave menu ids run from 1 to 47
 * across four submenus, and Vorn::waveMenuValue and Vorn::waveIndex convert between a wave's index
 * and the parameter value. The second group drives the menus through real right clicks with
 * MenuCatcher, including answers that arrive after the editor is gone.
 */
#include "ControlMenus.h"
#include "EditorTestSupport.h"

// The choice menu of the list controls and the wave menu of the oscillator Wave knobs: their
// items as built, and what a pick sends to the host.

namespace
{

using namespace EditorTest;

// Drops the ids and flags so that a menu's item texts can be compared with an expected list in one
// check.
std::vector<juce::String> textsOf (const std::vector<MenuLine>& lines)
{
    std::vector<juce::String> texts;
    for (const auto& line : lines)
        texts.push_back (line.text);
    return texts;
}

TEST (EditorMenus, AListMenuHoldsTheChoicesWithTheCurrentOneTicked)
{
    EditorRig rig;
    // Value 1.0 selects the second choice, so the item with id 2 must be the only one ticked.
    setReal (param (rig.processor, "Ring Mod Input 1"), 1.0f);

    const auto lines = linesOf (rig.controlOf ("Ring Mod Input 1").listMenu());

    ASSERT_EQ (lines.size(), 4u);
    EXPECT_EQ (textsOf (lines), (std::vector<juce::String>{"Osc1", "Osc2", "Osc3", "Noise/Sub"}));
    for (int i = 0; i < 4; ++i)
    {
        // Menu ids are the choice index plus one, which keeps them apart from the 0 that a
        // dismissed menu returns.
        EXPECT_EQ (lines[(size_t)i].id, i + 1);
        EXPECT_EQ (lines[(size_t)i].ticked, i == 1);
        EXPECT_FALSE (lines[(size_t)i].hasSubMenu);
    }
}

TEST (EditorMenus, ListMenusShowTheChoiceNamesAsTheyStand)
{
    EditorRig rig;
    const auto lfo = linesOf (rig.controlOf ("LFO 1 Destination").listMenu());
    const auto env = linesOf (rig.controlOf ("Env 3 Destination").listMenu());

    ASSERT_EQ (lfo.size(), 16u);
    // Texts are compared exactly as the parameter's choice list spells them, so the menu must copy
    // them without rewriting.
    EXPECT_EQ (lfo[2].text, "Flter 1 and 2");
    EXPECT_EQ (lfo[6].text, "Osc 1 and 2");
    ASSERT_GE (env.size(), 7u);
    EXPECT_EQ (env[6].text, "Osc1 and 2");
}

TEST (EditorMenus, EveryListMenuMatchesItsParametersChoices)
{
    EditorRig rig;
    for (auto* c : rig.panel().getControls())
    {
        if (c->getKind() != ArtControl::Kind::list)
            continue;

        // Each list control's menu must have one line per choice, in choice order, with exactly
        // one line ticked whatever the current value.
        const auto choices = Vorn::choicesOf (c->getParamIndex());
        const auto lines = linesOf (c->listMenu());
        ASSERT_EQ ((int)lines.size(), choices.size());
        int ticked = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i].text, choices[(int)i]);
            ticked += lines[i].ticked ? 1 : 0;
        }
        EXPECT_EQ (ticked, 1);
    }
}

TEST (EditorMenus, AListPickIsOneCompleteGestureAndNothingWhenUnchangedOrDismissed)
{
    EditorRig rig;
    auto& p = param (rig.processor, "Ring Mod Input 1");
    setReal (p, 0.0f);
    auto& list = rig.controlOf ("Ring Mod Input 1");
    HostView host (p);

    // Id 4 is the fourth choice, so the value becomes 3.0. It is written as one gesture, and the
    // list text follows at once.
    list.listPicked (4); // "Noise/Sub"
    EXPECT_FLOAT_EQ (realOf (p), 3.0f);
    EXPECT_EQ (host.events, "bve");
    EXPECT_EQ (list.listText(), "Noise/Sub");

    host.clear();
    // Re-picking the ticked item or dismissing with 0 must send nothing and leave the value at
    // 3.0.
    list.listPicked (4); // the ticked item
    list.listPicked (0); // dismissed
    EXPECT_EQ (host.events, "");
    EXPECT_FLOAT_EQ (realOf (p), 3.0f);
}

// The expected wave menu: submenu names and the names of their waves.
const std::vector<std::pair<juce::String, std::vector<juce::String>>> waveSubmenus{
    {"Original",
     {"Sine", "Saw", "Ramp", "Soft Ramp", "Peak Ramp", "Square", "Triangle", "Peak", "Octava", "Cluster 1",
      "Cluster 2"}},
    {"Shaped sines",
     {"Peaked sine", "Half sine", "Half peaked", "Double sine", "Double peaked", "Double rect.", "Double rect. pk"}},
    {"Harmonic series",
     {"All bright", "All 1/n", "All soft", "All flat 16", "Odd bright", "Odd 1/n", "Odd soft", "Odd flat 9", "Even",
      "Organ 8' 4' 2'", "Organ full"}},
    {"Formants",
     {"Formant 2", "Formant 3", "Formant 4", "Formant 5", "Formant 6", "Formant 8", "Formant 11", "Formant 15",
      "Formant 20", "Resonant 4", "Resonant 8", "Resonant 16", "Resonant 32", "Vowel A", "Vowel E", "Vowel I",
      "Vowel O", "Vowel U"}},
};

// Checks the menu's layout and returns the ticked submenu's name and the ticked wave's id.
std::pair<juce::String, int> checkWaveMenu (const juce::PopupMenu& menu)
{
    // The check records a failure but keeps going if the top level does not hold exactly the four
    // submenu entries.
    const auto top = linesOf (menu);
    EXPECT_EQ (top.size(), waveSubmenus.size());

    juce::String tickedSubmenu;
    int tickedWave = 0;
    int tickedSubmenus = 0;
    // Wave ids continue across submenus rather than restarting: Original holds 1 to 11, Shaped
    // sines 12 to 18, Harmonic series 19 to 29 and Formants 30 to 47.
    int nextId = 1;

    juce::PopupMenu::MenuItemIterator it (menu);
    // Walks the top level with the framework's item iterator so each submenu can be inspected,
    // stopping when either the expected list or the menu runs out.
    for (size_t s = 0; s < waveSubmenus.size() && it.next(); ++s)
    {
        const auto& item = it.getItem();
        EXPECT_EQ (item.text, waveSubmenus[s].first);
        EXPECT_TRUE (item.isEnabled);
        // Submenu headers must carry id 0; only waves have ids.
        EXPECT_EQ (item.itemID, 0);
        // The submenu holding the current wave is ticked as well, and exactly one submenu may be.
        if (item.isTicked)
        {
            ++tickedSubmenus;
            tickedSubmenu = item.text;
        }

        if (item.subMenu == nullptr)
        {
            ADD_FAILURE() << "no submenu " << item.text;
            continue;
        }

        const auto waves = linesOf (*item.subMenu);
        EXPECT_EQ (textsOf (waves), waveSubmenus[s].second) << item.text;
        for (const auto& wave : waves)
        {
            EXPECT_EQ (wave.id, nextId++);
            if (wave.ticked)
            {
                // A second ticked wave would find tickedWave already set and fail here.
                EXPECT_EQ (tickedWave, 0);
                tickedWave = wave.id;
            }
        }
    }

    // After 47 waves the next id is 48, which shows the ids ran from 1 to 47 with none skipped or
    // repeated.
    EXPECT_EQ (nextId, 48);
    EXPECT_EQ (tickedSubmenus, 1);
    return {tickedSubmenu, tickedWave};
}

struct WaveTickCase
{
    float value;
    const char* submenu;
    int waveId;
};

TEST (EditorMenus, TheWaveMenuOffersAll47WavesInFourSubmenusWithTheCurrentOneTicked)
{
    EditorRig rig;
    auto& p = param (rig.processor, "Osc 1 Wave");
    auto& knob = rig.controlOf ("Osc 1 Wave");

    // Each wave covers a step of 0.90909094. So 10.5 lies in step 11, the first Shaped sine with
    // id 12, and 20.0 lies at the start of step 22, which is id 23 in Harmonic series. The last
    // check ties the tick to Vorn::waveIndex.
    for (const auto& c : {WaveTickCase{10.0f, "Original", 11}, WaveTickCase{42.717274f, "Formants", 47},
                          WaveTickCase{0.0f, "Original", 1}, WaveTickCase{10.5f, "Shaped sines", 12},
                          WaveTickCase{20.0f, "Harmonic series", 23}})
    {
        setReal (p, c.value);
        const auto [submenu, waveId] = checkWaveMenu (knob.waveMenu());
        EXPECT_EQ (submenu, c.submenu) << c.value;
        EXPECT_EQ (waveId, c.waveId) << c.value;
        EXPECT_EQ (waveId, Vorn::waveIndex (realOf (p)) + 1);
    }
}

TEST (EditorMenus, AWavePickWritesTheCentreOfTheWavesStep)
{
    // A pick writes (k + 0.5) steps of 0.90909094. For k = 5 that is 5.5 steps, or 5.0. Eleven
    // steps make 10, so k = 11 is written as half a step above 10 and k = 46 as 35.5 steps above
    // 10.
    EXPECT_EQ (Vorn::waveMenuValue (5), 5.0f);
    EXPECT_EQ (Vorn::waveMenuValue (11), 0.5f * 0.90909094f + 10.0f);
    EXPECT_EQ (Vorn::waveMenuValue (46), 35.5f * 0.90909094f + 10.0f);

    for (int k = 0; k < 47; ++k)
    {
        // Writing the centre of a step and reading it back must give the same index for all 47
        // waves, so rounding never shifts a pick into a neighbouring wave.
        EXPECT_EQ (Vorn::waveIndex (Vorn::waveMenuValue (k)), k) << k;
        // The first eleven waves sit in Original; every later wave takes the category
        // Vorn::oscWaveCategory gives it.
        EXPECT_EQ (Vorn::waveMenuCategory (k), k <= 10 ? juce::String ("Original") : Vorn::oscWaveCategory (k));
    }
}

TEST (EditorMenus, PickingAWaveIsOneCompleteGestureEvenOnTheTickedWave)
{
    EditorRig rig;
    auto& p = param (rig.processor, "Osc 2 Wave");
    auto& knob = rig.controlOf ("Osc 2 Wave");
    // 1.6 lies in the second step, the Saw, whose id is 2.
    setReal (p, 1.6f);
    HostView host (p);

    knob.wavePicked (2); // Saw, the wave already selected
    // Unlike a list pick, re-picking the ticked wave still writes the step's centre, 1.5 steps or
    // about 1.3636, in a full gesture.
    EXPECT_FLOAT_EQ (realOf (p), 1.5f * 0.90909094f);
    EXPECT_EQ (host.events, "bve");

    host.clear();
    knob.wavePicked (47); // Vowel U
    // Id 47 is index 46, written as 35.5 steps above 10, or about 42.2727, and the knob's frame
    // moves with it.
    EXPECT_NEAR (realOf (p), 35.5f * 0.90909094f + 10.0f, 1e-5f);
    EXPECT_EQ (Vorn::waveIndex (realOf (p)), 46);
    EXPECT_EQ (knob.currentFrame(), 99);
    EXPECT_EQ (host.events, "bve");

    host.clear();
    // Ids outside 1 to 47 are ignored, with no host traffic.
    knob.wavePicked (0);
    knob.wavePicked (48);
    EXPECT_EQ (host.events, "");
}

} // namespace

namespace
{

using namespace EditorTest;

TEST (EditorMenus, APopupClickOnAWaveKnobOpensTheMenuWithoutAGestureAndDismissingChangesNothing)
{
    EditorRig rig;
    MenuCatcher menus;
    auto& p = param (rig.processor, "Osc 1 Wave");
    setReal (p, 3.0f);
    auto& knob = rig.controlOf ("Osc 1 Wave");
    HostView host (p);

    // A right click on a wave knob opens the wave menu through MenuCatcher instead of starting a
    // drag, so nothing reaches the host until an answer comes.
    click (knob, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.target, &knob);
    EXPECT_FALSE (knob.isDragging());
    EXPECT_EQ (linesOf (menus.menu).size(), 4u);

    // An answer of 0 is a dismissal: no gesture, and the value is unchanged.
    menus.answer (0);
    EXPECT_EQ (host.events, "");
    EXPECT_FLOAT_EQ (realOf (p), 3.0f);

    // A left click drags the wave knob like any other.
    click (knob);
    EXPECT_EQ (menus.shown, 1);
    // The left click makes a gesture with no value, since the mouse never moved.
    EXPECT_EQ (host.events, "be");
}

TEST (EditorMenus, APressOnAListOpensItsMenuAndThePickArrivesLater)
{
    EditorRig rig;
    MenuCatcher menus;
    auto& p = param (rig.processor, "LFO 2 Destination");
    setReal (p, 0.0f);
    auto& list = rig.controlOf ("LFO 2 Destination");
    HostView host (p);

    // Even with the right button, a press on a list only opens its menu; the host hears nothing
    // until the pick.
    click (list, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menus.shown, 1);
    EXPECT_EQ (menus.target, &list);
    EXPECT_EQ (host.events, "");

    // Answer 5 is the fifth choice, so the parameter becomes 4.0 in one gesture.
    menus.answer (5);
    EXPECT_FLOAT_EQ (realOf (p), 4.0f);
    EXPECT_EQ (host.events, "bve");
}

TEST (EditorMenus, APickAfterTheWindowClosedReachesNothing)
{
    auto rig = std::make_unique<EditorRig>();
    MenuCatcher menus;
    auto& p = param (rig->processor, "Osc 3 Wave");
    const float before = realOf (p);

    click (rig->controlOf ("Osc 3 Wave"), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The editor is destroyed while its menu is still open. The later answer of 47 must not write
    // the last wave to the parameter.
    rig->editor.reset();
    menus.answer (47);
    EXPECT_FLOAT_EQ (realOf (p), before);

    // A new editor on the same processor opens the load-bank action's menu and is then destroyed
    // in turn.
    rig->editor = std::make_unique<VornEditor> (rig->processor);
    rig->panel().performAction ("loadBank");
    rig->editor.reset();
    menus.answer (2); // would open a chooser on the panel that is gone
    // The bank index staying at 0 shows the late answer ran no bank action.
    EXPECT_EQ (rig->processor.getBankIndex(), 0);
}

} // namespace
