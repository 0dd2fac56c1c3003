#pragma once
// The game's one stage, behind the stage facade for the length of a play. It counts stage frames
// while running and hands them to its background and spawn script, plays the stage music, keeps
// the cleared flag the boss sets, and calls the texture hooks of every shot, enemy and effect
// class: loads at its start, releases at its stop (in the same order), and a fresh shared sprite
// batch per class at the start of every frame's draw.
#include "engine/core/task.h"
#include "game/stage/frontier_map.h"
#include "game/stage/spawn_script.h"
#include "game/stage/stage.h"

class ISound;

class CFrontier : public IStage, public ITask {
public:
    CFrontier();
    ~CFrontier() override;
    CFrontier(const CFrontier&) = delete;
    CFrontier& operator=(const CFrontier&) = delete;

    void Clear();
    int Start();
    void Stop();

    void Update() override;
    void Draw() override;

    void StartRunning() override;
    void StopRunning() override;
    int IsRunning() override { return running_; }
    int IsStarted() override { return started_; }
    int IsCleared() override { return cleared_; }
    void SetCleared(int cleared) override { cleared_ = cleared; }
    void FreezeLoop() override { generator_.FreezeLoop(); }
    void SetFrame(int frame) override;
    void SkipToBoss() override { generator_.SkipToBoss(); }

    int GetStageFrame() const { return stageFrame_; }
    CFrontierMap& GetMap() { return map_; }
    CFrontierGenerator& GetGenerator() { return generator_; }
    ISound* GetMusic() const { return music_[0]; }

private:
    int started_ = 0;
    int stageFrame_ = 0;
    int cleared_ = 0;
    int running_ = 0;
    CFrontierMap map_;
    CFrontierGenerator generator_;
    ISound* music_[2] = {};
};

// The three hooks of every class with shared textures, in the one order every call sequence uses.
void LoadStageTextures();
void ReleaseStageTextures();
void ResetStageSprites();
