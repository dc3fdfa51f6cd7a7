/*
 * Gives a test the objects a VST3 host hands to a plug-in: a byte stream for saving and loading
 * state, a handler that records edits and restart requests, a host application object, per-block
 * parameter change lists and a note event list. Every class derives from Unowned, which answers
 * queryInterface and makes reference counting inert. A test writes state into a MemoryStream,
 * seeks it back to the start and gives it to the loading side. It fills ParameterChanges and
 * EventList before a process() call, and drains ComponentHandler with take() afterwards.
 */
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The host's side of the VST3 interfaces, as small as a host can have them: a memory stream, a
// component handler that records what the plug-in tells it, parameter change lists and an event
// list for process(). The objects live on the stack of a test, so their reference counts do not
// own them.

namespace Vst3Host
{

using namespace Steinberg;

template <typename Interface> struct Unowned : Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Any other interface id gets kNoInterface and a null pointer, so the plug-in sees every
        // extra interface as absent.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant count means release() never deletes anything, so each object must outlive every
    // pointer the plug-in keeps to it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A stream over a byte vector, readable from the start after writing.
struct MemoryStream : Unowned<IBStream>
{
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> initial) : bytes (std::move (initial)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The read is cut to what lies past the position: with 10 bytes, position 8 and 4 asked, 2
        // are copied; at the end 0 are copied and the call still answers kResultOk.
        const auto n = (int32)std::clamp<int64> ((int64)bytes.size() - position, 0, numBytes);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t)n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // The vector grows only when the write runs past its end: size 4, position 2, 5 bytes
        // grows it to 7, while a write inside it overwrites in place.
        if ((int64)bytes.size() < position + numBytes)
            bytes.resize ((size_t)(position + numBytes));
        std::memcpy (bytes.data() + position, buffer, (size_t)numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64)bytes.size();
        // The clamp keeps the position in 0..size, so a seek past the end does not extend the
        // bytes.
        position = std::clamp<int64> (base + pos, 0, (int64)bytes.size());
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    std::vector<char> bytes;
    // Writing leaves the position at the end, so the stream must be seeked to 0 before the plug-in
    // reads what was written.
    int64 position = 0;
};

// Records what the plug-in tells the host, from whichever thread it calls.
struct ComponentHandler : Unowned<Vst::IComponentHandler>
{
    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The count covers all four callbacks, including beginEdit and endEdit, which record
        // nothing else.
        ++calls;
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++calls;
        edits.emplace_back (id, value);
        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++calls;
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++calls;
        // Flags are OR-ed, so several restarts between two takes merge into one set of bits.
        restartFlags |= flags;
        return kResultOk;
    }

    // Takes the edits and restart flags recorded so far.
    void take (std::vector<std::pair<Vst::ParamID, Vst::ParamValue>>& takenEdits, int32& takenFlags)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The swap hands the caller the recorded edits, and the clear drops whatever the caller's
        // vector held before.
        takenEdits.swap (edits);
        edits.clear();
        takenFlags = restartFlags;
        // Resetting means the next take reports only restarts asked for after this one.
        restartFlags = 0;
    }

    int callCount()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return calls;
    }

    std::mutex lock;
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
    int32 restartFlags = 0;
    int calls = 0;
};

struct HostApplication : Unowned<Vst::IHostApplication>
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Vorn interface test";
        // The text is shorter than 128 characters, so its terminator is copied and ends the loop.
        for (int i = 0; i < 128; ++i)
            if ((name[i] = (Vst::TChar)text[i]) == 0)
                break;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // Refusing leaves the plug-in without host-made objects such as messages.
        return kNotImplemented;
    }
};

// One parameter's points within a block.
struct ParamValueQueue : Unowned<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32)points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // An out-of-range index leaves both outputs untouched.
        if (index < 0 || index >= (int32)points.size())
            return kResultFalse;
        sampleOffset = points[(size_t)index].first;
        value = points[(size_t)index].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Points are kept in call order and never sorted, so the caller adds them in sample-offset
        // order.
        index = (int32)points.size();
        points.emplace_back (sampleOffset, value);
        return kResultOk;
    }

    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

struct ParameterChanges : Unowned<Vst::IParameterChanges>
{
    // addParameterData returns pointers into this vector; the reserve keeps them valid while no
    // more than 512 parameters are added.
    ParameterChanges() { queues.reserve (512); }

    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32)queues.size() ? &queues[(size_t)index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // One queue per id: a repeated id gets its existing queue and index back.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
            {
                index = (int32)i;
                return &queues[i];
            }
        index = (int32)queues.size();
        queues.emplace_back();
        queues.back().id = id;
        return &queues.back();
    }

    void add (Vst::ParamID id, Vst::ParamValue value)
    {
        int32 index = 0;
        // index first receives the queue's index and is then overwritten with the point's; every
        // point added here sits at sample offset 0.
        addParameterData (id, index)->addPoint (0, value, index);
    }

    // The last value of each parameter in the list.
    std::map<Vst::ParamID, Vst::ParamValue> lastValues() const
    {
        std::map<Vst::ParamID, Vst::ParamValue> values;
        for (const auto& q : queues)
            if (!q.points.empty())
                values[q.id] = q.points.back().second;
        return values;
    }

    std::vector<ParamValueQueue> queues;
};

struct EventList : Unowned<Vst::IEventList>
{
    int32 PLUGIN_API getEventCount() override { return (int32)events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32)events.size())
            return kResultFalse;
        e = events[(size_t)index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }

    void note (bool on, int16 pitch, int32 offset)
    {
        // Zeroing leaves bus index, channel, tuning and the other unset fields at 0.
        Vst::Event e{};
        e.sampleOffset = offset;
        if (on)
        {
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn.pitch = pitch;
            // VST3 velocities run from 0 to 1.
            e.noteOn.velocity = 0.8f;
            // -1 is the VST3 value for a note without an id.
            e.noteOn.noteId = -1;
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff.pitch = pitch;
            e.noteOff.noteId = -1;
        }
        events.push_back (e);
    }

    std::vector<Vst::Event> events;
};

} // namespace Vst3Host
