#include "engine/io/sound.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "engine/io/file.h"

namespace {

// A new sound of kind T, built in `storage` when it is not null (a manager's slot), else on the
// heap; null when the heap has no room.
template <class T>
T* MakeSound(void* storage) {
    return storage != nullptr ? new (storage) T() : new (std::nothrow) T();
}

// Undoes MakeSound.
void UnmakeSound(ISound* sound, void* storage) {
    if (storage != nullptr) {
        sound->~ISound();
    } else {
        delete sound;
    }
}

// A new sound of kind T opened on name, or null (the object undone) when it does not open.
template <class T>
ISound* OpenNew(const std::string& name, void* storage) {
    T* sound = MakeSound<T>(storage);
    if (sound == nullptr) return nullptr;
    if (!sound->Open(name)) {
        UnmakeSound(sound, storage);
        return nullptr;
    }
    return sound;
}

// A manager's slot holds a sound of any kind. The kinds derive from ISound alone, so a sound's
// address is its slot's.
constexpr size_t kSlotSize = std::max({sizeof(CSoundWave), sizeof(CSoundOgg), sizeof(CSoundMedia)});
static_assert(std::max({alignof(CSoundWave), alignof(CSoundOgg), alignof(CSoundMedia)}) <=
                  __STDCPP_DEFAULT_NEW_ALIGNMENT__,
              "a slot from new[] must be aligned for every sound kind");

} // namespace

// ---- Wave buffers -------------------------------------------------------------------------------

int CreateWaveBuffer(const void* bytes, int count, std::unique_ptr<plat::audio::Buffer>* buffer) {
    if (bytes == nullptr || count <= 0 || buffer == nullptr) return 0;
    plat::audio::WaveData wave;
    if (!plat::audio::ParseWave(static_cast<const unsigned char*>(bytes), static_cast<size_t>(count), &wave)) return 0;
    plat::audio::Device* output = plat::audio::GetOutput();
    if (output == nullptr) return 0;
    plat::audio::BufferDesc desc;
    desc.flags = plat::audio::kCtrlFrequency | plat::audio::kCtrlPan | plat::audio::kCtrlVolume | plat::audio::kCtrlPositionNotify;
    desc.bytes = wave.bytes;
    desc.format = wave.format;
    auto made = output->CreateBuffer(desc);
    if (!made) return 0;
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (!made->Lock(made->GetCurrentPosition(), 0, &part1, &bytes1, &part2, &bytes2, true)) return 0;
    const uint32_t first = std::min(bytes1, wave.bytes);
    std::memcpy(part1, wave.data, first);
    if (part2 != nullptr && bytes2 > 0) std::memcpy(part2, wave.data + first, std::min(bytes2, wave.bytes - first));
    made->Unlock();
    *buffer = std::move(made);
    return 1;
}

int LoadWaveFile(const std::string& name, std::unique_ptr<plat::audio::Buffer>* buffer) {
    CFileManager* files = GetFileManager();
    const int size = files->GetSize(name);
    if (size <= 0) return 0;
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(size)]());
    if (!block) return 0;
    // Read with the size found above, not looked up again: a disk file that grows in between
    // must not be read past the end of the block. A short read leaves part of the block
    // unfilled: it is refused before anything is made.
    if (files->Read(name, block.get(), 0, size) != size) return 0;
    return CreateWaveBuffer(block.get(), size, buffer);
}

// ---- CSoundWave ---------------------------------------------------------------------------------

CSoundWave::~CSoundWave() { Close(); }

void CSoundWave::Clear() {
    open = 0;
    name.clear();
    buffer.reset();
}

int CSoundWave::Open(const std::string& file) {
    open = 1;
    name = file;
    if (!LoadWaveFile(file, &buffer)) {
        Close();
        return 0;
    }
    return 1;
}

void CSoundWave::Close() {
    if (!open) return;
    Clear();
}

