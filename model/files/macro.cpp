/*
 * Turns a macro page into one TZkMacro block and frames that block in the .dmb macro file.
 * BuildFromPage gathers the page's macro connectors, orders them with ConnectorPrecedes and gives
 * each one an external and an inner pin. It then lays the pins out with PinLayout and draws a face
 * with GenerateFace. TZkMacro adds its colour and, on streams that carry it, its group to the
 * container record, and otherwise acts as a plain block. The file's load and save put a 6-byte
 * header before the base source's tree.
 */
#include "model/files/macro.h"

#include "model/base/byte_io.h"
#include "model/base/data_types.h"
#include "model/base/message_boxes.h"
#include "model/diagram/element_colors.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/text_box.h"
#include "model/files/page_source.h"
#include "model/stream/source_stream.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

namespace {

constexpr int kGroupField = 21;

} // namespace

// ---------------------------------------------------------------------------------------
// TZkMacro

void TZkMacro::SaveToStream(TZkSourceStream& stream) {
    // The container record comes first and Colour follows, the order LoadFromStream reads them
    // back in.
    TZkSrcContainer::SaveToStream(stream);
    stream.WriteUInt32(std::uint32_t(Colour));
    // The group is a fixed 21-byte field, written only when the stream carries it, so both sides
    // stay in step.
    if (stream.HasMacroGroup()) {
        QByteArray group;
        ByteWriter(group).fixedText(Group, kGroupField);
        stream.WriteBuffer(group.constData(), group.size());
    }
}

void TZkMacro::LoadFromStream(TZkSourceStream& stream) {
    TZkSrcContainer::LoadFromStream(stream);
    Colour = TColor(stream.ReadUInt32());
    // Group is cleared first so a stream without the field does not keep a previous group.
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
    // A zero or negative count gives an empty layout and leaves height as it is.
    if (count <= 0) return {0, 0};
    switch (count) {
    case 1: return {5, 0};
    // Up to 5 pins use a fixed start and pitch within the default height: 2 pins start at 3 with
    // pitch 4, at y 3 and 7.
    case 2: return {3, 4};
    case 3: return {2, 3};
    case 4: return {2, 2};
    case 5: return {1, 2};
    default: break;
    }
    // From 6 to 8 pins the pitch is 2 and height grows to at least twice the count: 7 pins sit at
    // y 1 to 13 and need height 14. Above 8 the pitch is 1 and height is at least count + 1: 20
    // pins need 21.
    if (count <= 8) {
        height = std::max(height, 2 * count);
        return {1, 2};
    }
    height = std::max(height, count + 1);
    return {1, 1};
}

bool ConnectorPrecedes(const TZkConnectorKey& a, const TZkConnectorKey& b) {
    if (a.ConnKind != b.ConnKind) return a.ConnKind < b.ConnKind;
    // When only one of the two has an order number, that one comes first: Order 3 precedes Order 0
    // even though 0 is smaller.
    if ((a.Order == 0) != (b.Order == 0)) return a.Order != 0;
    if (a.Order != b.Order) return a.Order < b.Order;
    return NaturalCompare(a.Name, b.Name) < 0;
}

// ---------------------------------------------------------------------------------------
// TZkMacroFile

TZkMacroFile::TZkMacroFile(TZkSourceObject* owner) : TZkSource(owner) {
    // The signature is set at construction; SaveToStream sets it again before writing.
    Header.Magic = kMagic;
    Header.Version = kVersion;
}

TZkMacro* TZkMacroFile::GetMacro() const { return dynamic_cast<TZkMacro*>(GetChild(0)); }

