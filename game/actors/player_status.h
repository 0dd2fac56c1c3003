#pragma once
// The status panel of one player: life and power bars, the remaining bombs and the score, drawn
// in a corner of the screen chosen by the player index. The owning character writes every value
// through the setters in each of its updates (priority 50), so the panel (priority 10) always
// shows the current frame.
//
// Layout from the corner (cx, cy): the 256 x 32 panel at the corner, the life bar from
// (cx + 12, cy + 4) up to 230 px long and the power bar from (cx + 5, cy + 23) up to 159 px long,
// the bomb icons in a row under the panel (pulsing between about 90 and 110 % once every 30
// frames), the label at cx + 360 and the score's ones digit at cx + 600, each higher digit 20 px
// further left. A zero maximum draws an empty bar and a negative score draws as 0.
#include "engine/core/task.h"

class ITexture;

class CPlayerStatus : public ITask {
public:
    static constexpr float kDepth = 0.1f;

    CPlayerStatus();
    ~CPlayerStatus() override;
    CPlayerStatus(const CPlayerStatus&) = delete;
    CPlayerStatus& operator=(const CPlayerStatus&) = delete;

    // Every field 0, no texture.
    void Clear();
    // Loads the panel image (a missing one leaves the panel untextured) and registers the task at
    // priority 10; 1. characterType (0 swordsman, 1 hero) is kept; the drawing ignores it.
    int Open(int playerIndex, int characterType);
    // When open: unregisters, gives the texture back, clears.
    void Close();

    void SetMaxLife(int v) { maxLife_ = v; }
    void SetLife(int v) { life_ = v; }
    void SetMaxPower(int v) { maxPower_ = v; }
    void SetPower(int v) { power_ = v; }
    void SetMaxBombs(int v) { maxBombs_ = v; }
    void SetBombs(int v) { bombs_ = v; }
    void SetScore(int v) { score_ = v; }

    // Frame counter + 1.
    void Update() override;
    void Draw() override;

    int IsOpen() const { return open_; }
    int GetFrame() const { return frame_; }
    ITexture* GetTexture() const { return texture_; }

private:
    int open_ = 0;
    int playerIndex_ = 0;
    int characterType_ = 0;
    int maxLife_ = 0;
    int life_ = 0;
    int maxPower_ = 0;
    int power_ = 0;
    int maxBombs_ = 0;
    int bombs_ = 0;
    int score_ = 0;
    int frame_ = 0;
    ITexture* texture_ = nullptr;
};
