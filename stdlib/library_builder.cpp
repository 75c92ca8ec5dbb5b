/*
 * Builds the installation files from the standard block table by filling the model's own objects
 * and letting their writers save them. WriteInstallation creates both folders, then writes the
 * library list, copies the device description file and writes one library file per StdLibrary,
 * stopping at the first failure with an error text. Each library file is a TDLXSource whose header
 * count, references and primitives all come from BlocksOf, so they follow the same table order.
 * BuildPrimitive maps parameters, pins, skills and face items one for one onto the primitive's
 * children.
 */
#include "stdlib/library_builder.h"

#include "model/diagram/primitive.h"
#include "model/diagram/skin.h"
#include "model/diagram/socket.h"
#include "model/files/library_source.h"
#include "platform/file_saver.h"

#include <QDir>
#include <QFile>

namespace zkstd {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

TRect Rect(const StdRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void SetSocket(TZkSocket& socket, const std::string& name, TZkDataType type, TZkDirection direction, std::uint8_t flags) {
    socket.SetDataType(type);
    socket.Direction = direction;
    socket.Flags = flags;
    socket.Name = Text(name);
}

void AddParameter(TZkPrimitive& block, const StdParameter& p) {
    // The variable flag only picks the class; the table holds no direction for parameters, so
    // every parameter socket gets drEntrada.
    TZkParameter* parameter = p.variable ? block.AddParameter<TZkVariable>() : block.AddParameter<TZkParameter>();
    SetSocket(parameter->Socket(), p.name, p.type, drEntrada, p.flags);
    parameter->Socket().Value = Text(p.value);
    parameter->Bounds = Rect(p.box);
}

void AddPin(TZkPrimitive& block, const StdBlock& b, const StdPin& p) {
    TZkConnection* pin = block.AddPin<TZkConnection>();
    TZkSocket& socket = pin->Socket();
    SetSocket(socket, p.name, p.type, p.direction, p.flags);
    socket.Side = p.side;
    socket.Shape = p.shape;
    // The pin's bounds are the single grid point from PinPoint, so left equals right and top
    // equals bottom.
    int x = 0, y = 0;
    PinPoint(b, p, x, y);
    pin->Bounds = {x, y, x, y};
}

// Creates the element class for the shape and fills only that shape's own extra fields; the caller
// sets the rectangle, colours and pen width every element shares.
TSkinElement* AddElement(TZkSkin& skin, const StdSkinElement& e) {
    switch (e.shape) {
    case SkinShape::Line: return skin.AddElement<TSkinLine>();
    case SkinShape::Rectangle: return skin.AddElement<TSkinRectangle>();
    case SkinShape::RoundRectangle: return skin.AddElement<TSkinRoundRectangle>();
    case SkinShape::Ellipse: return skin.AddElement<TSkinEllipse>();
    case SkinShape::Arc: {
        auto* arc = skin.AddElement<TSkinArc>();
        arc->Start = {e.x3, e.y3};
        arc->End = {e.x4, e.y4};
        return arc;
    }
    case SkinShape::Triangle: {
        auto* triangle = skin.AddElement<TSkinTriang>();
        triangle->Third = {e.x3, e.y3};
        return triangle;
    }
    case SkinShape::Text: {
        auto* text = skin.AddElement<TSkinText>();
        text->FontScale = e.fontScale;
        text->Text = Text(e.text);
        text->FontName.clear();
        return text;
    }
    }
    // Reached only for a SkinShape value outside the enumerators; such an item becomes a line.
    return skin.AddElement<TSkinLine>();
}

} // namespace

TDLXHeader LibraryHeader(const StdLibrary& library) {
    TDLXHeader h;
    h.magic = TDLXHeader::kMagic;
    h.version = TDLXHeader::kVersion;
    h.name = Text(library.name);
    h.notes = Text(library.notes);
    // Copies up to the smaller of the two sizes: models beyond the header's target slots are
    // dropped, and slots beyond the library's models keep the values a fresh header has.
    for (std::size_t i = 0; i < library.models.size() && i < h.targets.size(); ++i) h.targets[i] = library.models[i];
    // Counted with BlocksOf, the same list WriteLibrary walks, so the count matches the references
    // written.
    h.referenceCount = std::int32_t(BlocksOf(library).size());
    return h;
}

TDLXBlockRefer BlockReference(const StdBlock& block) {
    TDLXBlockRefer r;
    r.name = Text(block.name);
    r.category = Text(block.category);
    r.value = block.code;
    r.text = Text(block.referenceText);
    return r;
}

std::unique_ptr<TZkPrimitive> BuildPrimitive(const StdBlock& b, TZkSourceObject* owner) {
    auto block = std::make_unique<TZkPrimitive>(owner);
    block->Bounds = {0, 0, b.width, b.height};
    block->Name = Text(b.name);
    block->Note = Text(b.note);
    // Stored lowest byte first: a help context of 0x01020304 gives Code {0x04, 0x03, 0x02, 0x01};
    // a negative value goes through its two's-complement unsigned form.
    const auto help = std::uint32_t(b.helpContext);
    block->Code = {std::uint8_t(help), std::uint8_t(help >> 8), std::uint8_t(help >> 16), std::uint8_t(help >> 24)};
    block->PrimitiveCode = b.code;
    block->PrimitiveText = Text(b.text);

    for (const StdParameter& p : b.parameters) AddParameter(*block, p);
    for (const StdPin& p : b.pins) AddPin(*block, b, p);
    for (const StdSkill& s : b.skills) {
        TZkSkill* skill = block->AddSkill();
        skill->SkillType = s.type;
        skill->SkillText = Text(s.text);
        skill->Bounds = Rect(s.bounds);
    }
    // One skin holds the whole face and is added even when the face list is empty.
    TZkSkin* face = block->AddSkin<TZkSkin>();
    for (const StdSkinElement& e : b.face) {
        TSkinElement* element = AddElement(*face, e);
        // SetRect takes the first two points for every shape; the Arc and Triangle points were
        // already set in AddElement.
        element->SetRect(e.x1, e.y1, e.x2, e.y2);
        element->Colour = TColor(e.colour);
        element->Colour2 = TColor(e.colour2);
        element->PenWidth = e.penWidth;
    }
    return block;
}

// Scans the whole table on each call; the pointers point into the table StandardBlocks returns.
std::vector<const StdBlock*> BlocksOf(const StdLibrary& library) {
    std::vector<const StdBlock*> blocks;
    for (const StdBlock& b : StandardBlocks())
        if (b.library == library.file) blocks.push_back(&b);
    return blocks;
}

bool WriteLibrary(const StdLibrary& library, const QString& fileName) {
    TDLXSource source;
    source.Header = LibraryHeader(library);
    for (const StdBlock* b : BlocksOf(library)) {
        source.References.push_back(BlockReference(*b));
        // The source is passed as owner and also receives the primitive, so references and
        // primitives stay paired in table order.
        source.Add(BuildPrimitive(*b, &source));
    }
    return source.SaveToFile(fileName);
}

bool WriteLibraryList(const QString& fileName) {
    TDLDPackage package;
    package.FileName = fileName;
    // Only these three models get a list; a model without libraries still has its empty list
    // passed to SetLibraries.
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        QStringList files;
        for (const std::string& file : LibrariesForModel(model)) files << Text(file);
        // The first model that fails ends the loop with false, so later models are not set.
        if (!package.SetLibraries(model, files)) return false;
    }
    return true;
}

