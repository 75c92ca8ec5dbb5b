/*
 * Reads and writes macros and macro files, and supplies the pin layout and connector order for
 * macros. A TZkMacro record is its container record, a 32-bit colour and, only when the stream
 * carries macro groups, a 21-byte group field; loading reads in that same order. A TZkMacroFile
 * checks a magic and a version at the head of the device before the TZkSource base reads or writes
 * the rest, and any exception thrown on the way becomes a false answer.
 */
#include "model/macro.h"

#include "model/byte_io.h"
#include "model/data_types.h"
#include "model/message_boxes.h"
#include "model/source_stream.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int kGroupField = 21;

} // namespace

// ---------------------------------------------------------------------------------------
// TZkMacro

void TZkMacro::SaveToStream(TZkSourceStream& stream) {
    TZkSrcContainer::SaveToStream(stream);
    stream.WriteUInt32(std::uint32_t(Colour));
    // The group field is written only when the stream says so; the loader asks the same question,
    // or every record after this one would shift.
    if (stream.HasMacroGroup()) {
        QByteArray group;
        ByteWriter(group).fixedText(Group, kGroupField);
        stream.WriteBuffer(group.constData(), group.size());
    }
}

void TZkMacro::LoadFromStream(TZkSourceStream& stream) {
    TZkSrcContainer::LoadFromStream(stream);
    Colour = TColor(stream.ReadUInt32());
    // Cleared first, so a stream without the field leaves no group from an earlier load.
    Group.clear();
    if (stream.HasMacroGroup()) {
        char group[kGroupField];
        stream.ReadBuffer(group, kGroupField);
        Group = ByteReader(group, kGroupField).fixedText(kGroupField);
    }
}

int TZkMacro::IndexOfChild(const TZkSourceObject*) const { return -1; }

TZkBlock* TZkMacro::FindBlock(const QString&) const { return nullptr; }

void TZkMacro::Paint() { TZkBlock::Paint(); }

void TZkMacro::HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) {
    TZkBlock::HitTest(button, shift, found, y, x, flag);
}

void TZkMacro::MouseEvent() { TZkBlock::MouseEvent(); }

void TZkMacro::HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x) {
    TZkBlock::HoverConnection(button, shift, over, exceptBlock, y, x);
}

bool TZkMacro::ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) {
    return TZkBlock::ConnectionAt(button, shift, pin, y, x);
}

// ---------------------------------------------------------------------------------------
// Pin layout and order

TZkPinLayout PinLayout(int count, int& height) {
    if (count <= 0) return {0, 0};
    // Up to five pins have a fixed layout and leave Height untouched; only larger counts raise it.
    switch (count) {
    case 1: return {5, 0};
    case 2: return {3, 4};
    case 3: return {2, 3};
    case 4: return {2, 2};
    case 5: return {1, 2};
    default: break;
    }
    // Six to eight pins raise Height to at least twice the count, e.g. 7 pins with Height 10 give
    // 14; above eight it becomes at least count + 1, e.g. 12 pins give 13.
    if (count <= 8) {
        height = std::max(height, 2 * count);
        return {1, 2};
    }
    height = std::max(height, count + 1);
    return {1, 1};
}

bool ConnectorPrecedes(const TZkConnectorKey& a, const TZkConnectorKey& b) {
    if (a.ConnKind != b.ConnKind) return a.ConnKind < b.ConnKind;
    // Within one kind, a nonzero Order comes before Order 0, e.g. Order 3 precedes Order 0; equal
    // Orders fall to a natural comparison of the names.
    if ((a.Order == 0) != (b.Order == 0)) return a.Order != 0;
    if (a.Order != b.Order) return a.Order < b.Order;
    return NaturalCompare(a.Name, b.Name) < 0;
}

// ---------------------------------------------------------------------------------------
// TZkMacroFile

TZkMacroFile::TZkMacroFile(TZkSourceObject* owner) : TZkSource(owner) {
    Header.Magic = kMagic;
    Header.Version = kVersion;
}

TZkMacro* TZkMacroFile::GetMacro() const { return dynamic_cast<TZkMacro*>(GetChild(0)); }

bool TZkMacroFile::LoadFromStream(QIODevice& device) {
    try {
        // A device holding no more than the header is refused without a message.
        if (device.size() - device.pos() <= TZkMacroFileHeader::Size) return false;
        const QByteArray bytes = device.read(TZkMacroFileHeader::Size);
        ByteReader in(bytes);
        Header.Magic = in.u32();
        Header.Version = in.u16();
        if (Header.Magic != kMagic) {
            ShowError(QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido."));
            return false;
        }
        // Older versions are accepted; only a version newer than kVersion is refused.
        Version = Header.Version;
        if (Version > kVersion) {
            ShowError(QStringLiteral("Arquivo fonte de versão incompatível com este editor."));
            return false;
        }
        return TZkSource::LoadFromStream(device);
    } catch (const std::exception&) {
        return false;
    }
}

bool TZkMacroFile::SaveToStream(QIODevice& device) {
    try {
        Header.Magic = kMagic;
        Header.Version = kVersion;
        Version = kVersion;
        QByteArray bytes;
        ByteWriter out(bytes);
        out.u32(Header.Magic);
        out.u16(Header.Version);
        if (device.write(bytes) != bytes.size()) return false;
        return TZkSource::SaveToStream(device);
    } catch (const std::exception&) {
        return false;
    }
}
