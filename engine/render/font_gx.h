#pragma once
// The text task: a long-lived piece of text that draws itself every frame.
//
// A CFontGx owns a glyph atlas made for exactly its text, lays the characters out on a grid of
// cells (line breaks at code 10 and after a set number of characters per line, a limit on the
// lines shown, left, right or centred alignment) and can run one of six timed effects: fade in or
// out, type on or erase, cascade in or out. Each frame its Draw queues text primitives in the
// scene, a new one whenever the open one is full.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/render/primitive.h"

class IFont;

// One character of a text task: its code, where its cell is drawn and the colour (with the alpha)
// the last draw gave it.
struct CFontGxChar {
    uint16_t code = 0;
    float x = 0.0f;
    float y = 0.0f;
    CColor color;
};

class CFontGx : public IBlend, public ITask {
public:
    // Effects.
    static constexpr int kEffectNone = 0;
    static constexpr int kEffectFadeIn = 1;
    static constexpr int kEffectFadeOut = 2;
    static constexpr int kEffectTypeOn = 3;
    static constexpr int kEffectErase = 4;
    static constexpr int kEffectCascadeIn = 5;
    static constexpr int kEffectCascadeOut = 6;

    // Alignments within a line of `line length` cells.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignRight = 1;
    static constexpr int kAlignCentre = 2;

    // The task priority a text task runs at.
    static constexpr int kPriority = 0;

    CFontGx();
    ~CFontGx() override;
    CFontGx(const CFontGx&) = delete;
    CFontGx& operator=(const CFontGx&) = delete;

    // Every member back to its default (no text, no font, hidden, no effect).
    void Clear();
    // Registers the task at priority 0; returns 1.
    int Create();
    // Unregisters the task (when created), gives the font back to the texture manager and clears.
    void Release();

    // Keeps the text, replaces the font by a new atlas of the text in the face (1 Mincho, any
    // other Gothic) at the height (null when the atlas cannot be made), and makes one character
    // per Shift-JIS character of the text, line breaks included.
    void SetText(const std::string& text, int face, int height);
    // Takes one reference on the font (null allowed) and gives the current one back; nothing when
    // it is already the current font.
    void SetTexture(IFont* font);

    void SetPosition(float x, float y);
    void SetCellSize(float width, float height);
    // A character advances by cell + 2 x spacing; the whole text is offset by one spacing.
    void SetSpacing(float x, float y);
    // Lines from this index on are laid out but not drawn.
    void SetLineCount(int count) { lineCount_ = count; }
    // Characters per line before an automatic break.
    void SetLineLength(int length) { lineLength_ = length; }
    void SetColour(CColor colour) { colour_ = colour; }
    // 0 left, 1 right, 2 centred.
    void SetAlignment(int alignment) { alignment_ = alignment; }
    // 1 draws world-space text with the transform's matrix as world matrix; any other value
    // screen-space text with the whole transform.
    void Set3D(int flag) { is3D_ = flag; }
    void SetDepth(float depth) { depth_ = depth; }
    // The vertex z of every character rectangle.
    void SetZ(float z) { z_ = z; }
    void SetBlend(int mode) { blend_ = mode; }
    void SetTransEx(const CTransEx& trans) { trans_ = trans; }
    // Frames of the fades (effects 1 and 2); 0 or less makes a fade that is complete at once and
    // ends at its first update.
    void SetEffectLength(int frames) { effectLength_ = frames; }
    // Characters per frame of the wipes and cascades (effects 3 to 6).
    void SetEffectSpeed(float speed) { effectSpeed_ = speed; }
    // A cascade raises or lowers each alpha by colour alpha / divisor per frame (see CascadeStep).
    void SetCascadeDivisor(float divisor) { cascadeDivisor_ = divisor; }

    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    // Starts an effect (0 to 6) from its first frame; nothing when it is the current one.
    // Effects 1, 3 and 5 also show the text.
    void SetEffect(int effect);
    int IsInEffect() const { return effect_ != kEffectNone; }

    // Advances the effect by one frame and ends it when it is complete: the fades after their
    // length, the wipes and cascades once the last character has fully appeared (the last one on a
    // drawn line) or vanished, as the last draw left it.
    void Update() override;
    // Lays the text out, applies the effect and queues the visible characters in the scene;
    // nothing while hidden.
    void Draw() override;

    // Read access.
    int IsCreated() const { return created_; }
    const std::string& GetText() const { return text_; }
    IFont* GetFont() const { return font_; }
    int GetEffect() const { return effect_; }
    int GetEffectCounter() const { return effectCounter_; }
    int GetEffectLength() const { return effectLength_; }
    float GetEffectSpeed() const { return effectSpeed_; }
    float GetCascadeDivisor() const { return cascadeDivisor_; }
    int GetLineCount() const { return lineCount_; }
    int GetLineLength() const { return lineLength_; }
    int GetAlignment() const { return alignment_; }
    CColor GetColour() const { return colour_; }
    // The characters with the positions and colours of the last draw.
    const std::vector<CFontGxChar>& GetChars() const { return chars_; }

    // The alpha each cascade step adds or takes away: colour alpha / divisor, truncated, and at
    // least 1 so that a cascade always ends; at most the colour alpha.
    static int CascadeStep(int alpha, float divisor);

private:
    void Layout();
    void ApplyFade();
    void ApplyWipe();
    void ApplyCascade();
    void Emit();
    // The number of characters an effect has reached after `steps` frames.
    int Reached(int steps) const;
    int ColourAlpha() const { return static_cast<int>(colour_.color >> 24); }
    // The end condition of the appearing and disappearing wipes and cascades.
    int LastAlphaAtLeastColour() const;
    int LastAlphaZero() const;
    void EndEffect(int hide);

    int created_ = 0;
    int is3D_ = 0;
    float depth_ = 0.0f;
    std::string text_;
    float x_ = 0.0f, y_ = 0.0f;
    float cellWidth_ = 32.0f, cellHeight_ = 32.0f;
    float spacingX_ = 0.0f, spacingY_ = 0.0f;
    int lineCount_ = 1;
    int lineLength_ = 1;
    int alignment_ = kAlignLeft;
    float z_ = 0.0f;
    CColor colour_;
    IFont* font_ = nullptr;
    int blend_ = 0;
    CTransEx trans_;
    int visible_ = 0;
    int effect_ = kEffectNone;
    int effectCounter_ = 0;
    int effectLength_ = 30;
    float effectSpeed_ = 0.5f;
    float cascadeDivisor_ = 8.0f;
    std::vector<CFontGxChar> chars_;
    // The last character on a drawn line, as the last layout found it (-1: none).
    int lastShown_ = -1;
};
