#pragma once

#include "files/Banks.h"
#include "processor/ChangeSequence.h"
#include "Engine.h"
#include "params/Conversion.h"
#include "params/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace Vorn
{

// The output stage's DC blocker, y[n] = x[n] - x[n-1] + coeff * y[n-1].
struct DcBlocker
{
    float coeff = 0.999f; // the pole R
    float lastIn = 0.0f;  // x[n-1]
    float lastOut = 0.0f; // y[n-1]
};

// Samples per render slice: the voices render in slices this long, and MIDI takes effect at the
// start of the slice that holds it (an event at or after the block's end: its last slice).
constexpr int renderSlice = 32;

} // namespace Vorn

// The instrument's audio processor: the one object every host talks to. It owns the whole sound
// side of one instance: parameters, voices, settings record, effects, scratch buffers and the LFO
// and output-stage state.
class VornProcessor : public juce::AudioProcessor
{
public:
    VornProcessor();
    ~VornProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // Saved state (core/processor/SavedState.cpp): the parameter tree with the program, bank index and
    // trim, and for an edited bank the bank itself, as the framework's XML-in-binary chunk. A
    // chunk that cannot be read whole is ignored and leaves everything as it was.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Single-patch files (message thread; core/processor/PatchFile.cpp).
    // Writes the live values with the current program's name through a temporary file that then
    // replaces `file`. False, leaving any existing file as it was, when that fails.
    bool savePatchFile (const juce::File& file);
    // Sets the live parameters a patch file names and renames the current program; the stored
    // patch stays. False, changing nothing, when the file is not a readable patch file.
    bool loadPatchFile (const juce::File& file);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Programs of the processor's own (message thread, or a host's thread).

    // Stores the live values in the current program, copies it over the next one (the last
    // program's next is program 0), names the copy "(Copy i) name" cut to 32 characters and
    // selects it. Does nothing with an empty bank.
    void copyProgramToNext();

    // Writes the 105 live parameter values into `patch` (name and trim stay).
    void capturePatch (Vorn::Patch& patch) const;

    // Makes factory bank 0 current again and selects program 0.
    void restoreFactoryBank();

    // Makes a bank read from a file current (bank index -1, edited), selects its program 0 when
    // it has one and tells the host. An empty bank is taken too: every program operation then
    // does nothing until another bank comes.
    void installBank (Vorn::Bank bank);

    // Bank files (message thread; core/processor/BankImportExport.cpp).
    // Reads a bank file and, when it reads whole, installs its bank as installBank does. On
    // failure returns false with one of the reader's messages in `message` and changes nothing.
    bool loadBankFile (const juce::File& file, juce::String& message);
    // Refreshes the current program from the live values (when the bank has one) and writes the
    // bank to `file` through a temporary file that then replaces it. True when it was replaced.
    bool saveBankFile (const juce::File& file);

    // Index of the current bank among the factory banks, -1 for a bank read from a file.
    int getBankIndex() const;

    // Name of the current bank.
    juce::String getBankName() const;

    // True when the current bank is not an untouched copy of a factory bank.
    bool isBankEdited() const;

    // The current program's output trim as stored (the output plays a non-finite one as 1).
    float getCurrentTrim() const noexcept { return currentTrim.load(); }

    // Longest program name, in characters, that renaming and copying keep.
    static constexpr int maxProgramNameLength = 32;

    // Silence shortcuts, on from construction: with no voice sounding the LFOs only move on, an
    // effect whose remainder is within the quiet floor sleeps, and a settled output stage passes
    // silence without per-sample work; the output differs by less than -140 dBFS. Off, every
    // block is worked through sample by sample (an effect whose memory is exactly zero still
    // skips silence, which changes nothing). For measurements and tests.
    void setSilenceShortcuts (bool enabled) noexcept { silenceShortcuts.store (enabled, std::memory_order_relaxed); }

    // The 105 host parameters (the editor attaches its controls to them).
    juce::AudioProcessorValueTreeState parameters;

private:
    // Tells the host that the programs changed (names, bank), with only that flag set.
    void tellHostProgramsChanged();

    // Makes program `index` current and writes its trim and values, telling nobody yet. False,
    // changing nothing, for an index outside the bank.
    bool selectProgram (int index);

    // Tells every listener (the host through the plug-in wrapper, the panel's controls) the value
    // each parameter holds now: at once, or with the next block where only that reaches the host
    // (core/processor/Programs.cpp).
    void tellParameterValues();

    // The audio thread's part of that: tells every value as it is now when a switch asked for it.
    void tellValuesLeftForTheBlock() noexcept;

    // Audio side (audio thread only, and prepareToPlay).
    void readSettings() noexcept;
    void renderLfos (int numSamples, bool readInBlock) noexcept;
    float outputGain() const noexcept;
    bool makeRoomFor (int numSamples) noexcept;
    void applyMidi (const juce::uint8* data, int numBytes) noexcept;
    void writeOutput (juce::AudioBuffer<float>& buffer, int numSamples, float gain, bool skipSettledSilence) noexcept;
    void takeBlockValues() noexcept;
    void keepLiveValuesForNextBlock() noexcept;

    Vorn::RawParameters rawParameters{};

    // One change at a time: a program switch (with the bank operations that make one), a state
    // restore, a save and a patch-file load each run whole under this lock, so that none of them
    // sees or leaves another half done. The audio thread never takes it.
    juce::CriticalSection changeLock;

    // Set by a switch whose values the next block is to tell.
    std::atomic<bool> tellWithNextBlock{false};

    // A program switch or state restore writes the trim and up to 105 parameters one by one; the
    // audio thread must see it as one change, never one program's sound at another's trim. Both
    // write inside a scope of this sequence, and each block plays a copy of the values and trim
    // taken when no change was under way (the previous block's copy otherwise).
    Vorn::ChangeSequence programChange;

    // Guards currentBank, bankIndex and bankEdited, which hosts and the panel use from different
    // threads. The audio thread never takes it; nothing calls out to the host or the parameters
    // while holding it.
    mutable juce::CriticalSection bankLock;
    Vorn::Bank currentBank;
    int bankIndex = 0;
    bool bankEdited = false;

    std::atomic<int> currentProgram{0};
    std::atomic<float> currentTrim{1.0f};
    Vorn::Synth synth;
    Vorn::Settings settings;
    Vorn::FxChain fx;
    Vorn::DcBlocker dcBlocker;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> lfoBuffer;
    double sampleRate = 44100.0;
    float pitchBend = 0.0f;
    bool wasMono = false;
    double lfoPhase[Vorn::numLfos]{};
    juce::Random lfoRandom;
    std::atomic<bool> silenceShortcuts{true};

    // The copy of the live values and trim that the current block plays (audio thread only, and
    // construction). The values sit in atomics only so that the conversion reads them through the
    // same interface as the live ones.
    std::array<std::atomic<float>, Vorn::numParams> blockValues{};
    Vorn::RawParameters blockParameters{};
    float blockTrim = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornProcessor)
};
