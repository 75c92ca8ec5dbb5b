/*
 * Builds one page of a diagram with the model's own classes, for the readers' seeds. Pin adds a
 * pin and sets up its socket, and Wire adds an L-shaped conduit linked at both ends.
 * FillSampleDiagram uses them to run a block's output through a hook into a primitive, and the
 * primitive's output to a label. It then adds a text box and, when asked, a macro input and output
 * at the circuit's two ends.
 */
#include "tests/fuzz/fuzz_samples.h"

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/diagram/text_box.h"
#include "model/files/container.h"

namespace {

// Direction 1 puts the socket on the right side; any other value puts it on the left.
TZkConnection* Pin(TZkBlock* block, const char* name, int direction, TZkDataType type, TRect bounds) {
    TZkConnection* pin = block->AddPin();
    pin->Bounds = bounds;
    pin->Socket().Name = QString::fromLatin1(name);
    pin->Socket().Direction = std::uint8_t(direction);
    pin->Socket().DataType = type;
    pin->Socket().Side = direction == 1 ? TZkSocket::SideRight : TZkSocket::SideLeft;
    return pin;
}

// The conduit runs across from a to b's X, then up or down to b. Its start is linked to from and
// its end to to. For example, (52,12) to (60,13) runs to (60,12), then to (60,13).
TZkConduit* Wire(TZkSrcContainer& page, TZkConnection* from, TZkConnection* to, TPoint a, TPoint b) {
    auto* conduit = page.AddNewChild<TZkConduit>();
    conduit->AddSegment(a, {b.X, a.Y});
    conduit->AddSegment({b.X, a.Y}, b);
    conduit->MoveTo(a);
    ZkLinkPins(from, conduit->StartPin());
    ZkLinkPins(conduit->EndPin(), to);
    return conduit;
}

} // namespace

void FillSampleDiagram(TZkSrcContainer& page, bool macroPins) {
    auto* block = page.AddNewChild<TZkBlock>();
    block->Name = QStringLiteral("Temporizador");
    block->Note = QStringLiteral("Atraso na energização");
    block->Bounds = {10, 10, 22, 20};
    TZkConnection* in = Pin(block, "E", 0, dtLogic, {0, 2, 0, 2});
    TZkConnection* out = Pin(block, "S", 1, dtLogic, {12, 2, 12, 2});
    TZkParameter* time = block->AddParameter();
    time->Socket().Name = QStringLiteral("Tempo");
    time->Socket().DataType = dtInteger;
    time->Socket().Value = QStringLiteral("150");

    auto* primitive = page.AddNewChild<TZkPrimitive>();
    primitive->Name = QStringLiteral("Soma");
    primitive->PrimitiveCode = 526;
    primitive->Bounds = {40, 10, 52, 24};
    TZkConnection* a = Pin(primitive, "E1", 0, dtInteger, {0, 2, 0, 2});
    TZkConnection* sum = Pin(primitive, "S", 1, dtInteger, {12, 2, 12, 2});
    TZkParameter* operand = primitive->AddParameter();
    operand->Socket().Name = QStringLiteral("Operando1");
    operand->Socket().DataType = dtInteger;
    operand->Socket().Value = QStringLiteral("V1");
    auto* skill = primitive->AddSkill();
    skill->SkillType = 1;
    skill->SkillText = QStringLiteral("+");

    auto* hook = page.AddNewChild<TZkHook>();
    hook->Bounds = {30, 12, 30, 12};
    auto* label = page.AddNewChild<TZkLabel>();
    label->Number = 7;
    label->MoveTo({60, 12});

    Wire(page, out, hook->Pin(), {22, 12}, {30, 12});
    Wire(page, hook->Pin(), a, {30, 12}, {40, 12});
    // The label's first connection takes the sum; its second connection feeds the macro output
    // further down.
    Wire(page, sum, label->Pins.GetConnection(0), {52, 12}, {60, 13});

    auto* text = page.AddNewChild<TZkTextBox>();
    text->Bounds = {10, 40, 60, 50};
    text->Text = QStringLiteral("Página de exemplo: açúcar €");

    // The block's input pin E is linked only here, to the macro input, so without macroPins it
    // stays unlinked.
    if (macroPins) {
        auto* input = page.AddNewChild<TZkMacConnIN>();
        input->Name = QStringLiteral("Entrada");
        input->MoveTo({0, 12});
        auto* output = page.AddNewChild<TZkMacConnOUT>();
        output->Name = QStringLiteral("Saida");
        output->MoveTo({80, 12});
        Wire(page, input->Pin(), in, {2, 12}, {10, 12});
        Wire(page, label->Pins.GetConnection(1), output->Pin(), {62, 12}, {80, 12});
    }
}
