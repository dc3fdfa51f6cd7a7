#include "processor/PluginProcessor.h"

#include <array>

// The host's programs: the patches of the current bank. Bank members are read and written under
// bankLock; parameters are set and the host is told only after that lock is released, so that a
// host or panel callback can never wait on it while this thread waits on theirs. Everything that
// selects a program runs whole under changeLock.

namespace
{

bool inRange (int index, size_t count) noexcept
{
    return static_cast<size_t> (static_cast<unsigned int> (index)) < count;
}

juce::String cutName (const juce::String& name)
{
    return name.substring (0, VornProcessor::maxProgramNameLength);
}

} // namespace

int VornProcessor::getNumPrograms()
{
    const juce::ScopedLock lock (bankLock);
    return static_cast<int> (currentBank.patches.size());
}

int VornProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void VornProcessor::setCurrentProgram (int index)
{
    const juce::ScopedLock change (changeLock);
    if (selectProgram (index))
        tellParameterValues();
}

bool VornProcessor::selectProgram (int index)
{
    std::array<float, Vorn::numParams> values{};
    float trim = 1.0f;

    {
        const juce::ScopedLock lock (bankLock);
        if (!inRange (index, currentBank.patches.size()))
            return false;

        const auto& patch = currentBank.patches[(size_t)index];
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = k < patch.values.size() ? patch.values[k] : Vorn::paramDefs[k].defaultValue;

        currentProgram.store (index);
        trim = patch.trim;
    }

    // The audio thread sees the trim and the values as one change. Each parameter snaps its value
    // to its range; the listeners hear of the new values once all are written.
    const Vorn::ChangeSequence::Scope change (programChange);
    currentTrim.store (trim);

    for (int k = 0; k < Vorn::numParams; ++k)
        if (auto* parameter = parameters.getParameter (Vorn::paramDefs[k].id))
            parameter->setValue (parameter->convertTo0to1 (values[(size_t)k]));

    return true;
}

// A host writes back what it is told, so a value must never reach it after a state it restored
// since: a switch tells before it returns, on its own thread. The VST3 wrapper passes on at once only
// what it hears on the message thread; what it hears on any other thread it keeps and reports with
// its next block, and a state the host restores meanwhile (whose notifications the wrapper passes
// on to nobody) would be followed by the older program's values. There the switch leaves the telling
// to the next block, which tells the values as they are then, just before the wrapper reports them.
void VornProcessor::tellParameterValues()
{
    if (wrapperType == wrapperType_VST3 && !juce::MessageManager::existsAndIsCurrentThread())
    {
        tellWithNextBlock = true;
        return;
    }

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

const juce::String VornProcessor::getProgramName (int index)
{
    const juce::ScopedLock lock (bankLock);
    if (!inRange (index, currentBank.patches.size()))
        return {};
    return currentBank.patches[(size_t)index].name;
}

void VornProcessor::changeProgramName (int index, const juce::String& newName)
{
    {
        const juce::ScopedLock lock (bankLock);
        if (!inRange (index, currentBank.patches.size()))
            return;

        currentBank.patches[(size_t)index].name = cutName (newName);
        bankEdited = true;
    }

    tellHostProgramsChanged();
}

void VornProcessor::copyProgramToNext()
{
    const juce::ScopedLock change (changeLock);
    int next = 0;

    {
        const juce::ScopedLock lock (bankLock);
        const auto count = currentBank.patches.size();
        if (count == 0)
            return;

        const int current = juce::jlimit (0, static_cast<int> (count) - 1, currentProgram.load());
        next = static_cast<int> ((static_cast<size_t> (current) + 1) % count);

        auto& source = currentBank.patches[(size_t)current];
        capturePatch (source);

        auto copy = source;
        copy.name = cutName ("(Copy " + juce::String (current) + ") " + source.name);
        currentBank.patches[(size_t)next] = std::move (copy);
        bankEdited = true;
    }

    setCurrentProgram (next);
    tellHostProgramsChanged();
}

void VornProcessor::capturePatch (Vorn::Patch& patch) const
{
    patch.values.resize ((size_t)Vorn::numParams, 0.0f);

    for (int k = 0; k < Vorn::numParams; ++k)
        patch.values[(size_t)k] = Vorn::liveValue (rawParameters, k);
}

void VornProcessor::restoreFactoryBank()
{
    const juce::ScopedLock change (changeLock);
    const auto& banks = Vorn::factoryBanks();
    if (banks.empty())
        return;

    {
        const juce::ScopedLock lock (bankLock);
        currentBank = banks.front();
        bankIndex = 0;
        bankEdited = false;
    }

    setCurrentProgram (0);
    tellHostProgramsChanged();
}

void VornProcessor::installBank (Vorn::Bank bank)
{
    const juce::ScopedLock change (changeLock);
    {
        const juce::ScopedLock lock (bankLock);
        currentBank = std::move (bank);
        bankIndex = -1;
        bankEdited = true;
    }

    setCurrentProgram (0);
    tellHostProgramsChanged();
}

int VornProcessor::getBankIndex() const
{
    const juce::ScopedLock lock (bankLock);
    return bankIndex;
}

juce::String VornProcessor::getBankName() const
{
    const juce::ScopedLock lock (bankLock);
    return currentBank.name;
}

bool VornProcessor::isBankEdited() const
{
    const juce::ScopedLock lock (bankLock);
    return bankEdited;
}

void VornProcessor::tellHostProgramsChanged()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}