namespace {

TZkConnectorKey KeyOf(const TZkMacConnector* connector) {
    return {connector->ConnKind(), connector->Order, connector->Name};
}

// Puts the pins at x, one under the other from the layout's start.
void PlacePins(const std::vector<TZkConnection*>& pins, int x, TZkPinLayout layout) {
    for (std::size_t k = 0; k < pins.size(); ++k) {
        // Layout {2, 3} with three pins puts them at y 2, 5 and 8; each pin's bounds are a single
        // point at x.
        const int y = layout.Start + int(k) * layout.Pitch;
        pins[k]->Bounds = {x, y, x, y};
    }
}

// The face: a rounded rectangle in the macro's colour, "MACRO" and the name, in a text colour
// that stands out from it.
void GenerateFace(TZkMacro& macro, int width, int height) {
    // The face goes into the first skin, which is made when the macro has none.
    TSkin* skin = macro.Skins.Count() == 0 ? macro.AddSkin() : macro.Skins.Get(0);
    auto* body = skin->AddElement<TSkinRoundRectangle>();
    body->SetRect(0, 0, width, height);
    body->Colour = clBlack;
    body->Colour2 = macro.Colour;

    // Red is the low byte, green the next, blue the third. A grey of 192 each sums to 576, above
    // 381, and takes the ekText colour.
    const int red = macro.Colour & 0xFF, green = (macro.Colour >> 8) & 0xFF, blue = (macro.Colour >> 16) & 0xFF;
    // The exact average above 127: the sum above 3 x 127, with no integer division.
    const TColor text = ElementColor(red + green + blue > 3 * 127 ? ekText : ekTextOnDark, false);
    auto* title = skin->AddElement<TSkinText>();
    title->SetRect(1, 1, width - 1, 3);
    title->Text = QStringLiteral("MACRO");
    title->FontName = QStringLiteral("Arial Black");
    title->FontScale = 1.5;
    title->Colour = text;
    auto* name = skin->AddElement<TSkinText>();
    name->SetRect(1, 4, width - 1, height - 1);
    name->Text = macro.Name;
    name->FontScale = 1.5;
    name->Colour = text;
}

} // namespace

