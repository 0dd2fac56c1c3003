#pragma once
// The players of a play: created by type and player index, found by index, picked at random for
// aiming, visited in turn through one shared cursor, and deleted when the play stops. The manager
// owns every player in its list; the players register themselves as tasks.
//
// A visit reads: First; while !IsEnd: GetCurrent, ..., Next. There is one cursor, so visits never
// nest; a walk that runs reactions which may visit the players themselves (the hit worker's
// sweeps) goes by GetCount and GetAt instead.
#include <cstddef>
#include <vector>

#include "engine/core/task.h"

class IPlayer;

class CPlayerManager : public ITask {
public:
    // Character types of Create.
    static constexpr int kTypeSwordman = 0;
    static constexpr int kTypeTarvost = 1;

    CPlayerManager();
    ~CPlayerManager() override;
    CPlayerManager(const CPlayerManager&) = delete;
    CPlayerManager& operator=(const CPlayerManager&) = delete;

    // Not started, no players (they are not deleted here), cursor at the end, frame count 0.
    void Clear();
    // Registers at priority 10; a second Start changes nothing. Returns 1.
    int Start();
    // When started: unregisters, deletes every player in list order, clears.
    void Stop();

    // A new character of the type as the player of that index, appended to the list; null when a
    // player of the index exists, for an unknown type, or when the character could not be made.
    IPlayer* Create(int type, int playerIndex);
    // Appends a player made elsewhere (a test character) and takes it over; null, and the caller
    // keeps it, when the pointer is null or a player of its index exists.
    IPlayer* Add(IPlayer* player);
    // Takes the player out of the list and deletes it; nothing for a pointer not in the list. A
    // cursor standing on it moves on to the next player.
    void Remove(IPlayer* player);

    // The first player whose index matches; null when none.
    IPlayer* Find(int playerIndex);
    // Null for an empty list; otherwise one number drawn from the shared generator picks it.
    IPlayer* GetRandom();

    void First();
    int IsEnd() const;
    // The player under the cursor; null at the end.
    IPlayer* GetCurrent() const;
    void Next();

    // Advances the frame count.
    void Update() override;

    // The players in list order, without the cursor; GetAt is null outside 0 ... GetCount - 1.
    int GetCount() const { return static_cast<int>(players_.size()); }
    IPlayer* GetAt(int i) const { return i >= 0 && i < GetCount() ? players_[static_cast<std::size_t>(i)] : nullptr; }

    int IsStarted() const { return started_; }
    int GetFrame() const { return frame_; }

private:
    int started_ = 0;
    std::vector<IPlayer*> players_;
    std::size_t cursor_ = 0; // an index; players_.size() at the end
    int frame_ = 0;
};

CPlayerManager* GetPlayerManager();
