#pragma once
// Screen fades: tasks that cover the whole screen with something drawn under a chosen depth and
// reveal it (fade in) or cover it (fade out) over a number of frames.
//
// Three kinds share one interface: CFade (a flat colour), CFadeNoise (128 additive streaks racing
// across the screen) and CFadeTarget (a snapshot of the screen). CFadeManager owns every fade it
// makes and keeps a default fade (black, 30 frames, depth 0) for the screens and plays.
//
// Every kind runs the same four states:
//   0 clear       nothing drawn
//   1 covered     full strength
//   2 fading in   strength (frames - counter) / frames, then 0
//   3 fading out  strength counter / frames, then 1
// A fade out of N frames draws 1/N ... (N-1)/N in its first N - 1 frames and full strength from
// the N-th frame on.
#include <set>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/types.h"

class ITexture;
class CFadeManager;

class IFade {
public:
    virtual ~IFade();
    // State 0, counter 0.
    virtual void Hide() = 0;
    // State 1, counter 0.
    virtual void Cover() = 0;
    // State 2, counter 0; with a frame count of 0 or less, state 0 at once.
    virtual void FadeIn() = 0;
    virtual int IsFadingIn() = 0;
    // State 3, counter 0; with a frame count of 0 or less, state 1 at once.
    virtual void FadeOut() = 0;
    virtual int IsFadingOut() = 0;
    virtual int IsCreated() = 0;

    // FadeIn / FadeOut, then frame steps while the fade runs. The wait ends early as soon as a
    // frame step returns 0 (a quit, or a device that could not be reset): the caller's own loop
    // then sees the same and unwinds.
    void FadeInWait();
    void FadeOutWait();
};

// The state machine every kind runs; the drawing kinds read their strength from it.
class CFadeClock {
public:
    void Clear() {
        frames = 0;
        state = 0;
        counter = 0;
    }
    void Hide() { Set(0); }
    void Cover() { Set(1); }
    void FadeIn() { Set(frames > 0 ? 2 : 0); }
    void FadeOut() { Set(frames > 0 ? 3 : 1); }
    // One frame: counter + 1, then a finished fade in clears and a finished fade out covers.
    void Step();
    // alpha scaled by the strength in integer arithmetic; 0 when clear.
    int ScaleAlpha(int alpha) const;
    // The strength as a float: 1 covered, 0 clear.
    float Strength() const;

    int frames = 0;
    int state = 0;
    int counter = 0;

private:
    void Set(int s) {
        state = s;
        counter = 0;
    }
};

// A flat colour whose alpha follows the fade.
class CFade : public IFade, public ITask {
public:
    CFade();
    ~CFade() override;
    CFade(const CFade&) = delete;
    CFade& operator=(const CFade&) = delete;

    // Stores the values and registers the task at priority 0; 1.
    int Create(int frames, float depth, const CColor& color);
    // When created: unregisters, then clears.
    void Release();
    void Clear();

    void Hide() override { clock_.Hide(); }
    void Cover() override { clock_.Cover(); }
    void FadeIn() override { clock_.FadeIn(); }
    int IsFadingIn() override { return clock_.state == 2; }
    void FadeOut() override { clock_.FadeOut(); }
    int IsFadingOut() override { return clock_.state == 3; }
    int IsCreated() override { return created_; }

    void Update() override { clock_.Step(); }
    // One screen rectangle in the fade colour under the fade's depth (z = depth), alpha blended.
    void Draw() override;

    int GetState() const { return clock_.state; }
    int GetCounter() const { return clock_.counter; }
    int GetFrames() const { return clock_.frames; }
    float GetDepth() const { return depth_; }
    const CColor& GetColor() const { return color_; }
    // The alpha the next draw gives its rectangle.
    int GetDrawAlpha() const;

private:
    friend class CFadeManager;
    int created_;
    float depth_;
    CColor color_;
    CFadeClock clock_;
    // The device's screen rectangle, taken at the first draw.
    int screenTaken_;
    CRect screen_;
    CFadeManager* owner_ = nullptr;
};

// One streak of CFadeNoise.
struct CFadeStreak {
    int x = 0;      // left end, pixels
    int y = 0;      // row, pixels
    int speed = 0;  // pixels per frame
    int length = 0; // pixels
    CColor start;   // colour of the left end
    CColor end;     // colour of the right end
};

// 128 horizontal streaks drawn additively, racing right and restarting at random rows.
class CFadeNoise : public IFade, public ITask {
public:
    static constexpr int kStreakCount = 128;
    static constexpr int kWhiteStreaks = 4; // the last four are long and white
    static constexpr int kSpeed = 40;

