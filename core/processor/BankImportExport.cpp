#include "processor/BankImportExport.h"

#include "files/BankFile.h"
#include "files/SafeFileWrite.h"

// Bank file import and export for the editor: the processor's two operations and what the
// panel's file chooser callbacks do with the chosen file.

bool VornProcessor::loadBankFile (const juce::File& file, juce::String& message)
{
    // Read into a bank of our own: a file that fails leaves every member as it was.
    Vorn::Bank bank;
    if (!Vorn::readSynthEditBank (file, bank, message))
        return false;

    installBank (std::move (bank));
    return true;
}

bool VornProcessor::saveBankFile (const juce::File& file)
{
    juce::MemoryBlock image;

    {
        const juce::ScopedLock lock (bankLock);
        const int program = currentProgram.load();

        // The current program takes the live values; an empty bank has none to refresh.
        if (static_cast<size_t> (static_cast<unsigned int> (program)) < currentBank.patches.size())
            capturePatch (currentBank.patches[(size_t)program]);

        image = Vorn::writeSynthEditBank (currentBank, program);
    }

    return Vorn::writeFileSafely (file, image.getData(), image.getSize());
}

namespace Vorn
{

void showBankFileMessage (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Vorn", message, {}, nullptr,
                                            nullptr);
}

bool loadChosenBankFile (VornProcessor& processor, const juce::File& chosen, const BankFileMessageShower& show)
{
    // Cancelling gives the empty file; a folder or a path that is gone is not a bank to read.
    if (!chosen.existsAsFile())
        return false;

    juce::String message;
    if (processor.loadBankFile (chosen, message))
        return true;

    if (show)
        show (message);
    return false;
}

bool saveChosenBankFile (VornProcessor& processor, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    return processor.saveBankFile (chosen.withFileExtension ("fxb"));
}

} // namespace Vorn
