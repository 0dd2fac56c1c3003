#pragma once
// Two small developer aids the game itself does not call: a line of text for the developer, and
// a modal list chooser drawn over whatever is on the screen.
#include <string>
#include <vector>

class CDebug {
public:
    static constexpr int kCell = 32;       // each character of the chooser is a 32 x 32 cell
    static constexpr int kFace = 0;
    static constexpr float kBackdropZ = 1.0f / 256.0f;

    CDebug();
    virtual ~CDebug();
    CDebug(const CDebug&) = delete;
    CDebug& operator=(const CDebug&) = delete;

    void Clear();
    int Init();
    void Term();
    int IsInitialized() const { return initialized_; }

    // Writes the text to the standard error stream as it is.
    void Print(const char* text);
    // Shows the entries one under the other, centred on the screen over a half-dark backdrop,
    // the current one green, and lets pad 0 choose: up and down move (wrapping), the first action
    // button accepts, the second cancels. No task is updated meanwhile; everything is still drawn.
    // The chosen index, or -1 when cancelled, when the frame loop ended, or when the list is
    // empty or the start index lies outside it.
    int Select(const std::vector<std::string>& entries, int start);

private:
    int initialized_ = 0;
};

CDebug* GetDebug();