    CFadeNoise();
    ~CFadeNoise() override;
    CFadeNoise(const CFadeNoise&) = delete;
    CFadeNoise& operator=(const CFadeNoise&) = delete;

    // Stores the values, lays out the streaks with the shared generator and registers the task
    // at priority 0; 1.
    int Create(int frames, float depth, const CColor& color);
    void Release();
    void Clear();

    void Hide() override { clock_.Hide(); }
    void Cover() override { clock_.Cover(); }
    void FadeIn() override { clock_.FadeIn(); }
    int IsFadingIn() override { return clock_.state == 2; }
    void FadeOut() override { clock_.FadeOut(); }
    int IsFadingOut() override { return clock_.state == 3; }
    int IsCreated() override { return created_; }

    // The state step, then (unless clear) every streak moves; one past the right edge restarts.
    void Update() override;
    // One segment per streak, alphas scaled by the strength, additive.
    void Draw() override;

    int GetState() const { return clock_.state; }
    int GetCounter() const { return clock_.counter; }
    float GetDepth() const { return depth_; }
    const std::vector<CFadeStreak>& GetStreaks() const { return streaks_; }

private:
    friend class CFadeManager;
    // A new left end in [-length, width) and a new row in [0, height).
    void Restart(CFadeStreak& streak, int width, int height);

    int created_;
    float depth_;
    CColor color_;
    CFadeClock clock_;
    std::vector<CFadeStreak> streaks_;
    CFadeManager* owner_ = nullptr;
};

// A snapshot of the last presented frame drawn over the screen in white with the fade's alpha.
class CFadeTarget : public IFade, public ITask {
public:
    CFadeTarget();
    ~CFadeTarget() override;
    CFadeTarget(const CFadeTarget&) = delete;
    CFadeTarget& operator=(const CFadeTarget&) = delete;

    // Stores the values, takes the snapshot (a fade without one draws nothing) and registers the
    // task at priority 0; 1.
    int Create(int frames, float depth);
    // When created: unregisters, gives the snapshot back, clears.
    void Release();
    void Clear();

    void Hide() override { clock_.Hide(); }
    void Cover() override { clock_.Cover(); }
    void FadeIn() override { clock_.FadeIn(); }
    int IsFadingIn() override { return clock_.state == 2; }
    void FadeOut() override { clock_.FadeOut(); }
    int IsFadingOut() override { return clock_.state == 3; }
    int IsCreated() override { return created_; }

    void Update() override { clock_.Step(); }
    void Draw() override;

    int GetState() const { return clock_.state; }
    ITexture* GetSnapshot() const { return snapshot_; }

private:
    friend class CFadeManager;
    int created_;
    float depth_;
    ITexture* snapshot_;
    CFadeClock clock_;
    int screenTaken_;
    CRect screen_;
    CFadeManager* owner_ = nullptr;
};

class CFadeManager {
public:
    CFadeManager();
    virtual ~CFadeManager();
    CFadeManager(const CFadeManager&) = delete;
    CFadeManager& operator=(const CFadeManager&) = delete;

    // Makes the default fade (30 frames, depth 0, opaque black); 1, or 0 (and nothing kept) when
    // it cannot be made.
    int Init();
    // Removes the default fade, deletes every fade still owned, clears.
    void Term();
    void Clear();

    IFade* GetDefaultFade() { return defaultFade_; }
    // A new fade of the kind, created and owned by the manager; null on failure.
    IFade* CreateFade(int frames, float depth, const CColor& color);
    IFade* CreateFadeNoise(int frames, float depth, const CColor& color);
    IFade* CreateFadeTarget(int frames, float depth);
    // Erases and deletes a fade the manager owns; any other pointer changes nothing.
    void Remove(IFade* fade);

    int IsInitialised() const { return initialised_; }
    int Owns(const IFade* fade) const { return fades_.count(const_cast<IFade*>(fade)) ? 1 : 0; }
    int GetFadeCount() const { return static_cast<int>(fades_.size()); }

    // A fade deleted other than through Remove takes itself out of the set.
    void Forget(IFade* fade);

private:
    // A new fade of the kind, created with args and put in the set; null (nothing kept) when it
    // cannot be made or created.
    template <class Fade, class... Args>
    IFade* Adopt(Args... args);

    int initialised_;
    std::set<IFade*> fades_;
    IFade* defaultFade_;
};

CFadeManager* GetFadeManager();
