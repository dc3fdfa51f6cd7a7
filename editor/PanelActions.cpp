#include "PluginEditor.h"

#include "processor/BankImportExport.h"
#include "ControlMenus.h"
#include "processor/PluginProcessor.h"

// The panel's buttons: program stepping, renaming and copying, the bank menu and the four file
// choosers. Every operation on programs, banks and files is the processor's; the panel only asks
// the user and passes the answer on. Afterwards it refreshes nothing itself: the name display
// follows through its poll and every control through its parameter attachment.

namespace
{

enum BankMenuItem
{
    builtInBankItem = 1,
    loadBankFileItem = 2
};

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

} // namespace

void VornPanel::performAction (const juce::String& actionName)
{
    struct Action
    {
        const char* name;
        void (*run) (VornPanel&);
    };

    static constexpr Action actions[]{
        {"prev", [] (VornPanel& p) { p.stepProgram (-1); }},
        {"next", [] (VornPanel& p) { p.stepProgram (+1); }},
        {"rename",
         [] (VornPanel& p)
         {
             if (p.isRenaming())
                 p.finishRename (true);
             else
                 p.startRename();
         }},
        {"copy", [] (VornPanel& p) { p.processor.copyProgramToNext(); }},
        {"loadBank", [] (VornPanel& p) { p.loadBank(); }},
        {"saveBank", [] (VornPanel& p) { p.saveBank(); }},
        {"loadPatch", [] (VornPanel& p) { p.loadPatch(); }},
        {"savePatch", [] (VornPanel& p) { p.savePatch(); }},
    };

    for (const auto& a : actions)
        if (actionName == a.name)
        {
            a.run (*this);
            return;
        }
}

void VornPanel::stepProgram (int step)
{
    const int count = processor.getNumPrograms();

    // A bank without programs has nowhere to step to.
    if (count <= 0)
        return;

    const int current = processor.getCurrentProgram();
    processor.setCurrentProgram (((current + step) % count + count) % count);
}

//==============================================================================
void VornPanel::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                          std::function<void (int)> done)
{
    ++menusOpen;
    Vorn::showMenu (menu, options,
                    [safe = juce::Component::SafePointer<VornPanel> (this), done = std::move (done)] (int itemId)
                    {
                        if (safe != nullptr)
                            --safe->menusOpen;
                        done (itemId);
                    });
}

void VornPanel::closeOpenMenus()
{
    // A menu stays on the screen when the window that opened it closes (the framework does not
    // close a menu with the component it was shown for), so the panel closes its menus itself. A
    // click outside an open menu dismisses it, so while one of the panel's menus is open it is the
    // only menu open in the process: closing every open menu closes just that one. Its answer is
    // then 0, and finds the panel and its controls gone.
    if (menusOpen > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

juce::PopupMenu VornPanel::bankMenu()
{
    juce::PopupMenu menu;
    menu.addItem (builtInBankItem, "Built-in bank", true, processor.getBankIndex() == 0);
    menu.addItem (loadBankFileItem, "Load bank file (.fxb)...", true, false);
    return menu;
}

void VornPanel::bankMenuPicked (int itemId)
{
    if (itemId == builtInBankItem)
        processor.restoreFactoryBank();
    else if (itemId == loadBankFileItem)
        openChooser (ChooserKind::loadBank);
}

void VornPanel::loadBank()
{
    // The menu opens at the name display whatever the window's scale. It closes with the panel, and
    // a result that arrives after the panel has gone is dropped.
    showMenu (bankMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (nameArea)),
              [safe = juce::Component::SafePointer<VornPanel> (this)] (int itemId)
              {
                  if (safe != nullptr)
                      safe->bankMenuPicked (itemId);
              });
}

void VornPanel::saveBank()
{
    openChooser (ChooserKind::saveBank);
}

void VornPanel::loadPatch()
{
    openChooser (ChooserKind::loadPatch);
}

void VornPanel::savePatch()
{
    openChooser (ChooserKind::savePatch);
}

//==============================================================================
const VornPanel::ChooserSpec& VornPanel::chooserSpec (ChooserKind kind)
{
    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    constexpr int openFile = Flags::openMode | Flags::canSelectFiles;
    constexpr int saveFile = Flags::saveMode | Flags::warnAboutOverwriting;

    static const ChooserSpec specs[]{
        {"Load bank", "*.fxb", openFile},
        {"Save bank", "*.fxb", saveFile},
        {"Load patch", "*.vornpatch", openFile},
        {"Save patch", "*.vornpatch", saveFile},
    };

    return specs[static_cast<int> (kind)];
}

juce::File VornPanel::chooserStart (ChooserKind kind)
{
    switch (kind)
    {
    case ChooserKind::saveBank:
        return documentsFolder().getChildFile (processor.getBankName() + ".fxb");
    case ChooserKind::savePatch:
        return documentsFolder().getChildFile (
            juce::File::createLegalFileName (processor.getProgramName (processor.getCurrentProgram())) + ".vornpatch");
    case ChooserKind::loadBank:
    case ChooserKind::loadPatch:
        break;
    }

    return documentsFolder();
}

void VornPanel::chooserFinished (ChooserKind kind, const juce::File& result)
{
    switch (kind)
    {
    case ChooserKind::loadBank:
        Vorn::loadChosenBankFile (processor, result);
        break;
    case ChooserKind::saveBank:
        Vorn::saveChosenBankFile (processor, result);
        break;
    case ChooserKind::loadPatch:
        // Only an existing file: a cancelled dialog, a folder or a missing path loads nothing.
        if (result.existsAsFile())
            processor.loadPatchFile (result);
        break;
    case ChooserKind::savePatch:
        // The empty file is a cancelled dialog.
        if (result != juce::File())
            processor.savePatchFile (result.withFileExtension ("vornpatch"));
        break;
    }
}

void VornPanel::openChooser (ChooserKind kind)
{
    // At most one chooser: the previous one goes first, and a destroyed chooser delivers nothing.
    chooser.reset();

    const auto& spec = chooserSpec (kind);
    chooser = std::make_unique<juce::FileChooser> (spec.title, chooserStart (kind), spec.pattern, true, false, nullptr);

    // The chooser belongs to the panel, so its callback never outlives it.
    chooser->launchAsync (spec.flags, [this, kind] (const juce::FileChooser& finished)
                          { chooserFinished (kind, finished.getResult()); });
}
