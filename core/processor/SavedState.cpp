#include "files/StateText.h"

#include "processor/PluginProcessor.h"

#include <optional>

// The host's saved state: the parameter tree (every live value) with the current program, bank
// index and trim on its root and, for an edited bank, the whole bank as text, wrapped as the
// framework's XML-in-binary chunk.
//
// A restore reads and checks everything into a local record first (readStateChunk) and only then
// applies it, so a chunk that is refused at any point leaves the processor exactly as it was.

void VornProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    using namespace Vorn;

    // Never a switch or a restore half done.
    const juce::ScopedLock change (changeLock);
    auto tree = parameters.copyState();

    int program = 0;
    int index = 0;
    std::optional<Bank> editedBank;
    {
        const juce::ScopedLock lock (bankLock);
        program = currentProgram.load();
        index = bankIndex;
        if (bankEdited)
            editedBank = currentBank;
    }

    tree.setProperty (StateAttribute::program, program, nullptr);
    tree.setProperty (StateAttribute::bank, index, nullptr);
    tree.setProperty (StateAttribute::trim, (double)currentTrim.load(), nullptr);

    if (editedBank)
    {
        tree.setProperty (StateAttribute::bankName, editedBank->name, nullptr);
        tree.setProperty (StateAttribute::bankData, bankDataText (*editedBank), nullptr);
        tree.setProperty (StateAttribute::bankTrims, bankTrimsText (*editedBank), nullptr);
    }

    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VornProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = Vorn::readStateChunk (data, sizeInBytes, Vorn::factoryBanks());
    if (!state)
        return;

    const juce::ScopedLock change (changeLock);

    // The audio thread sees the restored trim and values as one change.
    const Vorn::ChangeSequence::Scope restoring (programChange);

    {
        const juce::ScopedLock lock (bankLock);
        if (state->bank)
        {
            currentBank = std::move (*state->bank);
            bankEdited = state->bankEdited;
        }
        if (state->bankIndex)
            bankIndex = *state->bankIndex;

        const int count = static_cast<int> (currentBank.patches.size());
        currentProgram.store (juce::jlimit (0, std::max (1, count) - 1, state->program));
        currentTrim.store (state->trim);
    }

    // The saved live values win over the patch's stored ones: the patch is not applied.
    parameters.replaceState (state->tree);
}
