#pragma once
// Sounds loaded by file name and played with or without looping. Three kinds stand behind ISound:
// CSoundWave (a PCM WAV read through the file service, archive first, held whole in a sound
// buffer), CSoundOgg (Ogg Vorbis music streamed from disk) and CSoundMedia (any other file the
// media player renders from disk). CSoundManager picks the kind from the name's extension, falls
// back to the others in a fixed order, and owns every sound it hands out.
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/ogg_stream.h"
#include "platform/audio/audio.h"
#include "platform/media/media.h"

class ISound {
public:
    virtual ~ISound() = default;
    // A new, separately owned sound of the same file, or null.
    virtual ISound* Clone() { return CloneInto(nullptr); }
    // Starts playing, looping when loop is non-zero; non-zero on success.
    virtual int Play(int loop) = 0;
    // Stops; wave and media sounds also rewind, an Ogg sound only stops decoding.
    virtual int Stop() = 0;
    virtual int IsPlaying() = 0;
    virtual int IsOpen() { return open; }
    virtual const std::string& GetName() { return name; }

protected:
    friend class CSoundManager;
    // The clone, built in `storage` when it is not null (room for a sound of any kind, given by
    // the manager), else on the heap; null when it cannot be made.
    virtual ISound* CloneInto(void* storage) = 0;

    int open = 0;
    std::string name;
};

class CSoundWave : public ISound {
public:
    CSoundWave() = default;
    ~CSoundWave() override;
    CSoundWave(const CSoundWave&) = delete;
    CSoundWave& operator=(const CSoundWave&) = delete;

    int Open(const std::string& name);
    void Close();

    // Plays from the current position; a sound already playing goes on from where it is.
    int Play(int loop) override;
    // Stops and rewinds to the start.
    int Stop() override;
    int IsPlaying() override;

private:
    // Shares this sound's samples through a duplicate buffer; null when duplication fails.
    ISound* CloneInto(void* storage) override;
    void Clear();

    std::unique_ptr<plat::audio::Buffer> buffer;
};

class CSoundOgg : public ISound {
public:
    CSoundOgg() = default;
    ~CSoundOgg() override;
    CSoundOgg(const CSoundOgg&) = delete;
    CSoundOgg& operator=(const CSoundOgg&) = delete;

    // Streams the named disk file (never the archive).
    int Open(const std::string& path);
    void Close();

    int Play(int loop) override;
    int Stop() override;
    int IsPlaying() override;

private:
    // A second, independent stream of the same file.
    ISound* CloneInto(void* storage) override;
    void Clear();

    COggStream stream;
};

class CSoundMedia : public ISound {
public:
    CSoundMedia() = default;
    ~CSoundMedia() override;
    CSoundMedia(const CSoundMedia&) = delete;
    CSoundMedia& operator=(const CSoundMedia&) = delete;

    int Open(const std::string& name);
    void Close();

    // Runs the graph; with loop, a loop thread restarts it at every end until Stop. A sound that
    // already has its loop thread keeps that one.
    int Play(int loop) override;
    // Ends the loop thread, stops and rewinds.
    int Stop() override;
    // Running and not yet at the end.
    int IsPlaying() override;
    // The video window's position; there is no video, so this fails.
    int SetWindowPosition(int left, int top, int width, int height);

private:
    // A new graph on the same file.
    ISound* CloneInto(void* storage) override;
    void Clear();
    void LoopThread();

    std::unique_ptr<plat::media::Graph> graph;
    std::thread loopThread;
    std::unique_ptr<plat::audio::Event> stopEvent;
};

// The manager builds the sounds it hands out in storage of its own, one slot a sound. A slot that
// Release or Term empties goes back to the manager's idle slots, never to the heap while the
// manager lives: so a pointer to a sound the manager handed out and took back still points into
// one of its slots, and a second Release of it finds an idle slot and does nothing; and a sound
// the manager never handed out (a caller's own Clone, on the heap) never sits at a slot's address,
// so Release always deletes it. There are never more slots than sounds were out at once.
class CSoundManager {
public:
    CSoundManager() = default;
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    int Init();
    // Deletes every sound still handed out.
    void Term();

    // A new sound of that name that the caller gives back with Release; a name already loaded
    // gives a clone. Null when no kind can open it.
    ISound* Load(const std::string& name);
    // Removes the sound from the handed-out set and deletes it; a sound this manager never handed
    // out is deleted too. Null, or a sound this manager handed out and has taken back already
    // (by Release or Term), is ignored.
    void Release(ISound* sound);

    // New objects of one kind opened on name, on the heap and not entered in the set (the caller
    // owns them); null on failure.
    ISound* CreateWave(const std::string& name);
    ISound* CreateMedia(const std::string& name);
    ISound* CreateOgg(const std::string& name);
    // The first handed-out sound whose name is exactly name, or null.
    ISound* FindByName(const std::string& name);

    int GetCount() const { return static_cast<int>(sounds.size()); }
    // Slots made so far: the most sounds that were handed out at once.
    int GetSlotCount() const { return static_cast<int>(slots.size()); }

private:
    void Clear();
    // An idle slot, or a new one; null when there is no memory for one.
    void* TakeSlot();
    // Destroys every handed-out sound; their slots become idle.
    void DestroyAll();

    int initialised = 0;
    std::set<ISound*> sounds;
    std::vector<std::unique_ptr<unsigned char[]>> slots; // every slot made, freed with the manager
    std::set<const void*> slotAddresses;                 // the same, for Release to recognise
    std::vector<void*> idleSlots;
};

CSoundManager* GetSoundManager();

// Reads a whole WAV file through the file service and makes a sound buffer of it; 1 on success.
int LoadWaveFile(const std::string& name, std::unique_ptr<plat::audio::Buffer>* buffer);
// Makes a sound buffer on the sound output from a RIFF WAVE block in memory; 1 on success.
int CreateWaveBuffer(const void* bytes, int count, std::unique_ptr<plat::audio::Buffer>* buffer);