ISound* CSoundWave::CloneInto(void* storage) {
    plat::audio::Device* output = plat::audio::GetOutput();
    if (!buffer || output == nullptr) return nullptr;
    CSoundWave* copy = MakeSound<CSoundWave>(storage);
    if (copy == nullptr) return nullptr;
    copy->open = open;
    copy->name = name;
    copy->buffer = output->DuplicateBuffer(*buffer);
    if (!copy->buffer) {
        UnmakeSound(copy, storage);
        return nullptr;
    }
    return copy;
}

int CSoundWave::Play(int loop) {
    if (!buffer) return 0;
    return buffer->Play(loop != 0) ? 1 : 0;
}

int CSoundWave::Stop() {
    if (!buffer) return 0;
    buffer->Stop();
    return buffer->SetCurrentPosition(0) ? 1 : 0;
}

int CSoundWave::IsPlaying() {
    if (!buffer) return 0;
    return (buffer->GetStatus() & plat::audio::kStatusPlaying) ? 1 : 0;
}

// ---- CSoundOgg ----------------------------------------------------------------------------------

CSoundOgg::~CSoundOgg() { Close(); }

void CSoundOgg::Clear() {
    open = 0;
    name.clear();
}

int CSoundOgg::Open(const std::string& path) {
    open = 1;
    name = path;
    if (!stream.Open(path.c_str())) {
        Close();
        return 0;
    }
    return 1;
}

void CSoundOgg::Close() {
    if (!open) return;
    stream.Close();
    Clear();
}

ISound* CSoundOgg::CloneInto(void* storage) { return OpenNew<CSoundOgg>(name, storage); }

int CSoundOgg::Play(int loop) {
    stream.SetLoops(loop ? 0x7fffffff : 0);
    return stream.Play() ? 1 : 0;
}

int CSoundOgg::Stop() { return stream.Stop() ? 1 : 0; }

int CSoundOgg::IsPlaying() { return stream.IsPlaying() ? 1 : 0; }

// ---- CSoundMedia --------------------------------------------------------------------------------

CSoundMedia::~CSoundMedia() { Close(); }

void CSoundMedia::Clear() {
    open = 0;
    name.clear();
    graph.reset();
    stopEvent.reset();
}

int CSoundMedia::Open(const std::string& file) {
    open = 1;
    name = file;
    // The name must fit the 260-character path limit of the media service.
    graph.reset(file.size() < 260 ? new (std::nothrow) plat::media::Graph() : nullptr);
    if (!graph || !graph->RenderFile(file)) {
        Close();
        return 0;
    }
    // The layer plays no video, so there is no video window to give an owner or a style.
    return 1;
}

void CSoundMedia::Close() {
    if (!open) return;
    if (loopThread.joinable()) Stop();
    Clear();
}

ISound* CSoundMedia::CloneInto(void* storage) { return OpenNew<CSoundMedia>(name, storage); }

int CSoundMedia::Play(int loop) {
    if (!graph || !graph->Run()) return 0;
    // One loop thread at most: a second looping Play leaves the running one in charge.
    if (loop && !loopThread.joinable()) {
        stopEvent.reset(new (std::nothrow) plat::audio::Event(false, false));
        if (!stopEvent) return 1;
        try {
            loopThread = std::thread(&CSoundMedia::LoopThread, this);
        } catch (const std::system_error&) {
            stopEvent.reset();
        }
    }
    return 1;
}

int CSoundMedia::Stop() {
    if (loopThread.joinable()) {
        stopEvent->Set();
        loopThread.join();
        stopEvent.reset();
    }
    if (!graph) return 0;
    graph->Stop();
    return graph->SetPosition(0) ? 1 : 0;
}

int CSoundMedia::IsPlaying() {
    if (!graph) return 0;
    return graph->WaitForCompletion(0) == plat::media::Completion::Running ? 1 : 0;
}

int CSoundMedia::SetWindowPosition(int left, int top, int width, int height) {
    if (!graph) return 0;
    return graph->SetVideoPosition(left, top, width, height) ? 1 : 0;
}

