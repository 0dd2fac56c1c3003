#pragma once
// The frontier stage's background: two endlessly scrolling layers of three 512-pixel tiles each,
// and clouds sent across the screen at random intervals from a generator of the map's own,
// seeded alike at every start so that every play sends the same clouds.
#include "engine/core/rand.h"
#include "engine/core/task.h"

class ITexture;

class CFrontierMap : public ITask {
public:
    CFrontierMap();
    ~CFrontierMap() override;
    CFrontierMap(const CFrontierMap&) = delete;
    CFrontierMap& operator=(const CFrontierMap&) = delete;

    void Clear();
    int Start();
    void Stop();
    void StartScrolling() { scrolling_ = 1; }
    void StopScrolling() { scrolling_ = 0; }
    void SetFrame(int frame) { stageFrame_ = frame; }
    void Seek(int frame);

    void Update() override;
    void Draw() override;

    // The x of a layer's first tile at the current scroll counter: 0 or negative.
    int GetTileOffset(int layer) const;
    int IsStarted() const { return started_; }
    int IsScrolling() const { return scrolling_; }
    int GetScrollCounter() const { return scrollCounter_; }
    int GetCloudTimer() const { return cloudTimer_; }

private:
    int started_ = 0;
    int scrolling_ = 0;
    int stageFrame_ = 0;
    int phaseIndex_ = 0;
    int phaseValue_ = 0;
    int scrollCounter_ = 0;
    CRand rand_;
    int cloudTimer_ = 0;
    ITexture* textures_[4] = {};
};
