/*
 * Samples a pad into one bit word per Update and answers questions about recent words: the current
 * direction, or a press that may have to follow a series of directions. Update must run once per
 * frame, since ages in the history count as frames.
 */
#include "game/actors/player_input.h"

#include "engine/io/input.h"

namespace {

// The four direction bits of a PlayerButton word.
constexpr unsigned int kDirectionBits = PadUp | PadDown | PadLeft | PadRight;

} // namespace

int GetDirectionCode(unsigned int word) {
    const bool up = (word & PadUp) != 0;
    const bool down = (word & PadDown) != 0;
    const bool left = (word & PadLeft) != 0;
    const bool right = (word & PadRight) != 0;
    if (left) return up ? DirUpLeft : down ? DirDownLeft : DirLeft;
    if (up) return right ? DirUpRight : DirUp;
    if (down) return right ? DirDownRight : DirDown;
    return right ? DirRight : DirNone;
}

int IsForward(int direction) {
    return direction == DirUpRight || direction == DirRight || direction == DirDownRight ? 1 : 0;
}

int IsBackward(int direction) {
    return direction == DirDownLeft || direction == DirLeft || direction == DirUpLeft ? 1 : 0;
}

CPlayerInput::CPlayerInput() : history_(kHistory) { Clear(); }

CPlayerInput::~CPlayerInput() { Close(); }

void CPlayerInput::Clear() {
    open_ = 0;
    playerIndex_ = 0;
    history_.Clear();
}

int CPlayerInput::Open(int playerIndex) {
    open_ = 1;
    playerIndex_ = playerIndex;
    return 1;
}

void CPlayerInput::Close() {
    if (open_) Clear();
}

void CPlayerInput::Update() {
    const CInput* input = GetInput();
    unsigned int word = 0;
    for (int k = 0; k < kButtons; ++k) {
        // Logical button k lands in bit k, which is how the PlayerButton values are laid out.
        if (input->IsHeld(k, playerIndex_)) word |= 1u << k;
    }
    history_.Push(word);
}

int CPlayerInput::IsPressed(const int* sequence, int count, unsigned int mask, int n) const {
    for (int i = 0; i < n; ++i) {
        const bool down = (history_.Get(i) & mask) == mask;
        const bool wasUp = (history_.Get(i + 1) & mask) == 0;
        if (!down || !wasUp) continue;
        if (!sequence || count <= 0) return 1;
        // The sequence is matched from the press towards older frames; the search does not
        // resume at a later press when the window runs out.
        for (int j = count - 1; i < n; ++i) {
            // Elements are direction bits, not DirectionCode values. For {0x02, 0x0A, 0x08} and a
            // press at age 1, ages 1, 2 and 3 may hold 0x08, 0x0A and 0x02, which needs n of at
            // least 4. Frames that do not match are skipped, so a direction may be held longer.
            if (static_cast<int>(history_.Get(i) & kDirectionBits) == sequence[j] && --j < 0) return 1;
        }
        return 0;
    }
    return 0;
}
