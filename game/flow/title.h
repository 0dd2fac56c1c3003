#pragma once
// The title screen: the title picture over a looping line animation, and a menu of two items
// (start a play, show the ranking) with an animated cursor. CTitle::Run enters with a fade from
// black and the pictures' wipes, lets pad 0 choose, and leaves with a fade to black.
#include "engine/core/task.h"
#include "engine/render/sprite_gx.h"

class IFade;
class ISound;

class CTitle : public ITask {
public:
    // What Run returns.
    static constexpr int kStart = 0;
    static constexpr int kRanking = 1;
    static constexpr int kEnded = -1; // the frame loop ended before a choice
    static constexpr int kItems = 2;

    static constexpr int kLineCount = 19;
    static constexpr int kLineFrames = 2;   // each line picture stays two frames
    static constexpr int kCursorFrames = 2; // each cursor cell stays two frames
    static constexpr int kCursorX = 202;
    static constexpr int kCursorY[kItems] = {380, 425};
    static constexpr int kMenuY = 400;
    static constexpr int kWipeLength = 30;
    static constexpr int kStripWidth = 32; // a wipe has one strip per 32 pixels of width

    static constexpr const char* kTitleImage = "title\\title.bmp";
    static constexpr const char* kMenuImage = "title\\menu.bmp";
    static constexpr const char* kCursorImage = "title\\cursor.bmp";
    static constexpr const char* kChangeSound = "title\\change.wav";
    static constexpr const char* kDecideSound = "title\\decide.wav";
    static constexpr const char* kTitleSound = "title\\title.wav";

    // Sets every sprite up hidden, loads the sounds, takes the default fade, registers the screen
    // at priority 0 and plays the title sound once.
    CTitle();
    ~CTitle() override;
    CTitle(const CTitle&) = delete;
    CTitle& operator=(const CTitle&) = delete;

    // The modal menu: kStart or kRanking as chosen, or kEnded.
    int Run();
    // Runs the line animation and the cursor.
    void Update() override;

    // Read-only views for tests.
    int GetSelected() const { return selected_; }
    int IsCursorActive() const { return cursorActive_; }
    const CSpriteGx& GetTitle() const { return title_; }
    const CSpriteGx& GetLine(int i) const { return lines_[i]; }
    const CSpriteGx& GetMenu() const { return menu_; }
    const CSpriteGx& GetCursor() const { return cursor_; }

    // The name of line picture i (0 to 18): "title\line_01.bmp" to "title\line_19.bmp".
    static const char* GetLineImage(int i);

private:
    void Step(int delta);

    CSpriteGx title_;
    CSpriteGx lines_[kLineCount];
    CSpriteGx menu_;
    CSpriteGx cursor_;
    int animating_ = 0;
    int lineCounter_ = 0;
    int cursorActive_ = 0;
    int selected_ = kStart;
    int cursorCounter_ = 0;
    IFade* fade_ = nullptr;
    ISound* change_ = nullptr;
    ISound* decide_ = nullptr;
    ISound* titleSound_ = nullptr;
};
