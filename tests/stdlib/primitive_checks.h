/*
 * Compares a primitive built from a table block, field by field, with that block, and checks it
 * against the generator's rules for its opcode. DifferencesFromTable covers name, note, opcode,
 * text, bounds and help context, then parameters, pins, skills and the single generic face,
 * comparing element by element only when the counts agree. CompilerViolations looks up the rule
 * for the opcode and resolves each socket the rule names through FindPrimitiveSocket. Both return
 * their findings as words, and an empty list means the primitive passes.
 */
#pragma once

// Compares a primitive in the model with the table block it was made from, and checks it
// against what the code generator looks up. Shared by the generator test and the test of the
// installed libraries.

#include "model/diagram/primitive.h"
#include "model/diagram/skin.h"
#include "model/diagram/socket.h"
#include "stdlib/block_table.h"
#include "tests/stdlib/family_rules.h"

#include <QString>
#include <QStringList>

#include <typeinfo>

namespace zkstd_test {

// The socket of a name among the primitive's parameters and pins, ignoring case.
inline bool FindPrimitiveSocket(const TZkPrimitive& block, const QString& name, TZkDataType& type) {
    // Parameters are searched before pins, and the first match wins. The comma expression stores
    // the type in the out parameter and then returns true.
    for (int i = 0; i < block.Parameters.Count(); ++i) {
        const TZkSocket& s = block.Parameters.GetParameter(i)->Socket();
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return type = s.DataType, true;
    }
    for (int i = 0; i < block.Pins.Count(); ++i) {
        const TZkSocket& s = block.Pins.Get(i)->Socket();
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return type = s.DataType, true;
    }
    return false;
}

// Violations of the code generator's expectations by a primitive, in words.
inline QStringList CompilerViolations(const std::vector<Rule>& rules, const TZkPrimitive& block) {
    // Without a rule for the opcode, the result is a single violation; otherwise the rule checks
    // the sockets it names through the lookup lambda.
    const Rule* rule = RuleFor(rules, block.PrimitiveCode);
    if (!rule) return {QStringLiteral("no code generation for opcode %1").arg(block.PrimitiveCode)};
    return RuleViolations(*rule,
                          [&](const QString& name, TZkDataType& type) { return FindPrimitiveSocket(block, name, type); });
}

// The class name that ClassName() must give for each face shape; Triangle maps to "TSkinTriang".
// The result is empty for a value outside the listed shapes.
inline const char* ExpectedElementClass(zkstd::SkinShape shape) {
    switch (shape) {
    case zkstd::SkinShape::Line: return "TSkinLine";
    case zkstd::SkinShape::Rectangle: return "TSkinRectangle";
    case zkstd::SkinShape::RoundRectangle: return "TSkinRoundRectangle";
    case zkstd::SkinShape::Ellipse: return "TSkinEllipse";
    case zkstd::SkinShape::Arc: return "TSkinArc";
    case zkstd::SkinShape::Triangle: return "TSkinTriang";
    case zkstd::SkinShape::Text: return "TSkinText";
    }
    return "";
}

// Every difference between the primitive and its table block, in words.
inline QStringList DifferencesFromTable(const zkstd::StdBlock& b, const TZkPrimitive& p) {
    QStringList d;
    // Appends the label only on a mismatch, so every difference is collected rather than only the
    // first.
    auto check = [&](bool same, const QString& what) {
        if (!same) d << what;
    };
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    check(p.Name == q(b.name), "Name");
    check(p.Note == q(b.note), "Note");
    check(p.PrimitiveCode == b.code, "PrimitiveCode");
    check(p.PrimitiveText == q(b.text), "PrimitiveText");
    check(p.Bounds == (TRect{0, 0, b.width, b.height}), "Bounds");
    // The help context is spread over Code[0..3] low byte first; for example 0x00012345 gives
    // 0x45, 0x23, 0x01, 0x00.
    const std::uint32_t help = std::uint32_t(b.helpContext);
    check(p.Code[0] == (help & 0xFF) && p.Code[1] == ((help >> 8) & 0xFF) && p.Code[2] == ((help >> 16) & 0xFF) &&
              p.Code[3] == (help >> 24),
          "Code");

    // Counts are compared first, and the per-entry loop runs only when they agree, so
    // b.parameters[i] stays in range.
    if (p.Parameters.Count() != int(b.parameters.size())) {
        d << "parameter count";
    } else {
        for (int i = 0; i < p.Parameters.Count(); ++i) {
            const zkstd::StdParameter& e = b.parameters[i];
            const TZkParameter* par = p.Parameters.GetParameter(i);
            const TZkSocket& s = par->Socket();
            const QString n = q(e.name);
            check(s.Name == n, "parameter name " + n);
            check(s.DataType == e.type, n + " type");
            check(s.Value == q(e.value), n + " value");
            check(s.Flags == e.flags, n + " flags");
            // Every parameter must be an input, whatever its table entry says.
            check(s.Direction == drEntrada, n + " direction");
            // The object is a TZkVariable exactly when the entry is marked variable, and its
            // socket kind must agree with that.
            check((dynamic_cast<const TZkVariable*>(par) != nullptr) == e.variable, n + " class");
            check(s.Kind == (e.variable ? TZkSocket::KindVariable : TZkSocket::KindParameter), n + " kind");
            check(par->Bounds == (TRect{e.box.left, e.box.top, e.box.right, e.box.bottom}), n + " box");
        }
    }
    if (p.Pins.Count() != int(b.pins.size())) {
        d << "pin count";
    } else {
        for (int i = 0; i < p.Pins.Count(); ++i) {
            const zkstd::StdPin& e = b.pins[i];
            const TZkConnection* pin = p.Pins.GetConnection(i);
            // A pin that is not a connection is reported once, and its remaining fields are
            // skipped.
            if (!pin) {
                d << "pin class";
                continue;
            }
            const TZkSocket& s = pin->Socket();
            const QString n = q(e.name);
            check(s.Name == n, "pin name " + n);
            check(s.Kind == TZkSocket::KindPin, n + " kind");
            check(s.DataType == e.type && s.Direction == e.direction && s.Side == e.side && s.Shape == e.shape &&
                      s.Flags == e.flags,
                  n + " socket fields");
            int x = 0, y = 0;
            // The expected position comes from PinPoint for this block and pin; only the left and
            // top of the bounds are compared.
            zkstd::PinPoint(b, e, x, y);
            check(pin->Bounds.Left == x && pin->Bounds.Top == y, n + " point");
        }
    }
    if (p.Skills.Count() != int(b.skills.size())) {
        d << "skill count";
    } else {
        for (int i = 0; i < p.Skills.Count(); ++i) {
            const zkstd::StdSkill& e = b.skills[i];
            const TZkSkill* s = p.Skills.GetSkill(i);
            check(s->SkillType == e.type && s->SkillText == q(e.text) &&
                      s->Bounds == (TRect{e.bounds.left, e.bounds.top, e.bounds.right, e.bounds.bottom}),
                  QStringLiteral("skill %1").arg(i));
        }
    }
    // Exactly one skin is expected, and it must be generic; otherwise a single difference is
    // reported and no elements are compared.
    const TZkSkin* face = p.Skins.Count() == 1 ? dynamic_cast<const TZkSkin*>(p.Skins.Get(0)) : nullptr;
    if (!face || !face->IsGeneric()) {
        d << "one generic face";
    } else if (face->Elements.Count() != int(b.face.size())) {
        d << "face element count";
    } else {
        for (int i = 0; i < face->Elements.Count(); ++i) {
            const zkstd::StdSkinElement& e = b.face[i];
            const TSkinElement* el = face->Elements.Get(i);
            const QString where = QStringLiteral("face element %1").arg(i);
            check(QByteArray(el->ClassName()) == ExpectedElementClass(e.shape), where + " class");
            check(el->Coords == std::array<TExtended, 4>{e.x1, e.y1, e.x2, e.y2}, where + " coordinates");
            check(el->Colour == TColor(e.colour) && el->Colour2 == TColor(e.colour2) && el->PenWidth == e.penWidth,
                  where + " colours");
            // Extra fields are compared only for text, arc and triangle elements, and a text
            // element must leave its font name empty.
            if (auto* t = dynamic_cast<const TSkinText*>(el))
                check(t->Text == q(e.text) && t->FontScale == e.fontScale && t->FontName.isEmpty(), where + " text");
            if (auto* a = dynamic_cast<const TSkinArc*>(el))
                check(a->Start == (TFloatPoint{e.x3, e.y3}) && a->End == (TFloatPoint{e.x4, e.y4}), where + " arc");
            if (auto* t = dynamic_cast<const TSkinTriang*>(el))
                check(t->Third == (TFloatPoint{e.x3, e.y3}), where + " third point");
        }
    }
    return d;
}

} // namespace zkstd_test
