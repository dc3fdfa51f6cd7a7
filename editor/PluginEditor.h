#pragma once

#include "ArtControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VornProcessor;

// The drawing surface of the plug-in window: a fixed 925 x 434 panel of image-drawn controls
// built from the control table, with the program-name display and its rename box, the panel's
// buttons, menus and file choosers, and a tooltip window. All of its code works in these fixed
// panel pixels; the editor scales the whole panel.
class VornPanel : public juce::Component, public juce::Timer
{
public:
    static constexpr int panelWidth = 925;
    static constexpr int panelHeight = 434;

    // How often the name display asks the processor for the current program and its name.
    static constexpr int pollMilliseconds = 66;

    explicit VornPanel (VornProcessor& processor);
    ~VornPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Polls the current program's number and name and repaints the name display when they changed.
    void timerCallback() override;

    // Renaming: opens the rename box on the current program's name; closes it, keeping the typed
    // name (when not blank) or not.
    void startRename();
    void finishRename (bool commit);
    bool isRenaming() const { return renameBox.isVisible(); }

    // Button actions: "prev", "next", "rename", "copy", "loadBank", "saveBank", "loadPatch",
    // "savePatch"; any other text does nothing.
    void performAction (const juce::String& actionName);
    void stepProgram (int step);
    void loadBank();
    void saveBank();
    void loadPatch();
    void savePatch();

    // Shows a pop-up menu of the panel or of one of its controls without blocking; the pick (0 when
    // the menu was dismissed) arrives later through `done`. A menu still open when the panel goes
    // is closed with it.
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int itemId)> done);

    // The bank menu as loadBank shows it, and what a pick from it does (0: dismissed).
    juce::PopupMenu bankMenu();
    void bankMenuPicked (int itemId);

    // The four file choosers: their fixed texts and flags, the files the save choosers propose,
    // and what each does with the file chosen.
    enum class ChooserKind
    {
        loadBank,
        saveBank,
        loadPatch,
        savePatch
    };

    struct ChooserSpec
    {
        const char* title;
        const char* pattern;
        int flags;
    };

    static const ChooserSpec& chooserSpec (ChooserKind kind);
    juce::File chooserStart (ChooserKind kind);
    void chooserFinished (ChooserKind kind, const juce::File& result);

    const juce::OwnedArray<ArtControl>& getControls() const noexcept { return controls; }
    juce::Rectangle<int> getNameArea() const noexcept { return nameArea; }
    const juce::String& getShownName() const noexcept { return shownName; }
    juce::TextEditor& getRenameBox() noexcept { return renameBox; }
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    const juce::Image& getBackground() const noexcept { return background; }

private:
    void setUpRenameBox();
    void paintName (juce::Graphics& g);
    void repaintRenameButtons();
    void openChooser (ChooserKind kind);
    void closeOpenMenus();

    juce::OwnedArray<ArtControl> controls;
    VornProcessor& processor;
    juce::Image background;
    juce::Rectangle<int> nameArea;
    juce::String shownName;
    juce::TextEditor renameBox;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips;
    int menusOpen = 0; // menus shown by the panel or its controls that have not answered yet

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornPanel)
};

// The plug-in window: holds one panel and scales it uniformly to the window's width, from half to
// double size at the panel's aspect ratio. Draws nothing itself but black where the panel does not
// reach.
class VornEditor : public juce::AudioProcessorEditor
{
public:
    explicit VornEditor (VornProcessor& processor);
    ~VornEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    VornPanel& getPanel() noexcept { return panel; }

private:
    VornPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornEditor)
};
