#pragma once

// The standard block libraries that ship with the program, as plain data.
//
// One table describes every library file (StdLibrary) and every block (StdBlock) the installation
// offers; the library generator turns it into build/bin/zkstdpk.dld, build/Lib/*.dlx and
// build/bin/i2c_desc.txt, and the tests check the table against what the code generator looks up.
// The meaning of each block (which variant word, which parameter or skill holds what) is written
// down in docs/standard-blocks.md; keep this table, the generator and the compiler to it.
//
// How the generator turns a StdBlock into model objects (one TDLXSource per StdLibrary):
//   - header: magic 0xDFC29A06 and version 0x0101 set explicitly (a fresh header is all zero),
//     name and notes from StdLibrary, target codes from StdLibrary::models;
//   - one block reference per block in table order: name, category, value = PrimitiveCode,
//     text = StdBlock::referenceText;
//   - one TZkPrimitive child per block: Bounds (0, 0, width, height); Name, Note; Code = the four
//     little-endian bytes of helpContext; PrimitiveCode = code; PrimitiveText = text;
//   - parameters in order: TZkVariable when `variable`, else TZkParameter; socket Kind follows the
//     class, DataType, Direction 0, Flags, Name, Value; Bounds = box;
//   - pins in order: TZkConnection, Direction, DataType, Side, Shape, Flags, Name; Bounds = the
//     point PinPoint() gives;
//   - skills in order: TZkSkill with SkillType, SkillText, Bounds;
//   - face: one generic TZkSkin (no socket) whose elements are the face items in order:
//     Line -> TSkinLine, Rectangle -> TSkinRectangle, RoundRectangle -> TSkinRoundRectangle,
//     Ellipse -> TSkinEllipse, Arc -> TSkinArc (Start = (x3, y3), End = (x4, y4)),
//     Triangle -> TSkinTriang (third point (x3, y3)), Text -> TSkinText (FontScale, Text, FontName
//     empty); Coords, Colour, Colour2 and PenWidth copied as they stand.
//   - zkstdpk.dld: TDLDPackage::SetLibraries for models 1, 2 and 3 with LibrariesForModel(),
//     paths relative to the library folder.
//   - i2c_desc.txt: StdI2cDescSourcePath() copied byte for byte.
// Texts here are UTF-8; the model's writers store them as 8-bit text (model/text_codec.h).

#include "model/base/data_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zkstd {

// TColor values (0x00BBGGRR).
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kNoColour = 0x1FFFFFFF; // clNone: no fill

// Socket flags: bit 0 hides a parameter from the properties grid, bit 1 shows the pin name or the
// parameter value on the face.
constexpr std::uint8_t kSocketHidden = 1;
constexpr std::uint8_t kSocketShow = 2;

// Pin sides and shapes as the model stores them.
enum : std::uint8_t { kSideTop = 0, kSideBottom = 1, kSideLeft = 2, kSideRight = 3 };
enum : std::uint8_t { kShapeArrow = 0, kShapeCircle = 1, kShapeSquare = 2 };

// Skill types the standard blocks use.
enum : std::uint8_t {
    kSkillList = 1,       // RAM table items (ZKKIND=, NUMROWS=, NUMCOLS=, CcRr=)
    kSkillInputKind = 3,  // enable input: "0" edge, "1" level; sets the +L bit when first
    kSkillTimeScale = 6,  // "x 1 ms", "x 10 ms", "x 100 ms", "x 1 s"
    kSkillWeekTime = 9,   // face of DIASEMANA and HORA
    kSkillDate = 7,       // face of DATA
    kSkillDisplayOp = 13, // "MOVE", "OR", "XOR", "AND"
};

struct StdRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class SkinShape : std::uint8_t { Line, Rectangle, RoundRectangle, Ellipse, Arc, Triangle, Text };

// One drawing element of a block's face, in grid units from the block's top-left corner.
struct StdSkinElement {
    SkinShape shape = SkinShape::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double x3 = 0, y3 = 0;             // Arc: start direction; Triangle: third point
    double x4 = 0, y4 = 0;             // Arc: end direction
    std::uint32_t colour = kBlack;     // pen, or the text colour
    std::uint32_t colour2 = kNoColour; // fill
    std::uint16_t penWidth = 0;        // 0 draws as 1
    double fontScale = 0.5;            // Text only
    std::string text;                  // Text only; "|" breaks a line
};

struct StdParameter {
    std::string name;
    TZkDataType type = dtUndefined;
    std::string value; // default value text
    std::uint8_t flags = kSocketShow;
    bool variable = true; // TZkVariable (edited in the properties grid) or TZkParameter
    StdRect box;          // where the value is drawn
};

struct StdPin {
    std::string name;
    TZkDirection direction = drEntrada;
    TZkDataType type = dtLogic;
    std::uint8_t side = kSideLeft;
    int position = 0; // grid units along the side (y on left/right, x on top/bottom)
    std::uint8_t shape = kShapeArrow;
    std::uint8_t flags = kSocketShow;
};

struct StdSkill {
    std::uint8_t type = 0;
    std::string text;
    StdRect bounds;
};

struct StdLibrary {
    std::string file;             // file name in the library folder
    std::string name;             // header name (at most 64 bytes)
    std::string notes;            // header notes (at most 400 bytes)
    std::vector<TZkModel> models; // target codes of the header
};

struct StdBlock {
    std::string library;          // StdLibrary::file
    std::string category;         // palette tab
    std::string name;             // at most 64 bytes, unique per tab
    std::string note;             // palette description, at most 400 bytes
    std::string referenceText;    // text of the block reference (at most 64 bytes)
    std::uint16_t code = 0;       // PrimitiveCode: family (low byte) + 256 x variant
    std::string text;             // PrimitiveText, CR LF between lines
    std::int32_t helpContext = 0; // stored in the block's Code bytes
    int width = 7, height = 7;
    std::vector<StdParameter> parameters;
    std::vector<StdPin> pins;
    std::vector<StdSkill> skills;
    std::vector<StdSkinElement> face;
    std::vector<TZkModel> models; // the models whose library list offers the block
};

inline int Family(std::uint16_t code) { return code & 0xFF; }
inline int Variant(std::uint16_t code) { return code >> 8; }

const std::vector<StdLibrary>& StandardLibraries();
const std::vector<StdBlock>& StandardBlocks();

// The library files of a model, in the order the library list holds them.
std::vector<std::string> LibrariesForModel(TZkModel model);
const StdLibrary* FindLibrary(const std::string& file);

// The grid point of a pin: its side of the block at its position.
void PinPoint(const StdBlock& block, const StdPin& pin, int& x, int& y);

// The device description file installed beside the program (copied as it stands).
std::string StdI2cDescSourcePath();

} // namespace zkstd
