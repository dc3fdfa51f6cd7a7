#include <gtest/gtest.h>
#include "tables/Wavetables.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

// How the tables are built: the same bits on any number of threads, one object for concurrent
// first callers, and a failed build that reports null and is tried again.

namespace
{

// Counts the floats in which two builds differ (tables, frames and offsets).
size_t differingFloats (const Vorn::Wavetables& a, const Vorn::Wavetables& b)
{
    const auto differing = [] (const Vorn::TableSamples& x, const Vorn::TableSamples& y)
    {
        if (x.size() != y.size())
            return x.size() + y.size();
        if (x.empty())
            return size_t{0};
        return std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) == 0 ? size_t{0} : size_t{1};
    };

    size_t result = 0;
    for (int t = 0; t < Vorn::numWaveTables; ++t)
    {
        result += differing (a.waveBank->tables[t], b.waveBank->tables[t]);
        if (a.morphFrames[t].size() != b.morphFrames[t].size())
            return result + 1;
        for (size_t m = 0; m < a.morphFrames[t].size(); ++m)
            result += differing (a.morphFrames[t][m], b.morphFrames[t][m]);
        result += std::memcmp (a.dcOffset[t], b.dcOffset[t], sizeof (a.dcOffset[t])) == 0 ? 0 : 1;
    }
    return result;
}

bool runsUnderAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Death tests here run their statement in a process that has built no tables yet. A program that
// runs only this one test has built none, and a copy of it made by fork() ("fast") will do, as it
// must under a user-mode emulator, where the program cannot start itself again (the aarch64 build's
// tests run under qemu-user, one test per process). A program running several tests starts itself
// again for this test alone ("threadsafe").
void runDeathTestsInAFreshProcess()
{
    const bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
    GTEST_FLAG_SET (death_test_style, alone ? "fast" : "threadsafe");
}

#if !defined(_WIN32)
// Whether a cap on the address space holds: a user-mode emulator accepts the cap but keeps it from
// the program, since it would limit the emulator itself. Capped a little above what the process
// holds, a far larger mapping must fail.
bool addressSpaceCapHolds()
{
    rlimit original{};
    if (getrlimit (RLIMIT_AS, &original) != 0)
        return false;
    long pages = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    rlimit capped = original;
    capped.rlim_cur = (rlim_t)(pages * sysconf (_SC_PAGESIZE) + (16 << 20));
    if (pages <= 0 || setrlimit (RLIMIT_AS, &capped) != 0)
        return false;
    const size_t large = size_t{1} << 30;
    void* mapped = mmap (nullptr, large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    setrlimit (RLIMIT_AS, &original);
    if (mapped == MAP_FAILED)
        return true;
    munmap (mapped, large);
    return false;
}
#endif

} // namespace

TEST (WavetablesBuild, ThreadCountDoesNotChangeABit)
{
    const Vorn::WaveBank singleBank (1);
    const Vorn::Wavetables single (singleBank, 1);
    EXPECT_EQ (differingFloats (single, Vorn::Wavetables::get()), 0u); // the shared build, default threads

    const Vorn::WaveBank threeBank (3);
    const Vorn::Wavetables three (threeBank, 3);
    EXPECT_EQ (differingFloats (single, three), 0u);
}

TEST (WavetablesBuild, GetAndTryGetReturnTheSameObject)
{
    EXPECT_EQ (Vorn::Wavetables::tryGet(), &Vorn::Wavetables::get());
    EXPECT_EQ (Vorn::Wavetables::get().waveBank, &Vorn::WaveBank::get());
}

// Runs in a fresh process, so that the threads really race for the first build.
TEST (WavetablesBuild, ConcurrentFirstCallersShareOneBuild)
{
    runDeathTestsInAFreshProcess();
    EXPECT_EXIT (
        {
            constexpr int numCallers = 6;
            std::atomic<bool> go{false};
            std::vector<const Vorn::Wavetables*> seen (numCallers, nullptr);
            std::vector<std::thread> callers;
            for (int c = 0; c < numCallers; ++c)
                callers.emplace_back (
                    [&, c]
                    {
                        while (!go)
                            std::this_thread::yield();
                        seen[(size_t)c] = c % 2 == 0 ? &Vorn::Wavetables::get() : Vorn::Wavetables::tryGet();
                    });
            go = true;
            for (auto& caller : callers)
                caller.join();

            for (auto* tables : seen)
                if (tables == nullptr || tables != seen[0])
                    std::_Exit (1);
            std::_Exit (seen[0]->level (0, 0)[512] == 1.0f ? 0 : 2);
        },
        ::testing::ExitedWithCode (0), "");
}

// A build that runs out of memory (address space capped just above what the process uses), in
// the bank or in the morph frames, leaves nothing behind: tryGet reports null, and once memory is
// back the next call builds.
TEST (WavetablesBuild, FailedBuildReportsNullAndIsRetried)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the address space is capped through POSIX resource limits, which Windows lacks";
#else
    if (runsUnderAddressSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory cannot run under a capped address space";
    if (!addressSpaceCapHolds())
        GTEST_SKIP() << "a cap on the address space does not hold here (a user-mode emulator)";

    runDeathTestsInAFreshProcess();
    EXPECT_EXIT (
        {
#if defined(__GLIBC__)
            // One heap for all threads, so that every allocation counts against the cap (a
            // thread's own heap reserves its address space in advance).
            mallopt (M_ARENA_MAX, 1);
#endif
            rlimit original{};
            getrlimit (RLIMIT_AS, &original);
            const auto capAbove = [&] (long headroomBytes)
            {
                long pages = 0;
                if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
                {
                    if (std::fscanf (statm, "%ld", &pages) != 1)
                        pages = 0;
                    std::fclose (statm);
                }
                rlimit capped = original;
                capped.rlim_cur = (rlim_t)(pages * sysconf (_SC_PAGESIZE) + headroomBytes);
                return setrlimit (RLIMIT_AS, &capped) == 0;
            };

            // Too little for the bank.
            if (!capAbove (1 << 20))
                std::_Exit (10);
            if (Vorn::Wavetables::tryGet() != nullptr)
                std::_Exit (11);

            // The bank built, then too little for the morph frames.
            setrlimit (RLIMIT_AS, &original);
            const Vorn::WaveBank& bank = Vorn::WaveBank::get();
            if (!capAbove (4 << 20))
                std::_Exit (12);
            if (Vorn::Wavetables::tryGet() != nullptr)
                std::_Exit (13);

            setrlimit (RLIMIT_AS, &original);
            const Vorn::Wavetables* tables = Vorn::Wavetables::tryGet();
            if (tables == nullptr || tables != &Vorn::Wavetables::get() || tables->waveBank != &bank)
                std::_Exit (14);
            if (tables->morphFrames[46].size() != 17 ||
                tables->morphFrames[46][16].size() != (size_t)Vorn::waveTableLength)
                std::_Exit (15);
            std::_Exit (tables->level (0, 0)[512] == 1.0f ? 0 : 16);
        },
        ::testing::ExitedWithCode (0), "");
#endif
}
