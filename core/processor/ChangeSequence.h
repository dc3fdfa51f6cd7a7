#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace Vorn
{

// Lets other threads change a set of values (a program's parameters and trim) that the audio thread
// reads as one, without either side ever waiting. A writer brackets its change with a Scope; the
// reader takes a ticket, copies the values, and keeps its copy only when the ticket still holds
// afterwards. While a change is under way the reader gets no ticket and keeps what it had.
//
// Scopes may nest (a copy selects the next program) and overlap on different threads (a host
// restoring state while the panel selects a program): the sequence counts the writers at work.
class ChangeSequence
{
public:
    class Scope
    {
    public:
        explicit Scope (ChangeSequence& sequenceToGuard) noexcept : sequence (sequenceToGuard)
        {
            sequence.writers.fetch_add (1);
            sequence.generation.fetch_add (1);
        }

        ~Scope()
        {
            sequence.generation.fetch_add (1);
            sequence.writers.fetch_sub (1);
        }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        ChangeSequence& sequence;
    };

    // A ticket for a read that starts now, or none while a change is under way.
    std::optional<std::uint32_t> beginRead() const noexcept
    {
        const auto ticket = generation.load();
        if (writers.load() != 0)
            return std::nullopt;
        return ticket;
    }

    // True when no change was under way at any time since `ticket` was taken, so that everything
    // read in between belongs to one state.
    bool endRead (std::uint32_t ticket) const noexcept { return writers.load() == 0 && generation.load() == ticket; }

private:
    // Every access is sequentially consistent, like the loads and stores of the values it guards.
    std::atomic<int> writers{0};
    std::atomic<std::uint32_t> generation{0};
};

} // namespace Vorn
