#include "game/stage/player_manager.h"

#include <algorithm>

#include "engine/core/rand.h"
#include "game/actors/player.h"
#include "game/actors/swordman.h"
#include "game/actors/tarvost.h"

namespace {

enum class PlayerType { kSwordman = CPlayerManager::kTypeSwordman, kTarvost = CPlayerManager::kTypeTarvost };

// The character of a type, made with new; null for a type whose character is not built.
IPlayer* NewCharacter(PlayerType type, int playerIndex) {
    (void)playerIndex;
    switch (type) {
    case PlayerType::kSwordman: return new CSwordman(playerIndex);
    case PlayerType::kTarvost: return new CTarvost(playerIndex);
    }
    return nullptr;
}

} // namespace

CPlayerManager::CPlayerManager() {
    GetTaskManager(); // made first, so it is still there when a started manager stops at exit
    Clear();
}

CPlayerManager::~CPlayerManager() { Stop(); }

void CPlayerManager::Clear() {
    started_ = 0;
    players_.clear();
    cursor_ = 0;
    frame_ = 0;
}

int CPlayerManager::Start() {
    if (started_) return 1; // registering twice would update twice a frame
    started_ = 1;
    GetTaskManager()->Register(this, 10);
    return 1;
}

void CPlayerManager::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(this);
    // The list is taken out first: a player's destructor may ask the manager about players.
    std::vector<IPlayer*> players;
    players.swap(players_);
    cursor_ = 0;
    for (IPlayer* player : players) delete player;
    Clear();
}

IPlayer* CPlayerManager::Create(int type, int playerIndex) {
    if (Find(playerIndex)) return nullptr;
    if (type != kTypeSwordman && type != kTypeTarvost) return nullptr;
    IPlayer* player = NewCharacter(static_cast<PlayerType>(type), playerIndex);
    if (!player) return nullptr;
    players_.push_back(player);
    return player;
}

IPlayer* CPlayerManager::Add(IPlayer* player) {
    if (!player || Find(player->GetPlayerIndex())) return nullptr;
    players_.push_back(player);
    return player;
}

void CPlayerManager::Remove(IPlayer* player) {
    auto it = std::find(players_.begin(), players_.end(), player);
    if (it == players_.end()) return;
    // The cursor keeps its player; on the removed one it lands on the next.
    if (static_cast<size_t>(it - players_.begin()) < cursor_) --cursor_;
    players_.erase(it);
    delete player;
}

IPlayer* CPlayerManager::Find(int playerIndex) {
    for (IPlayer* player : players_) {
        if (player->GetPlayerIndex() == playerIndex) return player;
    }
    return nullptr;
}

IPlayer* CPlayerManager::GetRandom() {
    if (players_.empty()) return nullptr;
    const uint32_t k = GetRand()->Int(static_cast<uint32_t>(players_.size()));
    return players_[k];
}

void CPlayerManager::First() { cursor_ = 0; }

int CPlayerManager::IsEnd() const { return cursor_ >= players_.size(); }

IPlayer* CPlayerManager::GetCurrent() const { return cursor_ < players_.size() ? players_[cursor_] : nullptr; }

void CPlayerManager::Next() {
    if (cursor_ < players_.size()) ++cursor_;
}

void CPlayerManager::Update() { ++frame_; }

CPlayerManager* GetPlayerManager() {
    static CPlayerManager manager;
    return &manager;
}