bool WriteDeviceFile(const QString& fileName) { return CopyFileSafely(Text(StdI2cDescSourcePath()), fileName); }

bool WriteInstallation(const QString& binDir, const QString& libDir, QString& error) {
    // mkpath also succeeds when the folder already exists, so reruns into existing folders pass
    // this check.
    if (!QDir().mkpath(binDir) || !QDir().mkpath(libDir)) {
        error = QStringLiteral("cannot create ") + binDir + QStringLiteral(" and ") + libDir;
        return false;
    }
    const QString list = QDir(binDir).filePath(QStringLiteral("zkstdpk.dld"));
    if (!WriteLibraryList(list)) {
        error = QStringLiteral("cannot write ") + list;
        return false;
    }
    const QString devices = QDir(binDir).filePath(QStringLiteral("i2c_desc.txt"));
    if (!WriteDeviceFile(devices)) {
        error = QStringLiteral("cannot write ") + devices;
        return false;
    }
    // Libraries are written in table order after the list and device file; the first failure
    // returns with that file's path in Error and later libraries are not written.
    for (const StdLibrary& library : StandardLibraries()) {
        const QString file = QDir(libDir).filePath(QString::fromStdString(library.file));
        if (!WriteLibrary(library, file)) {
            error = QStringLiteral("cannot write ") + file;
            return false;
        }
    }
    return true;
}

} // namespace zkstd
