/*
 * Reads a text-format X file held in memory into a tree of Objects and finds objects in it by
 * name. Document::Parse checks the header, then Parser pulls tokens from Lexer and follows the
 * layout tables to pack the values of known templates into a block of bytes; unknown templates are
 * skipped whole. Tokens are views into the caller's text, and what an Object keeps is copied out
 * of it. References are resolved in a last pass over the finished tree. Damage found while reading
 * gives up the whole file and leaves the Document empty.
 */
#include "platform/xfile/xfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace plat::xfile {

namespace {

// ---------------------------------------------------------------------------------------------
// Record layouts of the templates this reader knows, in the order their members are written.

enum class Prim : std::uint8_t { Dword, Float, String };

// An array takes its length from countMember when that is 0 or more, and from fixed otherwise.
struct Member {
    bool isStruct;        // element is a nested record (`layout`) rather than a primitive
    Prim prim;            // element type when not a record
    int layout;           // nested record layout
    bool isArray;
    // An index into the same record's member table. It has to name a Dword read before the array
    // and stay below 4, because ParseRecord remembers the values of the first four members and no
    // more.
    int countMember;      // arrays sized by an earlier DWORD member of the same record (-1: fixed)
    std::uint32_t fixed;  // fixed array size
};

struct Layout {
    const Member* members;
    int count;
};

// Helpers that spell the tables: P is one primitive, S one nested record, AP and AS are arrays
// counted by the member at the given index, APFixed is an array of n primitives. S and AS fill in
// Dword merely as a placeholder, since prim is not looked at for records.
constexpr Member P(Prim prim) { return {false, prim, -1, false, -1, 0}; }
constexpr Member S(int layout) { return {true, Prim::Dword, layout, false, -1, 0}; }
constexpr Member AP(Prim prim, int countMember) { return {false, prim, -1, true, countMember, 0}; }
constexpr Member AS(int layout, int countMember) { return {true, Prim::Dword, layout, true, countMember, 0}; }
constexpr Member APFixed(Prim prim, std::uint32_t n) { return {false, prim, -1, true, -1, n}; }

// The values index kLayouts, so both lists need the same order. kTextureFilenameL has to stay
// last, because the static_assert below derives the expected length from it.
enum LayoutId {
    kVector,
    kCoords2d,
    kColorRGBA,
    kColorRGB,
    kIndexedColor,
    kMeshFace,
    kMatrix4x4,
    kFrameL,
    kFrameTransformMatrixL,
    kMeshL,
    kMeshNormalsL,
    kMeshTextureCoordsL,
    kMeshVertexColorsL,
    kMeshMaterialListL,
    kMaterialL,
    kTextureFilenameL,
};

constexpr Member kVectorM[] = {P(Prim::Float), P(Prim::Float), P(Prim::Float)};
constexpr Member kCoords2dM[] = {P(Prim::Float), P(Prim::Float)};
constexpr Member kColorRGBAM[] = {P(Prim::Float), P(Prim::Float), P(Prim::Float), P(Prim::Float)};
constexpr Member kColorRGBM[] = {P(Prim::Float), P(Prim::Float), P(Prim::Float)};
constexpr Member kIndexedColorM[] = {P(Prim::Dword), S(kColorRGBA)};
// Member 0 counts the indices: "3;0,1,2;" reads as 3 and then three indices, 16 bytes of data.
constexpr Member kMeshFaceM[] = {P(Prim::Dword), AP(Prim::Dword, 0)};
constexpr Member kMatrix4x4M[] = {APFixed(Prim::Float, 16)};
constexpr Member kFrameTransformMatrixM[] = {S(kMatrix4x4)};
// Members 0 and 2 are the counts for the arrays that follow them. Three vertices and one triangle
// give 1 + 9 + 1 + 4 = 15 values, so 60 bytes of data.
constexpr Member kMeshM[] = {P(Prim::Dword), AS(kVector, 0), P(Prim::Dword), AS(kMeshFace, 2)};
constexpr Member kMeshTextureCoordsM[] = {P(Prim::Dword), AS(kCoords2d, 0)};
constexpr Member kMeshVertexColorsM[] = {P(Prim::Dword), AS(kIndexedColor, 0)};
// The array length is member 1, the second number; member 0 is stored but sizes nothing.
constexpr Member kMeshMaterialListM[] = {P(Prim::Dword), P(Prim::Dword), AP(Prim::Dword, 1)};
constexpr Member kMaterialM[] = {S(kColorRGBA), P(Prim::Float), S(kColorRGB), S(kColorRGB)};
constexpr Member kTextureFilenameM[] = {P(Prim::String)};

// Indexed by LayoutId. The empty entry belongs to Frame, which has no values of its own:
// ParseRecord reads nothing for it and the parser goes straight on to the children.
constexpr Layout kLayouts[] = {
    {kVectorM, 3},
    {kCoords2dM, 2},
    {kColorRGBAM, 4},
    {kColorRGBM, 3},
    {kIndexedColorM, 2},
    {kMeshFaceM, 2},
    {kMatrix4x4M, 1},
    {nullptr, 0},
    {kFrameTransformMatrixM, 1},
    {kMeshM, 4},
    {kMeshM, 4},  // MeshNormals has the same shape: a count, vectors, a count, faces
    {kMeshTextureCoordsM, 2},
    {kMeshVertexColorsM, 2},
    {kMeshMaterialListM, 3},
    {kMaterialM, 4},
    {kTextureFilenameM, 1},
};
// A missing or extra entry stops the build. Two swapped entries do not, so the order has to be
// kept by hand.
static_assert(sizeof kLayouts / sizeof kLayouts[0] == kTextureFilenameL + 1);

struct TemplateInfo {
    Template type;
    const char* name;
    int layout;
    bool closed;  // may hold no child objects
};

constexpr TemplateInfo kTemplates[] = {
    {Template::Frame, "Frame", kFrameL, false},
    {Template::FrameTransformMatrix, "FrameTransformMatrix", kFrameTransformMatrixL, true},
    {Template::Mesh, "Mesh", kMeshL, false},
    {Template::MeshNormals, "MeshNormals", kMeshNormalsL, true},
    {Template::MeshTextureCoords, "MeshTextureCoords", kMeshTextureCoordsL, true},
    {Template::MeshVertexColors, "MeshVertexColors", kMeshVertexColorsL, true},
    {Template::MeshMaterialList, "MeshMaterialList", kMeshMaterialListL, false},
    {Template::Material, "Material", kMaterialL, false},
    {Template::TextureFilename, "TextureFilename", kTextureFilenameL, true},
};

// The comparison is exact, unlike the one for the template keyword: "mesh" finds nothing, and such
// an object is skipped as an unknown type.
const TemplateInfo* FindTemplate(std::string_view name) {
    for (const TemplateInfo& t : kTemplates) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

// The fewest primitive values one record of a layout holds (each needs at least one byte of text).
std::uint64_t MinValues(int layout) {
    // Arrays sized by a count add nothing, as the count may be 0. A vector gives 3, an indexed
    // colour 1 + 4 = 5, a mesh face 1.
    std::uint64_t n = 0;
    const Layout& l = kLayouts[layout];
    for (int i = 0; i < l.count; ++i) {
        const Member& m = l.members[i];
        std::uint64_t one = m.isStruct ? MinValues(m.layout) : 1;
        if (!m.isArray) n += one;
        else if (m.countMember < 0) n += one * m.fixed;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Tokens of the text format.

enum class Tok { End, Error, LBrace, RBrace, Separator, Guid, String, Word, Other };

// The view points into the source text, so it stays usable after further tokens are read but not
// after the text is gone.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;  // Word, String and Guid: the text without quotes or brackets
};

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsPunct(unsigned char c) {
    return c == '{' || c == '}' || c == '<' || c == '>' || c == '[' || c == ']' || c == ',' || c == ';' ||
           c == '"' || c == '#';
}

// Works on the range from begin up to end and needs no terminating NUL; each look at a character
// is preceded by a test against end_.
class Lexer {
public:
    Lexer(const char* begin, const char* end) : p_(begin), end_(end) {}

    // Bytes not yet turned into tokens. A token the parser has peeked at is already behind p_ and
    // is not counted.
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }

    Token Next() {
        SkipBlank();
        Token t;
        if (p_ >= end_) return t;
        unsigned char c = static_cast<unsigned char>(*p_);
        // Blank control characters were skipped above, so one found here is damage. p_ stays where
        // it is, and another call would report the same error.
        if (c < 0x20) {
            t.kind = Tok::Error;
            return t;
        }
        switch (c) {
        case '{': ++p_; t.kind = Tok::LBrace; return t;
        case '}': ++p_; t.kind = Tok::RBrace; return t;
        case ',':
        case ';': ++p_; t.kind = Tok::Separator; return t;
        case '[':
        case ']':
        case '>': ++p_; t.kind = Tok::Other; return t;
        case '"': return Quoted('"', Tok::String);
        case '<': return Quoted('>', Tok::Guid);
        default: break;
        }
        // The cases above and SkipBlank have dealt with whatever could stop this loop at its first
        // character, so a word has at least one character. "1.0;2.0" gives a word, a separator and
        // a word.
        const char* start = p_;
        while (p_ < end_) {
            unsigned char d = static_cast<unsigned char>(*p_);
            if (IsSpace(d) || d < 0x20 || IsPunct(d)) break;
            // A single slash is part of the word: "a/b" is one word, while "a//b" is the word a
            // followed by a comment.
            if (d == '/' && p_ + 1 < end_ && p_[1] == '/') break;
            ++p_;
        }
        t.kind = Tok::Word;
        t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return t;
    }

private:
    // Comments run to the line break, which the next round skips as a blank, so blanks and
    // comments may follow each other in any mix.
    void SkipBlank() {
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (IsSpace(c)) {
                ++p_;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    // Text up to the closing character on the same line; no escapes. A NUL or line break inside
    // makes the token an error, and so does a missing close.
    Token Quoted(char close, Tok kind) {
        Token t;
        const char* start = ++p_;
        while (p_ < end_ && *p_ != close) {
            if (*p_ == '\0' || *p_ == '\n' || *p_ == '\r') {
                t.kind = Tok::Error;
                return t;
            }
            ++p_;
        }
        if (p_ >= end_) {
            t.kind = Tok::Error;
            return t;
        }
        t.kind = kind;
        t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return t;
    }

    const char* p_;
    const char* end_;
};

// Tells a value from a template name. The word must not be empty, which holds for the Word tokens
// of the lexer.
bool StartsLikeNumber(std::string_view w) {
    unsigned char c = static_cast<unsigned char>(w[0]);
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool ParseDword(std::string_view w, std::uint32_t* out) {
    // Ten digits is the length of 4294967295, the largest value, and keeps the sum well inside 64
    // bits. Eleven digits are refused even when the first ones are zeros.
    if (w.empty() || w.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // 4294967295 passes, 4294967296 does not.
    if (v > 0xFFFFFFFFull) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

bool ParseFloat(std::string_view w, float* out) {
    // from_chars takes a leading minus but no plus, so the plus is removed first.
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    unsigned char c = static_cast<unsigned char>(w[0]);
    unsigned char c1 = w.size() > 1 ? static_cast<unsigned char>(w[1]) : 0;
    // Only decimal forms: from_chars would also take "inf" and "nan" after a sign.
    bool digitFirst = (c >= '0' && c <= '9') || c == '.' ||
                      (c == '-' && ((c1 >= '0' && c1 <= '9') || c1 == '.'));
    if (!digitFirst) return false;
    float v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v, std::chars_format::general);
    // The number has to use up the whole word: "1.5x" stops at the x and fails. "1e99" fails too,
    // being out of range for a float.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// ---------------------------------------------------------------------------------------------

} // namespace

// A recursive-descent parser with one token of lookahead. A false from a parsing method means the
// file is damaged, and the callers pass it straight up; a record that merely ends early is
// reported apart, through `ended`.
class Parser {
public:
    Parser(const char* begin, const char* end) : lex_(begin, end) {}

    // Success needs the text to end between two top-level objects. A separator, a brace or a
    // reference at this level fails. After a failure the list may hold the objects read so far,
    // which the caller has to drop.
    bool ParseFile(std::vector<std::unique_ptr<Object>>* objects) {
        for (;;) {
            Token t = Get();
            if (t.kind == Tok::End) return true;
            if (t.kind != Tok::Word) return false;
            if (IsTemplateKeyword(t.text)) {
                if (!SkipTemplate()) return false;
                continue;
            }
            std::unique_ptr<Object> obj;
            if (!ParseDataObject(t.text, 1, &obj)) return false;
            if (obj) objects->push_back(std::move(obj));
        }
    }

private:
    static bool IsTemplateKeyword(std::string_view w) {
        if (w.size() != 8) return false;
        for (std::size_t i = 0; i < 8; ++i) {
            char c = w[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != "template"[i]) return false;
        }
        return true;
    }

    // Tokens have to be taken through Get or Peek: calling lex_.Next directly while a token is
    // held would deliver them out of order.
    Token Get() {
        if (havePeek_) {
            havePeek_ = false;
            return peek_;
        }
        return lex_.Next();
    }
    Token Peek() {
        if (!havePeek_) {
            peek_ = lex_.Next();
            havePeek_ = true;
        }
        return peek_;
    }
    Token GetSkippingSeparators() {
        Token t = Get();
        while (t.kind == Tok::Separator) t = Get();
        return t;
    }
    // Leaves the first token that is not a separator in place, so the caller can decide on it
    // before taking it. Separators are not counted or matched, so "1;2;;" and "1,2," read alike.
    Token PeekSkippingSeparators() {
        while (Peek().kind == Tok::Separator) Get();
        return Peek();
    }

    // Skips tokens up to the brace that closes one already opened; strings and comments are
    // skipped whole by the lexer, so braces inside them do not count.
    bool SkipBlock() {
        // Starts at 1 for the brace already read. In "a { b } c }" it goes 2, 1, 0 and the last
        // brace ends the block.
        std::size_t depth = 1;
        for (;;) {
            Token t = Get();
            switch (t.kind) {
            case Tok::End:
            case Tok::Error: return false;
            case Tok::LBrace: ++depth; break;
            case Tok::RBrace:
                if (--depth == 0) return true;
                break;
            default: break;
            }
        }
    }

    // A template definition has no effect on reading, as the layouts come from the tables above;
    // its body just has to have balanced braces.
    bool SkipTemplate() {
        Token name = Get();
        if (name.kind != Tok::Word) return false;
        if (Get().kind != Tok::LBrace) return false;
        return SkipBlock();
    }

    // Reads "[name] {" after the template word, then the body. Known templates fill `out`;
    // unknown ones are skipped and leave `out` null.
    bool ParseDataObject(std::string_view typeName, int depth, std::unique_ptr<Object>* out) {
        // Limits the recursion through nested objects; ParseFile starts at depth 1.
        if (depth > kMaxDepth) return false;
        std::string_view name;
        Token t = Get();
        if (t.kind == Tok::Word) {
            name = t.text;
            t = Get();
        }
        if (t.kind != Tok::LBrace) return false;
        const TemplateInfo* info = FindTemplate(typeName);
        // Children inside an unknown object go with it, even those of known types. SkipBlock
        // counts braces in a loop, so the depth limit does not apply there.
        if (!info) return SkipBlock();

        auto obj = std::make_unique<Object>();
        obj->type_ = info->type;
        obj->name_ = std::string(name);
        // Peeked at rather than taken, because without an identifier this token is the first value
        // of the record or a child.
        if (Peek().kind == Tok::Guid) obj->guid_ = std::string(Get().text);

        // The data, then the children. A value left after a complete record is out of place and
        // fails as a child below.
        bool ended = false;  // the text held fewer values than the record
        if (!ParseRecord(info->layout, obj.get(), &ended)) return false;

        for (;;) {
            Token c = GetSkippingSeparators();
            if (c.kind == Tok::RBrace) break;
            if (c.kind == Tok::LBrace) {
                // Tested before the child is looked at, so a closed template refuses children of
                // unknown types as well.
                if (info->closed) return false;
                auto ref = std::make_unique<Object>();
                if (!ParseReference(ref.get())) return false;
                obj->children_.push_back(std::move(ref));
            } else if (c.kind == Tok::Word && !StartsLikeNumber(c.text)) {
                if (info->closed) return false;
                std::unique_ptr<Object> child;
                if (!ParseDataObject(c.text, depth + 1, &child)) return false;
                if (child) obj->children_.push_back(std::move(child));
            } else {
                return false;
            }
        }
        *out = std::move(obj);
        return true;
    }

    // "{" already read: "Name }", "<guid> }" or "Name <guid> }".
    bool ParseReference(Object* ref) {
        ref->reference_ = true;
        Token t = Get();
        if (t.kind == Tok::Word) {
            ref->name_ = std::string(t.text);
            t = Get();
        }
        if (t.kind == Tok::Guid) {
            ref->guid_ = std::string(t.text);
            t = Get();
        }
        if (t.kind != Tok::RBrace) return false;
        // An empty "{ }" points at nothing and is refused.
        return !ref->name_.empty() || !ref->guid_.empty();
    }

    // Appends one record of `layout` to the object's data. Sets `*ended` when the values stop
    // before the record is complete; the data then keeps the values read so far.
    bool ParseRecord(int layout, Object* obj, bool* ended) {
        const Layout& l = kLayouts[layout];
        std::uint32_t dwords[4] = {};  // earlier DWORD members, for array sizes
        for (int i = 0; i < l.count && !*ended; ++i) {
            const Member& m = l.members[i];
            if (!m.isArray) {
                if (m.isStruct) {
                    if (!ParseRecord(m.layout, obj, ended)) return false;
                } else {
                    std::uint32_t v = 0;
                    if (!ParseValue(m.prim, obj, ended, &v)) return false;
                    // Float and String members leave v at 0, so a count has to come from a Dword.
                    if (i < 4) dwords[i] = v;
                }
                continue;
            }
            std::uint64_t n = m.countMember >= 0 ? dwords[m.countMember] : m.fixed;
            // With per = 3 for vectors and 20 bytes left, the limit below is 20 / 3 + 1 = 7, so a
            // count of 8 is refused. The records used as array elements in the tables hold at
            // least one value, which keeps the divisor above zero.
            std::uint64_t per = m.isStruct ? MinValues(m.layout) : 1;
            // Every value needs at least one byte of text: a count the rest of the text cannot
            // hold is damage, not a reason to allocate.
            if (m.countMember >= 0 && n > lex_.Remaining() / per + 1) return false;
            for (std::uint64_t k = 0; k < n && !*ended; ++k) {
                if (m.isStruct) {
                    if (!ParseRecord(m.layout, obj, ended)) return false;
                } else {
                    std::uint32_t v = 0;
                    if (!ParseValue(m.prim, obj, ended, &v)) return false;
                }
            }
        }
        return true;
    }

    bool ParseValue(Prim prim, Object* obj, bool* ended, std::uint32_t* dword) {
        Token t = PeekSkippingSeparators();
        if (t.kind == Tok::Error) return false;
        bool isValue = (prim == Prim::String) ? t.kind == Tok::String
                                              : t.kind == Tok::Word && StartsLikeNumber(t.text);
        if (!isValue) {
            // A brace or a template name ends the data early; anything else is out of place.
            if (t.kind == Tok::LBrace || t.kind == Tok::RBrace ||
                (t.kind == Tok::Word && !StartsLikeNumber(t.text))) {
                *ended = true;
                return true;
            }
            return false;
        }
        // Taken only now that it is known to be a value. A brace or name that ended the record
        // stays peeked, and the child loop of ParseDataObject picks it up.
        Get();
        std::uint8_t bytes[sizeof(const char*)];
        std::size_t size = 4;
        switch (prim) {
        case Prim::Dword:
            if (!ParseDword(t.text, dword)) return false;
            std::memcpy(bytes, dword, 4);
            break;
        case Prim::Float: {
            float f = 0;
            if (!ParseFloat(t.text, &f)) return false;
            std::memcpy(bytes, &f, 4);
            break;
        }
        case Prim::String: {
            // The data block stores the address of the characters, so the string gets its own heap
            // object: its characters stay put when strings_ grows. The pointer is good as long as
            // the Object owns the string.
            obj->strings_.push_back(std::make_unique<std::string>(t.text));
            const char* s = obj->strings_.back()->c_str();
            std::memcpy(bytes, &s, sizeof s);
            size = sizeof s;
            break;
        }
        }
        // Values are appended without padding: 4 bytes for a Dword or Float, the size of a pointer
        // for a String.
        obj->data_.insert(obj->data_.end(), bytes, bytes + size);
        return true;
    }

    Lexer lex_;
    Token peek_;
    bool havePeek_ = false;
};

// Gives an empty string, not null, for a type that is not in the table.
const char* TemplateName(Template type) {
    for (const TemplateInfo& t : kTemplates) {
        if (t.type == type) return t.name;
    }
    return "";
}

namespace {

using NameIndex = std::unordered_map<std::string, const Object*>;

// Walks the tree in file order, a parent before its children. emplace keeps an entry that is
// already there, which is what makes the first object of a name win.
void IndexObjects(const Object& obj, NameIndex* names, NameIndex* guids, std::vector<Object*>* refs) {
    if (obj.IsReference()) {
        // A reference is collected but not indexed, since its name belongs to the object it points
        // at. The cast is needed because Child gives const access and Parse has to set the target
        // later.
        refs->push_back(const_cast<Object*>(&obj));
        return;
    }
    if (!obj.Name().empty()) names->emplace(obj.Name(), &obj);
    if (!obj.Guid().empty()) guids->emplace(obj.Guid(), &obj);
    for (std::size_t i = 0; i < obj.ChildCount(); ++i) IndexObjects(*obj.Child(i), names, guids, refs);
}

} // namespace

int Document::Parse(const void* bytes, std::size_t size) {
    // Clearing comes first, so a failed parse leaves the document empty instead of holding the
    // earlier file.
    Clear();
    // The header takes 16 bytes: four fields of four characters, at offsets 0, 4, 8 and 12. The
    // objects start at offset 16.
    if (!bytes || size < 16) return 0;
    const char* text = static_cast<const char*>(bytes);
    if (std::memcmp(text, "xof ", 4) != 0) return 0;
    if (std::memcmp(text + 4, "0302", 4) != 0 && std::memcmp(text + 4, "0303", 4) != 0) return 0;
    // Binary ("bin ") and compressed ("tzip", "bzip") files are not read.
    if (std::memcmp(text + 8, "txt ", 4) != 0) return 0;
    if (std::memcmp(text + 12, "0032", 4) != 0) return 0;

    Parser parser(text + 16, text + size);
    // Collected in a local list, so that objects read before a failure are destroyed on return and
    // do not reach the document.
    std::vector<std::unique_ptr<Object>> objects;
    if (!parser.ParseFile(&objects)) return 0;

    // References may name objects that come later in the file, so they are resolved once the
    // whole file is read: by name, else by identifier; the first object in file order wins.
    NameIndex names, guids;
    std::vector<Object*> refs;
    for (const auto& o : objects) IndexObjects(*o, &names, &guids, &refs);
    for (Object* r : refs) {
        const Object* target = nullptr;
        if (!r->name_.empty()) {
            auto it = names.find(r->name_);
            if (it != names.end()) target = it->second;
        }
        if (!target && !r->guid_.empty()) {
            auto it = guids.find(r->guid_);
            if (it != guids.end()) target = it->second;
        }
        // A reference without a match gets a null target, and the parse still succeeds.
        r->target_ = target;
    }
    // The move hands over the pointers and leaves the objects where they are, so the targets set
    // above stay valid.
    objects_ = std::move(objects);
    return 1;
}

// Destroys the objects, so pointers obtained from Find end here, as they do at the next Parse.
void Document::Clear() { objects_.clear(); }

namespace {

// Searches depth first, a parent before its children. References are passed over, so the result is
// the object itself and not a mention of it.
const Object* FindIn(const Object& obj, const std::string& name) {
    if (obj.IsReference()) return nullptr;
    if (obj.Name() == name) return &obj;
    for (std::size_t i = 0; i < obj.ChildCount(); ++i) {
        if (const Object* found = FindIn(*obj.Child(i), name)) return found;
    }
    return nullptr;
}

} // namespace

const Object* Document::Find(const std::string& name) const {
    // Unnamed objects have an empty name, and without this test the first of them would match.
    if (name.empty()) return nullptr;
    for (const auto& o : objects_) {
        if (const Object* found = FindIn(*o, name)) return found;
    }
    return nullptr;
}

} // namespace plat::xfile
