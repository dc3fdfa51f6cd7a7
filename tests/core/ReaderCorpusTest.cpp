#include "FuzzReaders.h"

#include <gtest/gtest.h>

#include <functional>

// The committed corpora of the saved state and patch file fuzzers, replayed through the checks the
// fuzzers make, so that every input that once mattered keeps coming to a sound outcome.

namespace
{

void replay (const char* corpus, const std::function<const char*(const void*, std::size_t)>& check)
{
    const auto dir = juce::File (VORN_CORPUS_DIR).getChildFile (corpus);
    ASSERT_TRUE (dir.isDirectory()) << dir.getFullPathName();

    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (entry.getFile().loadFileAsData (bytes));
        const auto* failure = check (bytes.getData(), bytes.getSize());
        EXPECT_EQ (failure, nullptr) << entry.getFile().getFileName() << ": " << failure;
        ++count;
    }
    EXPECT_GT (count, 0);
}

} // namespace

TEST (ReaderCorpus, SavedStatesReplay)
{
    replay ("saved_state", FuzzReaders::checkStateChunk);
}

TEST (ReaderCorpus, PatchFilesReplay)
{
    replay ("patch_file", FuzzReaders::checkPatchFile);
}

TEST (ReaderCorpus, TheSeedsReachTheReadersDepths)
{
    // At least one seed of each corpus is read, not refused, so the fuzzers start from inputs that
    // get past the first checks.
    for (const auto& [corpus, accepted] :
         {std::pair<const char*, std::function<bool (const juce::MemoryBlock&)>>{
              "saved_state",
              [] (const juce::MemoryBlock& b)
              {
                  const auto s = Vorn::readStateChunk (b.getData(), (int)b.getSize(), FuzzReaders::fuzzFactoryBanks());
                  return s && s->bank && s->bankEdited;
              }},
          {"patch_file", [] (const juce::MemoryBlock& b)
           {
               const auto c = Vorn::readPatchFileData (b.getData(), b.getSize());
               return c && c->values.size() == (std::size_t)Vorn::numParams;
           }}})
    {
        bool any = false;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (VORN_CORPUS_DIR).getChildFile (corpus),
                                                                false, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            any = any || accepted (bytes);
        }
        EXPECT_TRUE (any) << corpus;
    }
}