void CSoundMedia::LoopThread() {
    plat::audio::Event* events[2] = {stopEvent.get(), graph->GetEventHandle()};
    for (;;) {
        // The stop event, or a failed wait, ends the thread.
        if (plat::audio::WaitAny(events, 2, -1) != 1) return;
        long code = 0;
        bool completed = false;
        while (graph->GetEvent(&code, 0)) {
            if (code == plat::media::kEventComplete) completed = true;
        }
        if (completed) {
            graph->SetPosition(0);
            graph->Run();
        }
        // Taking the last event cleared the graph's handle; an end after this sets it again.
    }
}

// ---- CSoundManager ------------------------------------------------------------------------------

CSoundManager* GetSoundManager() {
    static CSoundManager manager;
    return &manager;
}

CSoundManager::~CSoundManager() {
    Term();
    // A manager that was never initialised may still have sounds out; none may outlive the slots.
    DestroyAll();
}

void CSoundManager::Clear() {
    initialised = 0;
    sounds.clear();
}

int CSoundManager::Init() {
    initialised = 1;
    return 1;
}

void CSoundManager::Term() {
    if (!initialised) return;
    DestroyAll();
    Clear();
}

void CSoundManager::DestroyAll() {
    for (ISound* s : sounds) {
        s->~ISound();
        idleSlots.push_back(s);
    }
    sounds.clear();
}

void* CSoundManager::TakeSlot() {
    if (!idleSlots.empty()) {
        void* slot = idleSlots.back();
        idleSlots.pop_back();
        return slot;
    }
    std::unique_ptr<unsigned char[]> slot(new (std::nothrow) unsigned char[kSlotSize]);
    if (!slot) return nullptr;
    try {
        idleSlots.reserve(slots.size() + 1); // so that giving the slot back later cannot fail
        slotAddresses.insert(slot.get());
        slots.push_back(std::move(slot));
    } catch (const std::bad_alloc&) {
        if (slot) slotAddresses.erase(slot.get());
        return nullptr;
    }
    return slots.back().get();
}

namespace {

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = name.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

} // namespace

ISound* CSoundManager::Load(const std::string& name) {
    void* slot = TakeSlot();
    if (slot == nullptr) return nullptr;
    ISound* result = nullptr;
    if (ISound* loaded = FindByName(name)) result = loaded->CloneInto(slot);
    if (result == nullptr) {
        using Open = ISound* (*)(const std::string&, void*);
        const std::string ext = LowerExtension(name);
        Open order[3];
        if (ext.empty() || ext == ".wav") {
            order[0] = &OpenNew<CSoundWave>;
            order[1] = &OpenNew<CSoundMedia>;
            order[2] = &OpenNew<CSoundOgg>;
        } else if (ext == ".ogg") {
            order[0] = &OpenNew<CSoundOgg>;
            order[1] = &OpenNew<CSoundWave>;
            order[2] = &OpenNew<CSoundMedia>;
        } else {
            order[0] = &OpenNew<CSoundMedia>;
            order[1] = &OpenNew<CSoundWave>;
            order[2] = &OpenNew<CSoundOgg>;
        }
        for (Open open : order) {
            result = open(name, slot);
            if (result != nullptr) break;
        }
    }
    if (result == nullptr) {
        idleSlots.push_back(slot);
        return nullptr;
    }
    try {
        sounds.insert(result);
    } catch (const std::bad_alloc&) {
        result->~ISound();
        idleSlots.push_back(slot);
        return nullptr;
    }
    return result;
}

void CSoundManager::Release(ISound* sound) {
    if (sound == nullptr) return;
    if (sounds.erase(sound) != 0) {
        sound->~ISound();
        idleSlots.push_back(sound);
        return;
    }
    // An idle slot: a sound this manager took back already.
    if (slotAddresses.count(sound) != 0) return;
    delete sound;
}

ISound* CSoundManager::CreateWave(const std::string& name) { return OpenNew<CSoundWave>(name, nullptr); }

ISound* CSoundManager::CreateMedia(const std::string& name) { return OpenNew<CSoundMedia>(name, nullptr); }

ISound* CSoundManager::CreateOgg(const std::string& name) { return OpenNew<CSoundOgg>(name, nullptr); }

ISound* CSoundManager::FindByName(const std::string& name) {
    for (ISound* s : sounds) {
        if (s->GetName() == name) return s;
    }
    return nullptr;
}