bool TZkMacroFile::BuildFromPage(TZkSrcContainer* page) {
    if (!page) return false;
    try {
        // The macro becomes a child of this file, starting 8 wide and 10 high; PinLayout may raise
        // the height.
        auto* macro = AddNewChild<TZkMacro>();
        int width = 8, height = 10;
        macro->Bounds = {0, 0, width, height};

        std::vector<TZkMacConnector*> connectors;
        // Text boxes are dropped and connectors set aside to become pins. Every other element is
        // borrowed into the macro, not copied.
        for (const auto& child : page->Children.Items()) {
            if (dynamic_cast<TZkTextBox*>(child.get())) continue;
            if (auto* connector = dynamic_cast<TZkMacConnector*>(child.get()))
                connectors.push_back(connector);
            else
                macro->BorrowChild(child.get());
        }
        // After sorting, inputs come before outputs, and the external pins are added in this
        // order.
        std::sort(connectors.begin(), connectors.end(),
                  [](const TZkMacConnector* a, const TZkMacConnector* b) { return ConnectorPrecedes(KeyOf(a), KeyOf(b)); });

        std::vector<TZkConnection*> inputs, outputs;
        for (TZkMacConnector* connector : connectors) {
            // A sorted connector that is no longer among the page's children stops the build with
            // the internal-error box.
            if (page->IndexOfChild(connector) < 0) {
                ShowError(QStringLiteral("Erro interno ao processar lista de conectores de macro"));
                return false;
            }
            macro->BorrowChild(connector);
            TZkConnection* external = macro->AddPin();
            TZkSocket& socket = external->Socket();
            socket.Shape = TZkSocket::ShapeArrow;
            socket.Name = connector->Name;
            socket.SetDataType(connector->DataType);
            // Output connectors get a right-side pin with direction 1; every other kind becomes a
            // left-side input.
            if (connector->ConnKind() == TZkMacConnector::KindOut) {
                socket.Direction = 1;
                socket.Side = TZkSocket::SideRight;
                outputs.push_back(external);
            } else {
                socket.Direction = 0;
                socket.Side = TZkSocket::SideLeft;
                inputs.push_back(external);
            }
            // The inner pin reaches the external pin and the circuit behind the connector.
            auto* inner = AddNew<TZkConnection>(macro->InnerPins, macro);
            // The inner pin is linked to the external pin and to every socket that any pin of the
            // connector reached, so the circuit inside meets the outside through it.
            inner->ConnectedTo.AddSocket(external);
            for (int p = 0; p < connector->Pins.Count(); ++p) {
                const TZkConnection* own = connector->Pins.GetConnection(p);
                if (!own) continue;
                for (int k = 0; k < own->ConnectedTo.Count(); ++k)
                    inner->ConnectedTo.AddSocket(own->ConnectedTo.GetObject(k));
            }
        }
        if (int(inputs.size()) > kMaxConnections) {
            AskWarning(QStringLiteral("A quantidade de conexões de entrada excede o limite máximo admitido para macros."), 0,
                       true);
            return false;
        }
        if (int(outputs.size()) > kMaxConnections) {
            AskWarning(QStringLiteral("A quantidade de conexões de saida excede o limite máximo admitido para macros."), 0,
                       true);
            return false;
        }

        // The side with more pins first (inputs on a tie): it may widen the macro.
        const bool inputsFirst = inputs.size() >= outputs.size();
        const std::vector<TZkConnection*>& first = inputsFirst ? inputs : outputs;
        const std::vector<TZkConnection*>& second = inputsFirst ? outputs : inputs;
        const TZkPinLayout firstLayout = PinLayout(int(first.size()), height);
        if (height > 11) width += (height - 11) / 3;
        PlacePins(first, inputsFirst ? 0 : width, firstLayout);
        const TZkPinLayout secondLayout = PinLayout(int(second.size()), height);
        PlacePins(second, inputsFirst ? width : 0, secondLayout);
        // Bounds are set again with the final size once both sides are laid out.
        macro->Bounds = {0, 0, width, height};

        // Name, colour, notes and group come from the macro page's records; any other container
        // gets empty texts and white.
        if (auto* source = dynamic_cast<TZkPageSource*>(page)) {
            macro->Note = source->MacroInfo.MacroNotes;
            macro->Colour = source->MacroInfo.MacroColour;
            macro->Name = source->MacroInfo.MacroName;
            macro->Group = source->MacroExtra.MacroGroup;
        } else {
            macro->Note.clear();
            macro->Name.clear();
            macro->Group.clear();
            macro->Colour = clWhite;
        }
        // The face is drawn last, once name, colour and size are final.
        GenerateFace(*macro, width, height);
        return true;
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Um erro inespecífico impede a geração da macro."));
        return false;
    }
}

bool TZkMacroFile::LoadFromStream(QIODevice& device) {
    // What the load replaces, put back with the tree when memory runs out (LoadTree).
    const TZkMacroFileHeader keptHeader = Header;
    const std::int32_t keptVersion = Version;
    try {
        // A file no longer than its header holds no macro.
        if (device.size() - device.pos() <= TZkMacroFileHeader::Size) {
            ShowError(QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido."));
            return false;
        }
        const QByteArray bytes = device.read(TZkMacroFileHeader::Size);
        ByteReader in(bytes);
        Header.Magic = in.u32();
        Header.Version = in.u16();
        if (Header.Magic != kMagic) {
            ShowError(QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido."));
            return false;
        }
        Version = Header.Version;
        // Older versions are accepted and kept in Version for the tree loader; only newer ones are
        // refused.
        if (Version > kVersion) {
            ShowError(QStringLiteral("Arquivo fonte de versão incompatível com este editor."));
            return false;
        }
        return LoadTree(device);
    } catch (const std::bad_alloc& e) {
        Header = keptHeader;
        Version = keptVersion;
        return ShowLoadFailure(QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido."), e);
    } catch (const std::exception& e) {
        return ShowLoadFailure(QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido."), e);
    }
}

bool TZkMacroFile::SaveToStream(QIODevice& device) {
    try {
        // Save always writes the current magic and version, so a macro loaded from an older
        // version is written under the current one.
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
