#pragma once

#include "processor/PluginProcessor.h"

#include <functional>

// What the panel's bank file choosers do with the file the user chose. The processor's own
// operations, VornProcessor::loadBankFile and VornProcessor::saveBankFile, do the work.
namespace Vorn
{

// Shows a failed import's message to the user.
using BankFileMessageShower = std::function<void (const juce::String& message)>;

// The warning box of a failed import: warning icon, titled "Vorn", the message as its text, the
// framework's default button. Returns at once; the box goes away when the user closes it.
void showBankFileMessage (const juce::String& message);

// The load chooser's result: when it is an existing file, imports it and, if that fails, hands
// the reader's message to `show`. Anything else (cancelled, a folder, a path that does not
// exist) is ignored without a word. True when the bank was imported.
bool loadChosenBankFile (VornProcessor& processor, const juce::File& chosen,
                         const BankFileMessageShower& show = showBankFileMessage);

// The save chooser's result: nothing when the user cancelled (the empty file); otherwise the
// current bank is written to the chosen file with its extension made ".fxb". True when the file
// was written; the panel does not report the result.
bool saveChosenBankFile (VornProcessor& processor, const juce::File& chosen);

} // namespace Vorn
